#pragma once

// Makes the item windows (the item editor with its sticky notes, the pad) known to the window manager and the
// shell; main calls it once.
void Register_item_windows();
