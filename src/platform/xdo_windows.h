#pragma once

// A thin layer over libxdo that keeps the X11 headers and their macros out of every file that includes Qt.
#include <string>
#include <vector>

namespace xdo_windows {

struct Window_entry {
    unsigned long id;
    std::string title;  // UTF-8 as the window carries it
};

// False when no X display can be opened.
bool Display_available();
// Visible windows that carry a name, the one on top first (reverse order of the window tree).
std::vector<Window_entry> Named_windows();
bool Activate(unsigned long id);

}  // namespace xdo_windows
