#pragma once

#include <QString>

// The general preferences of the open database, loaded at every start and restart. They live in core because core
// services (sounds, the autodialer) read them as well as the shell. The defaults are those of a database that
// stores none.
struct General_prefs_state {
    bool GLB_start_maps_at_startup = false;  // stored as global_search_auto_start
    bool GLB_sounds_on = true;
    QString GLB_auto_dial_prefix;
    qint32 GLB_lock_interval = 180;  // seconds; 0: no automatic lock
    float GLB_font_size = 10;
    qint16 GLB_random_item_colcat_visible = 0;
    double GLB_back_color = 0;  // the main window's back colour
    qint16 GLB_random_item_color_effect = 0;
    qint16 GLB_random_item_fading_effect = 0;
    double GLB_random_map_back_color = 0;
    qint16 GLB_random_map_transparent = 0;
    float GLB_change_interval = 3;  // seconds
    float GLB_modulation_interval = 160;
    bool GLB_mind_management = false;  // Quenvale edition and mind_mgt "Y"

    bool operator==(const General_prefs_state&) const = default;
};
extern General_prefs_state g_general_prefs;
void Reset_general_prefs_state();

inline auto& GLB_start_maps_at_startup = g_general_prefs.GLB_start_maps_at_startup;
inline auto& GLB_sounds_on = g_general_prefs.GLB_sounds_on;
inline auto& GLB_auto_dial_prefix = g_general_prefs.GLB_auto_dial_prefix;
inline auto& GLB_lock_interval = g_general_prefs.GLB_lock_interval;
inline auto& GLB_font_size = g_general_prefs.GLB_font_size;
inline auto& GLB_random_item_colcat_visible = g_general_prefs.GLB_random_item_colcat_visible;
inline auto& GLB_back_color = g_general_prefs.GLB_back_color;
inline auto& GLB_random_item_color_effect = g_general_prefs.GLB_random_item_color_effect;
inline auto& GLB_random_item_fading_effect = g_general_prefs.GLB_random_item_fading_effect;
inline auto& GLB_random_map_back_color = g_general_prefs.GLB_random_map_back_color;
inline auto& GLB_random_map_transparent = g_general_prefs.GLB_random_map_transparent;
inline auto& GLB_change_interval = g_general_prefs.GLB_change_interval;
inline auto& GLB_modulation_interval = g_general_prefs.GLB_modulation_interval;
inline auto& GLB_mind_management = g_general_prefs.GLB_mind_management;
