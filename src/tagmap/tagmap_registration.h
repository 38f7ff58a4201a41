#pragma once

// Makes the tag map the window that opens for a map: its factory, the host through which a map reaches the window
// manager, and the reading of its drags on the main window's background. The program calls it once at start.
void Register_tagmap_views();
