#pragma once

// Typing into the window that has the keyboard focus, through libxdo; kept apart from Qt's headers as the X11 ones
// define macros that clash with them.
#include <string>
#include <vector>

namespace xdo_keys {

struct Key_stroke {
    bool chord = false;  // a key chord in keysym names ("ctrl+c", "Return"); otherwise text typed as it is
    std::string value;   // UTF-8
};

// False when no X display can be opened (nothing is typed then).
bool Send(const std::vector<Key_stroke>& strokes);

}  // namespace xdo_keys
