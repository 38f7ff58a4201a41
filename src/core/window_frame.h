#pragma once

// Window-frame measures in twips, taken once at start-up by the shell: the excess of a sizable window's frame over
// 405 (height) and 120 (width), and the whole non-client sizes (405 + extra height, 120 + extra width).
extern int GLB_extra_height;
extern int GLB_extra_width;
extern int GLB_nonclient_height;
extern int GLB_nonclient_width;
