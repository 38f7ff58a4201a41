/*
 * Gives the program the desktop's windows through a replaceable interface, with xdo_windows doing
 * the X11 work. Callers go through Current_window_system, which returns the installed object or
 * else the X11 one. Titles arrive as UTF-8 and are turned into QString here.
 */
#include "platform/window_finder.h"

#include <QGuiApplication>

#include "platform/xdo_windows.h"

namespace {
class X11_window_system : public Window_system {
public:
    bool available(QString* why) const override {
        // Under Wayland the program runs on XWayland when its platform is xcb; other windows are then visible only
        // as far as they run on XWayland too.
        const bool xcb = QGuiApplication::platformName() == QLatin1String("xcb");
        // Both tests are needed: a program running on Qt's Wayland platform may still find an
        // XWayland display.
        if (xcb && xdo_windows::Display_available()) return true;
        if (why) *why = No_window_search_message();
        return false;
    }
    std::vector<Desktop_window> top_level_windows() const override {
        std::vector<Desktop_window> result;
        for (const xdo_windows::Window_entry& w : xdo_windows::Named_windows()) {
            result.push_back({w.id, QString::fromUtf8(w.title.data(), static_cast<qsizetype>(w.title.size()))});
        }
        return result;
    }
    bool activate(unsigned long id) override { return xdo_windows::Activate(id); }
};

Window_system* g_system = nullptr;
}  // namespace

void Set_window_system(Window_system* system) {
    g_system = system;
}

Window_system& Current_window_system() {
    // Built on the first call and kept until the program ends, so going back to it after nullptr
    // needs no setup.
    static X11_window_system real;
    return g_system ? *g_system : real;
}

QString No_window_search_message() {
    return QStringLiteral(
        "Windows of other programs cannot be found or brought forward in this desktop session: that needs an X11 "
        "session (or XWayland). Under Wayland start the program with QT_QPA_PLATFORM=xcb.");
}
