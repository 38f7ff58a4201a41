/*
 * Finds a live map window by scanning the application's widgets, so no separate slot table needs
 * upkeep.
 */
#include "tagmap/map_windows.h"

#include <QApplication>

#include "tagmap/f_tagmap.h"

f_tagmap* Map_window_in_slot(int slot) {
    if (slot <= 0) return nullptr;
    for (QWidget* w : QApplication::allWidgets()) {
        auto* map = qobject_cast<f_tagmap*>(w);
        if (map && map->VL_slot == slot && !map->VL_unloading) return map;
    }
    return nullptr;
}
