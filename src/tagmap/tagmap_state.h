#pragma once

#include <QString>

// The tag maps' shared state, one value for all map windows, with its one reset.
struct Tagmap_state {
    // True while a tag is being inserted: every map window discards its keys meanwhile.
    bool GLB_inserting_tag = false;
    // The automatic random selection's second mark, one value for all maps: the map opened last decides it.
    int GLB_double_random = 0;
};
extern Tagmap_state g_tagmaps;
void Reset_tagmap_state();

inline auto& GLB_inserting_tag = g_tagmaps.GLB_inserting_tag;
inline auto& GLB_double_random = g_tagmaps.GLB_double_random;
