#include "core/general_prefs.h"

General_prefs_state g_general_prefs;

void Reset_general_prefs_state() {
    g_general_prefs = General_prefs_state{};
}
