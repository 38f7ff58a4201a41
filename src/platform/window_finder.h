#pragma once

#include <QString>
#include <vector>

// Top-level windows of the desktop by title, for key scripts and for bringing a program's window forward. Only an
// X11 session (XWayland included) lets a program see and raise other programs' windows; elsewhere available() says
// why not. Tests install a fake.
struct Desktop_window {
    unsigned long id = 0;
    QString title;
};

class Window_system {
public:
    virtual ~Window_system() = default;
    // False, with the reason in why, when windows of other programs cannot be found here.
    virtual bool available(QString* why) const = 0;
    // The visible top-level windows, the one on top first.
    virtual std::vector<Desktop_window> top_level_windows() const = 0;
    // Raises and focuses a window; false when the window system refused.
    virtual bool activate(unsigned long id) = 0;
};

// Installs a window system (nullptr restores the real one); the caller keeps ownership.
void Set_window_system(Window_system* system);
Window_system& Current_window_system();

// The message for a session in which windows cannot be found by title.
QString No_window_search_message();
