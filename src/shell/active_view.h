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

// The items of a chosen map reference: its collection, its category and (with_item) its item when it names them.
QString Choice_query(const QString& choice, bool with_item);

// The toolbar's view buttons: a view of the last active view's item, map or item set, or of a chosen map.
void Open_table_view();
void Open_tag_map_view();
void Open_tree_view();
void Open_random_map_view();
void Open_random_item_view();
void Open_calendar();

// The refresh broadcast, in this order: the calendar, the tree, every table, every tag map, every item editor.
void Refresh_after_item_change();
// The same without the tag maps that show map_key.
void Refresh_all_windows(const QString& map_key);
void Refresh_maps_and_notes();
void Refresh_all_tables();
