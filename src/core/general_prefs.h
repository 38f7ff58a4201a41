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

// The scalar preferences as the settings store them, each with its default.
struct General_preferences {
    bool start_maps_at_startup = false;
    bool sounds_on = true;
    QString auto_dial_prefix;
    qint32 lock_interval = 180;
    float font_size = 10;
    qint16 random_item_colcat_visible = 0;
    double back_color = 0;
    qint16 random_item_color_effect = 0;
    qint16 random_item_fading_effect = 0;
    double random_map_back_color = 0;
    qint16 random_map_transparent = 0;
    float change_interval = 3;
    float modulation_interval = 160;
};
// Takes the preferences read from the settings of the database that opens; mind management is read apart
// (Set_mind_management).
void Apply_general_preferences(const General_preferences& prefs);

// The preferences the user changes while the program runs; the command that changes one stores it too.
void Set_start_maps_at_startup(bool on);
void Set_sounds_on(bool on);
void Set_auto_dial_prefix(const QString& prefix);
void Set_lock_interval(qint32 seconds);
void Set_font_size(float size);
void Set_random_item_colcat_visible(qint16 visible);
// The random item's colour and fading effects, which exclude each other.
void Set_random_item_effects(qint16 color_effect, qint16 fading_effect);
void Set_back_color(double color);
void Set_random_map_back_color(double color);
void Set_random_map_transparent(qint16 transparent);
void Set_change_interval(float seconds);
void Set_modulation_interval(float interval);
void Set_mind_management(bool on);

inline const auto& GLB_start_maps_at_startup = g_general_prefs.GLB_start_maps_at_startup;
inline const auto& GLB_sounds_on = g_general_prefs.GLB_sounds_on;
inline const auto& GLB_auto_dial_prefix = g_general_prefs.GLB_auto_dial_prefix;
inline const auto& GLB_lock_interval = g_general_prefs.GLB_lock_interval;
inline const auto& GLB_font_size = g_general_prefs.GLB_font_size;
inline const auto& GLB_random_item_colcat_visible = g_general_prefs.GLB_random_item_colcat_visible;
inline const auto& GLB_back_color = g_general_prefs.GLB_back_color;
inline const auto& GLB_random_item_color_effect = g_general_prefs.GLB_random_item_color_effect;
inline const auto& GLB_random_item_fading_effect = g_general_prefs.GLB_random_item_fading_effect;
inline const auto& GLB_random_map_back_color = g_general_prefs.GLB_random_map_back_color;
inline const auto& GLB_random_map_transparent = g_general_prefs.GLB_random_map_transparent;
inline const auto& GLB_change_interval = g_general_prefs.GLB_change_interval;
inline const auto& GLB_modulation_interval = g_general_prefs.GLB_modulation_interval;
inline const auto& GLB_mind_management = g_general_prefs.GLB_mind_management;
