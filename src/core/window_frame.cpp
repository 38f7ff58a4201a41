#include "core/window_frame.h"

int GLB_extra_height = 0;
int GLB_extra_width = 0;
int GLB_nonclient_height = 405;
int GLB_nonclient_width = 120;
