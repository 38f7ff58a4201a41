#pragma once

// The window manager: where views stand (window_slots.h), their frames (view_frame.h), how they come into being
// (view_registry.h, view_openers.h) and the commands over all of them (view_commands.h).
#include "shell/map_chooser.h"
#include "shell/view_commands.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "shell/view_registry.h"
#include "shell/view_requests.h"
#include "shell/window_slots.h"
