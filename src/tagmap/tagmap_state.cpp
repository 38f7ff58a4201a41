/*
 * Holds the tag maps' shared state and resets it in place, which keeps the references to its
 * fields valid.
 */
#include "tagmap/tagmap_state.h"

Tagmap_state g_tagmaps;

void Reset_tagmap_state() {
    g_tagmaps = Tagmap_state{};
}
