#include "core/view_hooks.h"

View_hooks& Core_view_hooks() {
    static View_hooks hooks;
    return hooks;
}

bool Call_open_map_view(const QString& key, bool alt) {
    if (!Core_view_hooks().open_map_view) return false;
    Core_view_hooks().open_map_view(key, alt);
    return true;
}

void Call_refresh_after_item_change() {
    if (Core_view_hooks().refresh_after_item_change) Core_view_hooks().refresh_after_item_change();
}

bool Similar_item_indicator_on() {
    return Core_view_hooks().similar_item_indicator_on && Core_view_hooks().similar_item_indicator_on();
}
