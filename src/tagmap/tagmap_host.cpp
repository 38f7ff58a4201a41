/*
 * Connects the maps to the program around them: opening editors, maps and lists, counting open
 * maps, and reading or changing the main window. Callers go through Current_tagmap_host, which
 * returns the host set last or the built-in one. Sizes cross this boundary in twips, while Qt
 * works in pixels.
 */
#include "tagmap/tagmap_host.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolBar>

#include "core/desktop_open.h"
#include "core/geometry.h"
#include "core/view_hooks.h"
#include "platform/twips.h"
#include "shell/mdiform.h"
#include "shell/view_openers.h"
#include "tagmap/tag_editing.h"

namespace {
Tagmap_host g_default_host;
Tagmap_host* g_host = nullptr;
}  // namespace

void Set_tagmap_host(Tagmap_host* host) {
    // Only the pointer is kept: the host must live as long as it is set, and null brings the
    // built-in one back.
    g_host = host;
}

Tagmap_host& Current_tagmap_host() {
    return g_host ? *g_host : g_default_host;
}

void Tagmap_host::open_item_editor(qint64 item_nr) {
    Open_item_editor(item_nr, false);
}

void Tagmap_host::open_map(const QString& reference) {
    Open_map(reference);
}

void Tagmap_host::open_map_list(const Map_list_request& request) {
    Open_map_list(request);
}

void Tagmap_host::open_map_view(const QString& key, bool alt) {
    Call_open_map_view(key, alt);
}

int Tagmap_host::count_open_maps() const {
    int n = 0;
    // Slots count from 1 and may be closed in between, so the number of slots is not the number of
    // open maps.
    for (int slot = 1; slot <= map_count(); ++slot) {
        if (map_open(slot)) ++n;
    }
    return n;
}

Main_window_metrics Tagmap_host::main_window() const {
    Main_window_metrics m;
    if (MDIForm1* main = Mdiform()) {
        const QRectF r = Form_rect_twips(main);
        m.width = r.width();
        m.height = r.height();
        m.client_width = Px_to_twips(main->width());
        m.client_height = Px_to_twips(main->height());
        // A missing or hidden toolbar takes no room, so its height then keeps the initial value.
        if (auto* bar = main->findChild<QToolBar*>("Toolbar1"); bar && bar->isVisible()) {
            m.toolbar_height = Px_to_twips(bar->height());
        }
        m.minimized = main->isMinimized();
        m.maximized = main->isMaximized();
        return m;
    }
    // Without a main window a map may use the whole screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        m.width = m.client_width = Px_to_twips(screen->availableGeometry().width());
        m.height = m.client_height = Px_to_twips(screen->availableGeometry().height());
    }
    return m;
}

void Tagmap_host::set_main_window_size(double width, double height) {
    // Without a main window the request is dropped.
    if (MDIForm1* main = Mdiform()) Resize_form(main, width, height);
}

void Tagmap_host::restore_main_window() {
    if (MDIForm1* main = Mdiform()) main->showNormal();
}

void Tagmap_host::popup_menu(QMenu* menu, const QPoint& global_pos) {
    // exec returns only after the menu has closed, so a chosen action has already run by the time
    // the caller continues.
    menu->exec(global_pos);
}
