#pragma once

#include <QString>

class QMdiArea;
class QWidget;

// The view activated last: its window name and its slot (a table's collection index). Neither is cleared when
// the view closes; readers check that the slot is still in use.
extern QString GLB_last_view;
extern int GLB_last_view_slot;
// What tag maps and tables publish when they are activated.
extern int GLB_active_map;
extern int GLB_active_table;
extern QString GLB_active_colcat;

// Records a view window as the last active view; the main window's area calls it for every activated view.
void Record_view_activation(QWidget* view);
void Track_view_activation(QMdiArea* area);

// The attributes of the last active view; false (with the defaults item 0, sql "", collection 45, cat "") when no
// view answers.
bool Get_active_window_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat);

// The toolbar's view buttons: a view of the last active view's item, map or item set, or of a chosen map.
void Open_table_view();
void Open_tag_map_view();
void Open_tree_view();
void Open_random_map_view();
void Open_random_item_view();
void Open_calendar();

// The views are refreshed through the broadcast alone (core/view_events.h): whoever changes items announces it, and
// the window manager (shell_wiring.cpp) refreshes the views in their fixed order.
