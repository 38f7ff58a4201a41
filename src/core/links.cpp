#include "core/links.h"

#include <QFileInfo>
#include <QUrl>

#include "core/desktop_open.h"
#include "core/items.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "core/view_hooks.h"
#include "platform/dialogs.h"

namespace {
// Contents typed in the program may end their lines with LF alone.
QString Link_line(const QString& text) {
    return First_line(text).section('\n', 0, 0);
}
}  // namespace

Link_action Decide_link(const QString& text) {
    QString s = Link_line(text);
    if (s.startsWith(QLatin1String("dial="), Qt::CaseInsensitive)) return {Link_kind::dial, s.mid(5).trimmed()};
    if (s.startsWith(QLatin1String("link="), Qt::CaseInsensitive)) s = s.mid(5).trimmed();
    if (s.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) return {Link_kind::mail, s.trimmed()};
    if (!Path_exist(s)) return {Is_web_address(s) ? Link_kind::web : Link_kind::not_found, s};
    if (s.contains('*')) return {Link_kind::pattern, s};
    const QString ending = s.right(4).toLower();
    if (ending == ".jpg" || ending == ".gif" || ending == ".bmp") return {Link_kind::picture, s};
    if (ending == ".wav") return {Link_kind::sound, s};
    const QFileInfo info(s);
    if (info.isDir()) return {Link_kind::folder, info.absoluteFilePath()};
    return {Link_kind::file, s};
}

bool Open_url(const QString& text) {
    if (!Is_web_address(text)) return false;
    QString line = Link_line(text).trimmed();
    if (line.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) line = "http://" + line;
    Open_on_desktop(QUrl(line), line);
    return true;
}

void Execute_link(const QString& text, bool show_errors) {
    const Link_action action = Decide_link(text);
    switch (action.kind) {
        case Link_kind::dial:
            if (!Call_dial_number(action.target)) Msg_box("\"Autodialer\" is not available yet.");
            break;
        case Link_kind::web:
            Open_url(action.target);
            break;
        case Link_kind::mail:
            Open_on_desktop(QUrl(action.target), action.target.mid(7));
            break;
        case Link_kind::not_found:
            if (show_errors) Msg_box("Path not found: " + action.target, Mb::ok_only);
            break;
        case Link_kind::pattern:
            break;
        case Link_kind::picture:
            Call_open_picture_window(action.target);
            break;
        case Link_kind::sound:
            Play_looping_sound(action.target);
            GLB_sound_playing = true;
            Set_gen_param(QStringLiteral("last_sound_path"), action.target);
            break;
        case Link_kind::folder:
        case Link_kind::file:
            // The target goes to the desktop's opener as one argument, never through a shell.
            Open_on_desktop(QUrl::fromLocalFile(action.target), action.target);
            break;
    }
}
