#pragma once

// A client of the scenarios' X server through libxdo and Xlib. Kept apart from Qt's headers, as the X11 ones
// define macros (None, Bool, KeyPress...) that clash with them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace x_client {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct Screen_image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xffRRGGBB, row after row
};

class Connection {
public:
    // Connects to display (":7"); ok() says whether it could.
    explicit Connection(const std::string& display);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    bool ok() const;

    // Mapped windows whose name matches title_regex (POSIX extended, any letter case), of process pid when it is
    // not 0; the window manager's frames are not among them.
    std::vector<unsigned long> find_windows(const std::string& title_regex, long pid) const;
    std::string title(unsigned long window) const;
    // Where the window's inside is on the screen.
    bool geometry(unsigned long window, Rect& rect) const;
    // Where the window manager's frame around the window is on the screen; false while it has not said.
    bool frame_geometry(unsigned long window, Rect& rect) const;
    // The actions the window manager offers on the window ("_NET_WM_ACTION_MINIMIZE", ...), and the names of a
    // property of atoms ("_NET_WM_STATE", "_NET_WM_WINDOW_TYPE").
    std::vector<std::string> allowed_actions(unsigned long window) const;
    std::vector<std::string> atoms(unsigned long window, const std::string& property) const;
    // The window the window manager is told this one belongs to (WM_TRANSIENT_FOR; 0: none).
    unsigned long transient_for(unsigned long window) const;
    // The window that has the keyboard focus as the window manager tells (0: none).
    unsigned long active_window() const;
    // The windows the window manager manages, from the bottom of the stack to the top (0 windows: it does not say).
    std::vector<unsigned long> stacking_order() const;
    // The process that owns a window (0 when it does not say).
    long pid_of(unsigned long window) const;
    // Asks the window manager to raise and focus the window; it happens a moment later.
    bool activate(unsigned long window) const;
    // Asks the window manager to close the window, as its close button does.
    bool request_close(unsigned long window) const;
    // Asks the window manager to minimise the window, as its minimise button does, or to show it over the whole
    // screen.
    bool request_minimize(unsigned long window) const;
    bool request_fullscreen(unsigned long window) const;
    // Whether the X server stacks upper above lower (their frames, as the window manager has put them); false when
    // either is not shown.
    bool stacked_above(unsigned long upper, unsigned long lower) const;
    // True once a window manager has announced itself on the root window.
    bool window_manager_running() const;

    // Input, as from the keyboard and the mouse of the session, to whichever window has the focus.
    // keys: key chords in keysym names separated by blanks ("ctrl+q", "Escape", "Down Down Return").
    bool keys(const std::string& keys) const;
    bool type(const std::string& utf8) const;
    // A key held down (a keysym name, "shift") until key_up lets it go.
    bool key_down(const std::string& key) const;
    bool key_up(const std::string& key) const;
    // clicks in quick succession (2: a double click).
    bool click(int screen_x, int screen_y, int button, int clicks = 1) const;

    bool screenshot(Screen_image& image) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace x_client
