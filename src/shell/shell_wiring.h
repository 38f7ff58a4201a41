#pragma once

// Connects the window manager, the main window and the resource window to the services that core, the opening
// and the other subsystems call through hooks. The program calls it once at start; tests may call it again.
void Install_shell_services();
