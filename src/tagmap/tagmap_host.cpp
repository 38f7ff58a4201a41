#include "tagmap/tagmap_host.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QUrl>

#include "core/geometry.h"
#include "core/items.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "core/view_hooks.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/mdiform.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"

namespace {
Tagmap_host g_default_host;
Tagmap_host* g_host = nullptr;
}  // namespace

void Set_tagmap_host(Tagmap_host* host) {
    g_host = host;
}

Tagmap_host& Current_tagmap_host() {
    return g_host ? *g_host : g_default_host;
}

void Tagmap_host::open_map_view(const QString& key, bool alt) {
    Call_open_map_view(key, alt);
}

bool Tagmap_host::open_url(const QString& text) {
    if (!Is_web_address(text)) return false;
    // Contents typed here may end their lines with LF alone.
    QString line = First_line(text).section('\n', 0, 0).trimmed();
    if (line.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) line = "http://" + line;
    QDesktopServices::openUrl(QUrl(line));
    return true;
}

Link_action Decide_link(const QString& text) {
    // Contents typed here may end their lines with LF alone.
    QString s = First_line(text).section('\n', 0, 0);
    if (s.startsWith(QLatin1String("dial="), Qt::CaseInsensitive)) return {Link_kind::dial, s.mid(5).trimmed()};
    if (s.startsWith(QLatin1String("link="), Qt::CaseInsensitive)) s = s.mid(5).trimmed();
    if (!Path_exist(s)) return {Is_web_address(s) ? Link_kind::web : Link_kind::not_found, s};
    if (s.contains('*')) return {Link_kind::pattern, s};
    const QString ending = s.right(4).toLower();
    if (ending == ".jpg" || ending == ".gif" || ending == ".bmp") return {Link_kind::picture, s};
    if (ending == ".wav") return {Link_kind::sound, s};
    const QFileInfo info(s);
    if (info.isDir()) return {Link_kind::folder, info.absoluteFilePath()};
    return {Link_kind::file, s};
}

void Tagmap_host::execute_link(const QString& text, bool show_errors) {
    const Link_action action = Decide_link(text);
    switch (action.kind) {
        case Link_kind::dial:
            Show_not_available(QStringLiteral("Autodialer"));
            break;
        case Link_kind::web:
            open_url(action.target);
            break;
        case Link_kind::not_found:
            if (show_errors) Msg_box("Path not found: " + action.target, Mb::ok_only);
            break;
        case Link_kind::pattern:
            break;
        case Link_kind::picture:
            Open_picture_in_window(action.target, false);
            break;
        case Link_kind::sound:
            Play_looping_sound(action.target);
            GLB_sound_playing = true;
            Set_gen_param(QStringLiteral("last_sound_path"), action.target);
            break;
        case Link_kind::folder:
        case Link_kind::file:
            // The target goes to the desktop's opener as one argument, never through a shell.
            QDesktopServices::openUrl(QUrl::fromLocalFile(action.target));
            break;
    }
}

int Tagmap_host::count_open_maps() const {
    int n = 0;
    for (int slot = 1; slot <= map_count(); ++slot) {
        if (map_open(slot)) ++n;
    }
    return n;
}

void Tagmap_host::refresh_all_windows(const QString&) {}

Main_window_metrics Tagmap_host::main_window() const {
    Main_window_metrics m;
    if (MDIForm1* main = Mdiform()) {
        const QRectF r = Form_rect_twips(main);
        m.width = r.width();
        m.height = r.height();
        m.client_width = Px_to_twips(main->width());
        m.client_height = Px_to_twips(main->height());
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
    if (MDIForm1* main = Mdiform()) Resize_form(main, width, height);
}

void Tagmap_host::restore_main_window() {
    if (MDIForm1* main = Mdiform()) main->showNormal();
}

void Tagmap_host::popup_menu(QMenu* menu, const QPoint& global_pos) {
    menu->exec(global_pos);
}
