/*
 * Types strokes in their given order into the focused window, over a libxdo connection opened for
 * each call and closed on return.
 */
#include "platform/xdo_keys.h"

#include <cstdlib>
#include <memory>

extern "C" {
#include <xdo.h>
}

namespace xdo_keys {

bool Send(const std::vector<Key_stroke>& strokes) {
    const char* display = std::getenv("DISPLAY");
    // An empty DISPLAY counts as none, just like an unset one.
    if (!display || !*display) return false;
    std::unique_ptr<xdo_t, void (*)(xdo_t*)> xdo(xdo_new(nullptr), xdo_free);
    if (!xdo) return false;
    // In microseconds: 12000 is 12 ms.
    constexpr useconds_t kDelay = 12000;  // between keys, as libxdo's own tool does
    for (const Key_stroke& s : strokes) {
        if (s.chord) {
            xdo_send_keysequence_window(xdo.get(), CURRENTWINDOW, s.value.c_str(), kDelay);
        } else {
            xdo_enter_text_window(xdo.get(), CURRENTWINDOW, s.value.c_str(), kDelay);
        }
    }
    return true;
}

}  // namespace xdo_keys
