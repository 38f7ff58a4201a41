#pragma once

#include <QString>

// Commands over all open views.
void Close_all_windows();
void Unload_all_maps();
void Unload_all_tables();
void Unload_all_random_maps();
void Unload_all_random_items();
void Unload_all_edits();
int Count_open_maps();
int Count_open_tables();
// A table, random view or tag map, or the map list, file search or global search.
bool Any_window_open();
// Any view at all, the calendar, the tree, the pad and item editors included.
bool Any_view_open();

// Tells the user that a command is not built yet, naming it as its menu entry or button does.
void Show_not_available(const QString& what);
