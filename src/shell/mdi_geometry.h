#pragma once

class QWidget;

// The main window's geometry follows its views. All values in twips; a view's position is relative to the main
// window's area below the toolbar.

// Lays out the calendar, the tag maps and the item editors in rows; the main window grows to take them.
void Tile_windows();
// Places one window at the cursor; false asks the tiling to stop. A window wider than an empty row is placed at
// the start of its row instead of opening new rows without end.
bool Tile_place_window(QWidget* window, double& x, double& y, double& row_bottom);

// With the minimum-size preference on, the main window shrinks or grows to the windows it holds.
void Auto_fit_mdiform();
void Fit_mdiform_to_windows();
void Extend_bounds(const QWidget* window, double& max_right, double& max_bottom);
double Mdiform_min_width();
double Mdiform_min_height();

// A view that has just loaded: the main window grows to show it when the screen has room, else the view moves in.
void Adapt_mdiform_to_child(QWidget* child);
void Fit_main_window_to_screen();
void Fit_window_in_mdiform(QWidget* window);
void Fit_tree_window(QWidget* window);

double Random_map_height();
double Random_map_width();

// The general menu's "Tile maps" entry is enabled while a tag map or the calendar is open.
void Update_tile_menu();
