#pragma once

#include <QString>
#include <functional>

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
    // Opens a picture file in a new framed picture window (a link to a picture).
    std::function<void(const QString& path)> open_picture_window;
    // Dials a number (a "DIAL=" link).
    std::function<void(const QString& number)> dial_number;
};

View_hooks& Core_view_hooks();

// True while an input box asks for an item's new title; timers of maps and random views stay idle meanwhile.
extern bool GLB_input_box_open;

// Calls through the hooks; each is a no-op when the hook is not installed.
bool Call_open_map_view(const QString& key, bool alt);
void Call_refresh_after_item_change();
bool Similar_item_indicator_on();
// False when the hook is not installed (nothing was opened or dialled).
bool Call_open_picture_window(const QString& path);
bool Call_dial_number(const QString& number);
