#pragma once

#include <QtGlobal>
#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// The main window's area in which views open; loads the main window when it is not loaded.
QMdiArea* View_area();

// Puts a view window inside a frame of its own in the main window's area, hidden; on_closed runs once when the
// view has closed or gone. A view that closes itself takes its frame with it.
QMdiSubWindow* Frame_in_area(QWidget* view, std::function<void()> on_closed);
// The same for a window of its own, outside the main window.
void Track_window(QWidget* window, std::function<void()> on_closed);
// The view's frame while it is not closing; nullptr for a window of its own.
QMdiSubWindow* Frame_of(const QWidget* view);
// Makes the view's frame never smaller than the view's own minimum size plus the frame's border and title bar,
// whatever size is given to the frame later.
void Keep_frame_minimum(QWidget* view);
// True while the view's frame is closing: the view must not be handed out any more.
bool Frame_closing(const QWidget* view);
// Shows the view's frame (or the window itself) and brings it in front of the others.
void Show_view(QWidget* view);
void Bring_to_front(QWidget* view);
// How many times a view has been shown so far: a change tells that a newer view has come to the front.
quint64 Views_shown();
// The view that has the keys stays in front of the other views of the area: a view raised or shown over it without
// taking the keys is put back behind it, so that no key goes to a window the user cannot see.
void Keep_keys_in_front(QMdiArea* area);
// A window that stands over the views by design (a random item) and is let be there.
void Let_stand_over_views(QMdiSubWindow* frame);
// Closes a view through its frame (and so through its own close handling); false when the view refused.
bool Close_view(QWidget* view);
