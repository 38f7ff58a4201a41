/*
 * Drives an X display for tests: it finds windows, reads their state, asks the window manager to
 * act on them, sends keys, text and clicks, and copies the screen. The methods share one xdo
 * handle whose Display serves libxdo and the direct Xlib calls alike; when it could not be opened
 * they return false, 0 or something empty. Most window state comes through Property, which gives a
 * property as raw bytes for its caller to unpack. Requests go out through Ask_window_manager,
 * which does not wait for the effect, so a caller has to poll for it. Input goes to the focused
 * window, so activate the right one first.
 */
#include "scenarios/x_client.h"

#include <regex.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

extern "C" {
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xdo.h>
}

namespace x_client {

namespace {
// Between keys, as libxdo's own tool does by default.
constexpr useconds_t kKey_delay_us = 12000;

// Windows come and go while they are searched: an error about one that has just gone is no reason to end (Xlib's
// own handler ends the process).
int Ignore_error(Display*, XErrorEvent*) {
    // Xlib ignores this value. Calls that wait for a reply still report the failure through their
    // own result, and that is what the code below tests.
    return 0;
}
}  // namespace

struct Connection::Impl {
    // Null when the display could not be opened; ok() tests just this.
    xdo_t* xdo = nullptr;
};

Connection::Connection(const std::string& display) : d(new Impl) {
    // The handler belongs to the process, not to one display: it also covers other Xlib
    // connections and stays after this object is gone.
    XSetErrorHandler(Ignore_error);
    d->xdo = xdo_new(display.c_str());
}

Connection::~Connection() {
    // xdo_new opened the display itself, so xdo_free closes it too and xdpy is invalid from here
    // on.
    if (d->xdo) xdo_free(d->xdo);
}

bool Connection::ok() const {
    return d->xdo != nullptr;
}

namespace {

// A property of a window as bytes; empty when it has none.
std::string Property(Display* dpy, Window w, const char* name, Atom type) {
    // True means "only if it exists": a name the server has never interned cannot be on a window,
    // so there is nothing to read and no new atom is made.
    const Atom atom = XInternAtom(dpy, name, True);
    if (atom == 0) return {};
    Atom actual = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    // The length counts 32-bit units, so at most 16384 bytes of a property are read and the rest
    // is dropped. When the property has another type the call still succeeds but hands over no
    // items, hence the test of actual.
    if (XGetWindowProperty(dpy, w, atom, 0, 4096, False, type, &actual, &format, &items, &after, &data) == Success &&
        data && actual == type) {
        // Xlib hands 32-bit items as longs.
        const size_t item_size = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        // With 64-bit longs, four items of format 32 take 4 * 8 = 32 bytes here, not 16; format 8
        // takes one byte each. Callers must therefore unpack 32-bit properties as long.
        value.assign(reinterpret_cast<const char*>(data), items * item_size);
    }
    // Xlib may allocate a buffer even when it returns no items, so it is freed whether or not the
    // value was used.
    if (data) XFree(data);
    return value;
}

std::string Window_name(Display* dpy, Window w) {
    std::string name = Property(dpy, w, "_NET_WM_NAME", XInternAtom(dpy, "UTF8_STRING", False));
    // The old property counts only when its type is STRING; a name stored as COMPOUND_TEXT fails
    // the type test and the result stays empty.
    if (name.empty()) name = Property(dpy, w, "WM_NAME", XA_STRING);
    return name;
}

long Window_pid(Display* dpy, Window w) {
    const std::string value = Property(dpy, w, "_NET_WM_PID", XA_CARDINAL);
    // 0 stands for a window that names no process; Program_windows relies on it to tell program
    // windows from frames.
    if (value.size() < sizeof(long)) return 0;
    long pid = 0;
    std::memcpy(&pid, value.data(), sizeof pid);
    return pid;
}

bool Viewable(Display* dpy, Window w) {
    XWindowAttributes a{};
    // IsViewable needs every ancestor to be mapped as well, so a mapped window inside an unmapped
    // frame does not count.
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

std::vector<Window> Children(Display* dpy, Window parent) {
    std::vector<Window> list;
    Window root = 0, up = 0, *kids = nullptr;
    unsigned int count = 0;
    // The server lists children from the bottom of the stack to the top. A window that has gone
    // gives a zero status and one without children a null list; both end as an empty vector.
    if (XQueryTree(dpy, parent, &root, &up, &kids, &count) && kids) {
        list.assign(kids, kids + count);
        XFree(kids);
    }
    return list;
}

// The windows of programs as the window manager leaves them: right below the root (popups, menus) or one level
// down inside the frames the manager puts around them; topmost first. (libxdo's own search frees memory twice when
// a window vanishes while it looks.)
std::vector<Window> Program_windows(Display* dpy) {
    std::vector<Window> found;
    const std::vector<Window> top = Children(dpy, DefaultRootWindow(dpy));
    // Walked backwards to turn the server's bottom-first order into topmost first.
    for (auto it = top.rbegin(); it != top.rend(); ++it) {
        // A window that names its process is taken as the program's own, and its children are not
        // searched, so that its inner windows are not reported as well.
        if (Window_pid(dpy, *it) != 0) {
            found.push_back(*it);
            continue;
        }
        const std::vector<Window> inner = Children(dpy, *it);
        for (auto in = inner.rbegin(); in != inner.rend(); ++in) {
            if (Window_pid(dpy, *in) != 0) found.push_back(*in);
        }
    }
    return found;
}

}  // namespace

std::vector<unsigned long> Connection::find_windows(const std::string& title_regex, long pid) const {
    std::vector<unsigned long> found;
    if (!ok()) return found;
    regex_t pattern;
    // A pattern that does not compile gives the same empty list as one that matches nothing. There
    // is nothing to free, since regcomp failed.
    if (regcomp(&pattern, title_regex.c_str(), REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) return found;
    Display* dpy = d->xdo->xdpy;
    for (const Window w : Program_windows(dpy)) {
        // The process ID is read again here, so a window that vanished since the search gives 0
        // and drops out when a pid was asked for.
        if (pid != 0 && Window_pid(dpy, w) != pid) continue;
        if (!Viewable(dpy, w)) continue;
        // The match may lie anywhere in the name: "notes" finds "My Notes - Editor". Use ^ and $
        // to match the whole name.
        if (regexec(&pattern, Window_name(dpy, w).c_str(), 0, nullptr, 0) == 0)
            found.push_back(static_cast<unsigned long>(w));
    }
    regfree(&pattern);
    return found;
}

std::string Connection::title(unsigned long window) const {
    return ok() ? Window_name(d->xdo->xdpy, static_cast<Window>(window)) : std::string();
}

bool Connection::geometry(unsigned long window, Rect& rect) const {
    if (!ok()) return false;
    Display* dpy = d->xdo->xdpy;
    XWindowAttributes a{};
    // Fails when the window has gone; rect is then left as the caller passed it.
    if (!XGetWindowAttributes(dpy, static_cast<Window>(window), &a)) return false;
    // The inside's own origin on the root (libxdo adds the offset in the frame twice).
    int x = 0, y = 0;
    Window child = 0;
    // a.x and a.y are relative to the parent, which is the frame for a framed window, so the
    // inside's point (0, 0) is translated to the root instead.
    if (!XTranslateCoordinates(dpy, static_cast<Window>(window), DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
        return false;
    rect = Rect{x, y, a.width, a.height};
    return true;
}

bool Connection::frame_geometry(unsigned long window, Rect& rect) const {
    Rect inside;
    if (!geometry(window, inside)) return false;
    const std::string value = Property(d->xdo->xdpy, static_cast<Window>(window), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // Fewer than four values means the window manager has not set the extents.
    if (value.size() < 4 * sizeof(long)) return false;
    long extents[4] = {};  // left, right, top, bottom
    std::memcpy(extents, value.data(), sizeof extents);
    // An inside at (105, 130) of 400 x 300 with extents 5, 5, 30, 5 gives a frame at (100, 100) of
    // 410 x 335.
    rect = Rect{inside.x - static_cast<int>(extents[0]), inside.y - static_cast<int>(extents[2]),
                inside.width + static_cast<int>(extents[0] + extents[1]),
                inside.height + static_cast<int>(extents[2] + extents[3])};
    return true;
}

std::vector<std::string> Connection::atoms(unsigned long window, const std::string& property) const {
    std::vector<std::string> names;
    if (!ok()) return names;
    Display* dpy = d->xdo->xdpy;
    const std::string value = Property(dpy, static_cast<Window>(window), property.c_str(), XA_ATOM);
    // Atom is an unsigned long, the same size as the longs Xlib hands out, so the bytes divide
    // evenly into atoms.
    std::vector<Atom> list(value.size() / sizeof(Atom));
    if (!list.empty()) std::memcpy(list.data(), value.data(), list.size() * sizeof(Atom));
    for (const Atom atom : list) {
        char* name = XGetAtomName(dpy, atom);
        // An atom the server cannot name is skipped, so the result can be shorter than the
        // property.
        if (!name) continue;
        names.emplace_back(name);
        XFree(name);
    }
    return names;
}

std::vector<std::string> Connection::allowed_actions(unsigned long window) const {
    return atoms(window, "_NET_WM_ALLOWED_ACTIONS");
}

unsigned long Connection::transient_for(unsigned long window) const {
    if (!ok()) return 0;
    Window owner = 0;
    return XGetTransientForHint(d->xdo->xdpy, static_cast<Window>(window), &owner) ? owner : 0;
}

unsigned long Connection::active_window() const {
    if (!ok()) return 0;
    Display* dpy = d->xdo->xdpy;
    const std::string value = Property(dpy, DefaultRootWindow(dpy), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // 0 covers both a missing property and a window manager that reports no active window.
    if (value.size() < sizeof(long)) return 0;
    unsigned long w = 0;
    std::memcpy(&w, value.data(), sizeof w);
    return w;
}

std::vector<unsigned long> Connection::stacking_order() const {
    if (!ok()) return {};
    Display* dpy = d->xdo->xdpy;
    const std::string value = Property(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    std::vector<unsigned long> windows(value.size() / sizeof(unsigned long));
    // The window manager keeps this property bottom to top, so it is copied without reordering.
    // The guard avoids a memcpy with the null pointer of an empty vector.
    if (!windows.empty()) std::memcpy(windows.data(), value.data(), windows.size() * sizeof(unsigned long));
    return windows;
}

long Connection::pid_of(unsigned long window) const {
    return ok() ? Window_pid(d->xdo->xdpy, static_cast<Window>(window)) : 0;
}

namespace {
// A request to the window manager about a window, as pagers and taskbars send it (EWMH).
bool Ask_window_manager(Display* dpy, unsigned long window, const char* message, long l0, long l1) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.send_event = True;
    event.xclient.display = dpy;
    // The window the request is about; the event itself is sent to the root window below.
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(dpy, message, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    const bool sent =
        XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureNotifyMask | SubstructureRedirectMask, &event) != 0;
    // XSendEvent only queues the event; without the flush it could wait in the buffer until some
    // later call.
    XFlush(dpy);
    return sent;
}
}  // namespace

// Asked of the window manager as a pager asks it. Not through xdo: its activation reads the window's desktop
// unchecked and crashes when the window went away meanwhile.
bool Connection::activate(unsigned long window) const {
    // For this message the source (2, a pager) comes first and the time second; _NET_CLOSE_WINDOW
    // below takes them the other way round.
    return ok() && Ask_window_manager(d->xdo->xdpy, window, "_NET_ACTIVE_WINDOW", 2, CurrentTime);
}

// As a taskbar or the frame's close button asks it: the window manager passes it on as WM_DELETE_WINDOW.
bool Connection::request_close(unsigned long window) const {
    return ok() && Ask_window_manager(d->xdo->xdpy, window, "_NET_CLOSE_WINDOW", CurrentTime, 2);
}

bool Connection::request_minimize(unsigned long window) const {
    return ok() && Ask_window_manager(d->xdo->xdpy, window, "WM_CHANGE_STATE", IconicState, 0);
}

bool Connection::request_fullscreen(unsigned long window) const {
    if (!ok()) return false;
    // Adding the state, not toggling it, leaves a window that is already fullscreen as it is.
    constexpr long kAdd = 1;
    const Atom fullscreen = XInternAtom(d->xdo->xdpy, "_NET_WM_STATE_FULLSCREEN", False);
    return Ask_window_manager(d->xdo->xdpy, window, "_NET_WM_STATE", kAdd, static_cast<long>(fullscreen));
}

namespace {
// The child of the root window that holds w (its frame once the window manager has framed it); 0 when none.
Window Top_level_of(Display* dpy, Window w) {
    const Window root = DefaultRootWindow(dpy);
    // Climbs one parent at a time: from a client in a frame it goes to the frame, whose parent is
    // the root, and returns the frame. An unframed window is returned at once. Only the root has
    // no parent, so asking for the root itself gives 0.
    for (Window at = w;;) {
        Window root_back = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(dpy, at, &root_back, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root) return at;
        if (parent == 0) return 0;
        at = parent;
    }
}
}  // namespace

bool Connection::stacked_above(unsigned long upper, unsigned long lower) const {
    if (!ok()) return false;
    Display* dpy = d->xdo->xdpy;
    const Window up = Top_level_of(dpy, static_cast<Window>(upper));
    const Window low = Top_level_of(dpy, static_cast<Window>(lower));
    // Two windows within the same top-level window have no order among the root's children, so
    // neither counts as above the other.
    if (!up || !low || up == low) return false;
    Window root_back = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_back, &parent, &children, &count)) return false;
    // The root's children come bottom first.
    int up_at = -1, low_at = -1;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == up) up_at = static_cast<int>(i);
        if (children[i] == low) low_at = static_cast<int>(i);
    }
    if (children) XFree(children);
    // An index still at -1 means that window left the root after it was looked up. With upper at 4
    // and lower at 2 the answer is true.
    return up_at >= 0 && low_at >= 0 && up_at > low_at;
}

bool Connection::window_manager_running() const {
    if (!ok()) return false;
    Display* dpy = d->xdo->xdpy;
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return false;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int rc = XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type, &format,
                                      &items, &after, &data);
    // A property of another type comes back with no items, so the count checks the type as well.
    const bool running = rc == Success && data && items == 1;
    if (data) XFree(data);
    return running;
}

bool Connection::key_down(const std::string& key) const {
    if (!ok()) return false;
    // CURRENTWINDOW makes libxdo send the key through XTEST, as from a real keyboard, rather than
    // to a given window.
    const bool done = xdo_send_keysequence_window_down(d->xdo, CURRENTWINDOW, key.c_str(), 0) == XDO_SUCCESS;
    XFlush(d->xdo->xdpy);
    return done;
}

bool Connection::key_up(const std::string& key) const {
    if (!ok()) return false;
    const bool done = xdo_send_keysequence_window_up(d->xdo, CURRENTWINDOW, key.c_str(), 0) == XDO_SUCCESS;
    XFlush(d->xdo->xdpy);
    return done;
}

bool Connection::keys(const std::string& keys) const {
    if (!ok()) return false;
    std::istringstream words(keys);
    std::string chord;
    bool all = true;
    while (words >> chord) {
        // The call stands before "&& all" so that a failed chord does not stop the ones after it;
        // one failure still makes the result false.
        all = xdo_send_keysequence_window(d->xdo, CURRENTWINDOW, chord.c_str(), kKey_delay_us) == XDO_SUCCESS && all;
    }
    XFlush(d->xdo->xdpy);
    return all;
}

bool Connection::type(const std::string& utf8) const {
    if (!ok()) return false;
    const bool done = xdo_enter_text_window(d->xdo, CURRENTWINDOW, utf8.c_str(), kKey_delay_us) == XDO_SUCCESS;
    XFlush(d->xdo->xdpy);
    return done;
}

bool Connection::click(int screen_x, int screen_y, int button, int clicks) const {
    if (!ok()) return false;
    if (xdo_move_mouse(d->xdo, screen_x, screen_y, 0) != XDO_SUCCESS) return false;
    // Waits for the pointer to arrive, so that the click does not land at its old position.
    xdo_wait_for_mouse_move_to(d->xdo, screen_x, screen_y);
    // 50 ms apart: well within any double-click interval.
    const bool done = xdo_click_window_multiple(d->xdo, CURRENTWINDOW, button, clicks, 50000) == XDO_SUCCESS;
    XFlush(d->xdo->xdpy);
    return done;
}

bool Connection::screenshot(Screen_image& image) const {
    if (!ok()) return false;
    Display* dpy = d->xdo->xdpy;
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(dpy, root, &attributes)) return false;
    // The size was read just before, because XGetImage fails when the area reaches beyond the root
    // window.
    XImage* shot = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!shot) return false;
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    // In this layout each pixel already has red, green and blue where Screen_image wants them, so
    // whole rows can be copied; other layouts go pixel by pixel below.
    const bool direct = shot->bits_per_pixel == 32 && shot->red_mask == 0xff0000 && shot->green_mask == 0xff00 &&
                        shot->blue_mask == 0xff && shot->byte_order == LSBFirst;
    for (int y = 0; y < image.height; ++y) {
        std::uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        if (direct) {
            // Rows are copied one at a time because bytes_per_line may include padding that
            // image.pixels does not have.
            std::memcpy(row, shot->data + static_cast<size_t>(y) * static_cast<size_t>(shot->bytes_per_line),
                        static_cast<size_t>(image.width) * 4);
            // The server leaves the top byte of a 32-bit pixel unspecified, so it is set to opaque
            // here.
            for (int x = 0; x < image.width; ++x) row[x] |= 0xff000000u;
            continue;
        }
        for (int x = 0; x < image.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            // Scales a channel of any width to 0..255. With a red mask of 0xf800 the shift is 11
            // and the largest value 31, so a stored 16 becomes 16 * 255 / 31 = 131. A zero mask
            // has to leave early, as the search for its lowest bit would never end.
            const auto channel = [p](unsigned long mask) -> std::uint32_t {
                if (mask == 0) return 0;
                int shift = 0;
                while (!((mask >> shift) & 1)) ++shift;
                return static_cast<std::uint32_t>(((p & mask) >> shift) * 255 / (mask >> shift));
            };
            row[x] =
                0xff000000u | channel(shot->red_mask) << 16 | channel(shot->green_mask) << 8 | channel(shot->blue_mask);
        }
    }
    // Frees the pixel data along with the XImage.
    XDestroyImage(shot);
    return true;
}

}  // namespace x_client
