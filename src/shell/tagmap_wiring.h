#pragma once

// Makes the tag-map window the shell's map window: its factory and loader, the host through which a map reaches
// the window manager, and the reading of its drags on the main window's background.
void Install_tagmap_wiring();
