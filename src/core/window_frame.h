#pragma once

// The window-frame measures (GLB_extra_height, GLB_nonclient_width, ...) are part of the program state.
#include "core/program_state.h"
