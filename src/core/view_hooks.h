#pragma once

#include <QString>
#include <functional>

#include "core/program_state.h"

// What core services need of the windows; the shell installs these when it starts. An unset hook does nothing
// (and the indicator reads as off), so core works headless and in tests.
struct View_hooks {
    // Opens a map key, optionally with an item part, as a tag map or as the collection's table, as the
    // collection's setting says; alt asks for the other kind of view.
    std::function<void(const QString& key, bool alt)> open_map_view;
    // The refresh broadcast: every open view re-reads its items.
    std::function<void()> refresh_after_item_change;
    // The check mark of the general menu's similar-item indicator.
    std::function<bool()> similar_item_indicator_on;
};

View_hooks& Core_view_hooks();

// Calls through the hooks; each is a no-op when the hook is not installed.
bool Call_open_map_view(const QString& key, bool alt);
void Call_refresh_after_item_change();
bool Similar_item_indicator_on();
