#include "core/general_prefs.h"

bool GLB_start_maps_at_startup = false;
bool GLB_sounds_on = true;
QString GLB_auto_dial_prefix;
qint32 GLB_lock_interval = 180;
float GLB_font_size = 10;
qint16 GLB_random_item_colcat_visible = 0;
double GLB_back_color = 0;
qint16 GLB_random_item_color_effect = 0;
qint16 GLB_random_item_fading_effect = 0;
double GLB_random_map_back_color = 0;
qint16 GLB_random_map_transparent = 0;
float GLB_change_interval = 3;
float GLB_modulation_interval = 160;
bool GLB_mind_management = false;
