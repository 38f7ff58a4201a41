/*
 * Holds the one set of general preferences that the program reads through the read-only GLB_
 * references of the header. Opening a database fills it in bulk, and the setters then change
 * single values in memory; storing them is left to the calling command. Values are taken as given,
 * without range checks.
 */
#include "core/general_prefs.h"

General_prefs_state g_general_prefs;

// Assigns over the existing object, so the GLB_ references bound to its members stay valid and
// show the defaults at once.
void Reset_general_prefs_state() {
    g_general_prefs = General_prefs_state{};
}

// Copies field by field, so a preference added to both structs needs a line here too, or it keeps
// its previous value.
void Apply_general_preferences(const General_preferences& p) {
    g_general_prefs.GLB_start_maps_at_startup = p.start_maps_at_startup;
    g_general_prefs.GLB_sounds_on = p.sounds_on;
    g_general_prefs.GLB_auto_dial_prefix = p.auto_dial_prefix;
    g_general_prefs.GLB_lock_interval = p.lock_interval;
    g_general_prefs.GLB_font_size = p.font_size;
    g_general_prefs.GLB_random_item_colcat_visible = p.random_item_colcat_visible;
    g_general_prefs.GLB_back_color = p.back_color;
    g_general_prefs.GLB_random_item_color_effect = p.random_item_color_effect;
    g_general_prefs.GLB_random_item_fading_effect = p.random_item_fading_effect;
    g_general_prefs.GLB_random_map_back_color = p.random_map_back_color;
    g_general_prefs.GLB_random_map_transparent = p.random_map_transparent;
    g_general_prefs.GLB_change_interval = p.change_interval;
    g_general_prefs.GLB_modulation_interval = p.modulation_interval;
}

void Set_start_maps_at_startup(bool on) {
    g_general_prefs.GLB_start_maps_at_startup = on;
}

void Set_sounds_on(bool on) {
    g_general_prefs.GLB_sounds_on = on;
}

void Set_auto_dial_prefix(const QString& prefix) {
    g_general_prefs.GLB_auto_dial_prefix = prefix;
}

void Set_lock_interval(qint32 seconds) {
    g_general_prefs.GLB_lock_interval = seconds;
}

void Set_font_size(float size) {
    g_general_prefs.GLB_font_size = size;
}

void Set_random_item_colcat_visible(qint16 visible) {
    g_general_prefs.GLB_random_item_colcat_visible = visible;
}

// Sets both effects in one call, so going from (1, 0) to (0, 1) leaves no stale value; keeping
// them exclusive is up to the caller.
void Set_random_item_effects(qint16 color_effect, qint16 fading_effect) {
    g_general_prefs.GLB_random_item_color_effect = color_effect;
    g_general_prefs.GLB_random_item_fading_effect = fading_effect;
}

void Set_back_color(double color) {
    g_general_prefs.GLB_back_color = color;
}

void Set_random_map_back_color(double color) {
    g_general_prefs.GLB_random_map_back_color = color;
}

void Set_random_map_transparent(qint16 transparent) {
    g_general_prefs.GLB_random_map_transparent = transparent;
}

void Set_change_interval(float seconds) {
    g_general_prefs.GLB_change_interval = seconds;
}

void Set_modulation_interval(float interval) {
    g_general_prefs.GLB_modulation_interval = interval;
}

// Apply_general_preferences leaves this flag alone, so it outlasts a load until this call or a
// reset.
void Set_mind_management(bool on) {
    g_general_prefs.GLB_mind_management = on;
}
