#pragma once

#include <QString>

// The plain map chooser "Select collection/category/item", shown modally: the choice lands in GLB_colcat, Cancel
// sets GLB_select_map_cancelled.
void Show_default_map_chooser();
// What OK makes of the three boxes: the map reference, or "" with the message when the map does not exist.
QString Map_choice(const QString& collection, const QString& cat, const QString& item, bool& exists);
