#pragma once

#include <QString>

// The general preferences of the open database, loaded at every start and restart. They live in core because core
// services (sounds, the autodialer) read them as well as the shell.
extern bool GLB_start_maps_at_startup;  // stored as global_search_auto_start
extern bool GLB_sounds_on;
extern QString GLB_auto_dial_prefix;
extern qint32 GLB_lock_interval;  // seconds; 0: no automatic lock
extern float GLB_font_size;
extern qint16 GLB_random_item_colcat_visible;
extern double GLB_back_color;  // the main window's back colour
extern qint16 GLB_random_item_color_effect;
extern qint16 GLB_random_item_fading_effect;
extern double GLB_random_map_back_color;
extern qint16 GLB_random_map_transparent;
extern float GLB_change_interval;  // seconds
extern float GLB_modulation_interval;
extern bool GLB_mind_management;  // Quenvale edition and mind_mgt "Y"
