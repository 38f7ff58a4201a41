/*
 * Lists and activates X windows through libxdo, handing out plain ids and strings so that no X11
 * type reaches the callers. Each call opens its own connection, which Xdo_ptr closes on return, so
 * nothing is shared between calls. Without a display the list is empty and activation fails.
 */
#include "platform/xdo_windows.h"

#include <cstdlib>
#include <memory>

extern "C" {
#include <xdo.h>
}

namespace xdo_windows {
namespace {
struct Xdo_deleter {
    void operator()(xdo_t* x) const { xdo_free(x); }
};
using Xdo_ptr = std::unique_ptr<xdo_t, Xdo_deleter>;

Xdo_ptr Open() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    return Xdo_ptr(xdo_new(nullptr));
}
}  // namespace

bool Display_available() {
    return Open() != nullptr;
}

std::vector<Window_entry> Named_windows() {
    std::vector<Window_entry> result;
    Xdo_ptr xdo = Open();
    if (!xdo) return result;
    xdo_search_t search{};
    search.winname = "";  // an empty pattern matches every name
    search.searchmask = SEARCH_NAME | SEARCH_ONLYVISIBLE;
    search.only_visible = 1;
    search.max_depth = -1;
    search.require = xdo_search::SEARCH_ALL;
    Window* windows = nullptr;
    unsigned int count = 0;
    if (xdo_search_windows(xdo.get(), &search, &windows, &count) != 0 || !windows) return result;
    // Walks backwards to put the topmost window first: a count of 3 visits 2, 1, 0, and a count of
    // 0 skips the loop.
    for (unsigned int i = count; i-- > 0;) {
        unsigned char* name = nullptr;
        int length = 0, type = 0;
        if (xdo_get_window_name(xdo.get(), windows[i], &name, &length, &type) == 0 && name) {
            // The empty pattern lets windows with an empty name through; they are dropped here.
            if (length > 0)
                result.push_back(
                    {static_cast<unsigned long>(windows[i]), std::string(reinterpret_cast<const char*>(name), length)});
            std::free(name);
        }
    }
    std::free(windows);
    return result;
}

bool Activate(unsigned long id) {
    Xdo_ptr xdo = Open();
    return xdo && xdo_activate_window(xdo.get(), static_cast<Window>(id)) == 0;
}

}  // namespace xdo_windows
