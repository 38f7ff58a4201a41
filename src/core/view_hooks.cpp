/*
 * Forwards core's requests to the installed shell services through one pointer that is never null:
 * it starts at a do-nothing object and goes back to it when nullptr is installed.
 */
#include "core/view_hooks.h"

namespace {
Core_shell_services g_none;
Core_shell_services* g_services = &g_none;
}  // namespace

void Set_core_shell_services(Core_shell_services* services) {
    g_services = services ? services : &g_none;
}

Core_shell_services& Core_shell() {
    return *g_services;
}

bool Call_open_map_view(const QString& key, bool alt) {
    return Core_shell().open_map_view(key, alt);
}

bool Similar_item_indicator_on() {
    return Core_shell().similar_item_indicator_on();
}

void Call_open_picture_window(const QString& path) {
    Core_shell().open_picture_window(path);
}
