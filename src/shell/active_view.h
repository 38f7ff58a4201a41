#pragma once

#include <QString>

#include "shell/single_windows.h"
#include "shell/view_requests.h"

class QMdiArea;
class QWidget;

// The view activated last, written here alone (Record_view_activation, Record_active_map_key). Nothing is cleared
// when the view closes; readers check that the slot is still in use.
struct Active_view_state {
    QString GLB_last_view;       // the window name of the view activated last
    int GLB_last_view_slot = 0;  // its slot (a table's collection index); the single windows leave it as it was
    int GLB_active_map = 0;      // the tag map activated last
    int GLB_active_table = 0;    // the table activated last
    QString GLB_active_colcat;   // the map key the last active view shows (a table or the calendar: its current row's)
};
extern Active_view_state g_active_view;
void Reset_active_view_state();
inline auto& GLB_last_view = g_active_view.GLB_last_view;
inline auto& GLB_last_view_slot = g_active_view.GLB_last_view_slot;
inline auto& GLB_active_map = g_active_view.GLB_active_map;
inline auto& GLB_active_table = g_active_view.GLB_active_table;
inline auto& GLB_active_colcat = g_active_view.GLB_active_colcat;

// Records a view window as the last active view. The main window's area calls it for every view activated inside
// it; a view that is a window of its own calls it when it is activated.
void Record_view_activation(QWidget* view);
// The last active view now shows another map key (its current row changed); nothing when view is not the last
// active view (a view refreshed in the background).
void Record_active_map_key(const QWidget* view, const QString& map_key);
void Track_view_activation(QMdiArea* area);
// Whether the view activated last is of the kind.
bool Last_view_is(View_kind kind);
bool Last_view_is(Single_kind kind);

// The attributes of the last active view; false (with the defaults item 0, sql "", collection 45, cat "") when no
// view answers.
bool Get_active_window_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat);

// The items of a chosen map reference: its collection, its category and (with_item) its item when it names them.
QString Choice_query(const QString& choice, bool with_item);

// The toolbar's view buttons: a view of the last active view's item, map or item set, or of a chosen map.
void Open_table_view();
void Open_tag_map_view();
void Open_tree_view();
void Open_random_map_view();
void Open_random_item_view();
void Open_calendar();

// The views are refreshed through the broadcast alone (core/view_events.h): whoever changes items announces it, and
// the window manager (shell_wiring.cpp) refreshes the views in their fixed order.
