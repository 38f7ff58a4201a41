#pragma once

class f_tagmap;

// The map window loaded in a slot, or nullptr when none is (never opened, closed, or closing). Windows of other
// maps are reached only through this lookup, so a window that went away is never touched.
f_tagmap* Map_window_in_slot(int slot);
