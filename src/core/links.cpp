/*
 * Works out what a text points to and opens it: a number to dial, a mail, a web address, a
 * picture, a sound, a folder or a file. Deciding is kept apart from acting: the first returns a
 * kind and a target, the second switches on the kind. Mail links are taken apart and built anew
 * before they reach the desktop's opener. A calendar item's content is tried as a link, then as a
 * map reference, then for a mail address. The rest finds windows by title and creates the files
 * that links are to point to.
 */
#include "core/links.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "core/autodial.h"
#include "core/common.h"
#include "core/database.h"
#include "core/desktop_open.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/picture_types.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "core/view_hooks.h"
#include "platform/dialogs.h"
#include "platform/window_finder.h"

namespace {
// Contents typed in the program may end their lines with LF alone.
QString Link_line(const QString& text) {
    return First_line(text).section('\n', 0, 0);
}

bool Starts(const QString& s, const char* prefix) {
    return s.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// A launcher file or a program: opening it may run it, so the user confirms first. Such targets come as easily from
// an imported item as from one typed here.
bool May_run_something(const QFileInfo& info) {
    // Folders have to be ruled out first: on Unix their execute permission means the right to
    // enter them, so isExecutable would be true for most.
    if (info.isDir()) return false;
    return info.isExecutable() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

// Folders and files go to the opener as absolute paths, so that a name beginning with "-" is never read as an
// option of the opener.
void Open_path(const QString& path) {
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    // Any answer but yes leaves the target unopened.
    if (May_run_something(info) &&
        Msg_box("\"" + absolute + "\" is a program or a launcher. Opening it may run it.\r\n\r\nOpen it anyway?",
                Mb::yes_no + Mb::exclamation + Mb::default_button2) != Mb::yes) {
        return;
    }
    Open_on_desktop(QUrl::fromLocalFile(absolute), absolute);
}

bool Is_address_stop_left(QChar c) {
    return c == ' ' || c == '(' || c == '[' || c == ':' || c == '\r' || c == '\n';
}
// Unlike on the left, ":" does not stop here. On the left it does, so that a label such as "mail:"
// stays outside the address.
bool Is_address_stop_right(QChar c) {
    return c == ' ' || c == ')' || c == ']' || c == '\r' || c == '\n';
}
}  // namespace

bool Is_url(const QString& text) {
    return Is_web_address(text);
}

Link_action Decide_link(const QString& text) {
    QString s = Link_line(text);
    if (Starts(s, "dial=")) return {Link_kind::dial, s.mid(5).trimmed()};
    // Taken off before the mail test, so "LINK=mailto:..." is a mail. "LINK=dial=..." is not
    // dialled, as that prefix was tested above.
    if (Starts(s, "link=")) s = s.mid(5).trimmed();
    if (Starts(s, "mailto:")) return {Link_kind::mail, Mailto_url_of_link(s.trimmed())};
    // Whatever passes this line is an existing path as Path_exist sees it; the tests below only
    // sort out its kind.
    if (!Path_exist(s)) return {Is_url(s) ? Link_kind::web : Link_kind::not_found, s};
    if (s.contains('*')) return {Link_kind::pattern, s};
    if (Is_picture_file_name(s)) return {Link_kind::picture, s};
    if (s.right(4).toLower() == ".wav") return {Link_kind::sound, s};
    const QFileInfo info(s);
    if (info.isDir()) return {Link_kind::folder, info.absoluteFilePath()};
    return {Link_kind::file, info.absoluteFilePath()};
}

bool Open_url(const QString& text) {
    QString line = Link_line(text).trimmed();
    if (!Is_url(line)) return false;
    // Without a scheme QUrl would take the text for a relative path.
    if (Starts(line, "www.")) line = "http://" + line;
    Open_on_desktop(QUrl(line, QUrl::TolerantMode), line);
    return true;
}

// True means that the target was passed on, not that it opened: the user may still decline to run
// a program. False, for a missing path or a pattern, lets a caller try another reading of the
// text. show_error governs only the message about a missing path.
bool Execute_link(const QString& text, bool show_error) {
    const Link_action action = Decide_link(text);
    switch (action.kind) {
        case Link_kind::dial:
            Autodial(action.target);
            return true;
        case Link_kind::web:
            return Open_url(action.target);
        case Link_kind::mail:
            // The URL was already encoded by Mailto_url, so strict parsing fits. The second
            // argument is the same address in readable form.
            Open_on_desktop(QUrl(action.target, QUrl::StrictMode), Mail_address_of_url(action.target));
            return true;
        case Link_kind::not_found:
            if (show_error) Msg_box("Path not found: " + action.target, Mb::ok_only);
            return false;
        case Link_kind::pattern:
            return false;
        case Link_kind::picture:
            Call_open_picture_window(action.target);
            return true;
        case Link_kind::sound:
            Play_looping_sound(action.target);
            g_program.GLB_sound_playing = true;
            Set_gen_param(QStringLiteral("last_sound_path"), action.target);
            return true;
        case Link_kind::folder:
        case Link_kind::file:
            Open_path(action.target);
            return true;
    }
    return false;
}

// Takes a bare path or web address, without the "link=" and "dial=" prefixes. Pictures and sounds
// go to the desktop here, not to the program's own window or player. An existing path with "*" is
// passed over silently.
void Run_path(const QString& path) {
    const QString s = Link_line(path);
    if (Path_exist(s)) {
        if (!s.contains('*')) Open_path(s);
        return;
    }
    if (Open_url(s)) return;
    Msg_box("Path not found: " + s, Mb::ok_only);
}

QString Mailto_url(const QString& address, const QString& subject, const QString& body) {
    // "@" stays readable; everything that could start a query, a header or a new line is encoded.
    QString url = "mailto:" + QString::fromLatin1(QUrl::toPercentEncoding(address, "@"));
    QStringList fields;
    // A subject "A & B" becomes "subject=A%20%26%20B", so its "&" can't be taken for the start of
    // another field.
    if (!subject.isEmpty()) fields << "subject=" + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    if (!body.isEmpty()) fields << "body=" + QString::fromLatin1(QUrl::toPercentEncoding(body));
    if (!fields.isEmpty()) url += "?" + fields.join('&');
    return url;
}

// Expects a link that begins with "mailto:", whose 7 characters are cut off unchecked. Address and
// texts are decoded here and encoded again by Mailto_url; without the decoding a "%20" would turn
// into "%2520".
QString Mailto_url_of_link(const QString& link) {
    const QString rest = link.mid(7);
    const qsizetype question = rest.indexOf('?');
    // Without a "?" question is -1, and left(-1) returns the whole text, so the address is then
    // all of rest.
    const QString address = QUrl::fromPercentEncoding(rest.left(question).toUtf8());
    QString subject, body;
    if (question >= 0) {
        // Of the fields only the message's own texts are kept: cc, bcc, attachments and headers are dropped.
        for (const QString& field : rest.mid(question + 1).split('&')) {
            const qsizetype equals = field.indexOf('=');
            const QString name = field.left(equals).trimmed();
            const QString value = equals < 0 ? QString() : QUrl::fromPercentEncoding(field.mid(equals + 1).toUtf8());
            // The first value that is not empty wins; a repeated subject is ignored, as is a
            // repeated body below.
            if (name.compare("subject", Qt::CaseInsensitive) == 0 && subject.isEmpty()) subject = value;
            if (name.compare("body", Qt::CaseInsensitive) == 0 && body.isEmpty()) body = value;
        }
    }
    return Mailto_url(address, subject, body);
}

QString Mail_address_of_url(const QString& url) {
    const QString rest = url.mid(7);
    return QUrl::fromPercentEncoding(rest.left(rest.indexOf('?')).toUtf8());
}

// Errors are shown here and don't reach the caller.
void sendmail(const QString& address, const QString& subject, const QString& body) {
    try {
        const QString url = Mailto_url(address, subject, body);
        Open_on_desktop(QUrl(url, QUrl::StrictMode), address);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

// Starts at the first "@" and widens both ways up to a stop character or the end of the text.
// Later addresses are not looked at, and nothing checks that the result is well formed.
QString Mail_address_in_text(const QString& text) {
    const qsizetype at = text.indexOf('@');
    if (at < 0) return QString();
    qsizetype left = at;
    while (left > 0 && !Is_address_stop_left(text[left - 1])) --left;
    qsizetype right = at + 1;
    while (right < text.size() && !Is_address_stop_right(text[right])) ++right;
    return text.mid(left, right - left);
}

bool Run_calendar_item(qint64 item_nr) {
    if (item_nr == 0) return false;
    Recordset_ptr rs;
    if (Query_count("select * from repos where item_nr=" + QString::number(item_nr), rs) == 0) return false;
    const QString content = Text_or_empty(rs->Field("item_content"));
    // No message is wanted here, as a content that is no path may still be a map reference or hold
    // a mail address.
    if (Execute_link(content, false)) return true;
    if (Open_map_reference(content)) return true;
    const QString address = Mail_address_in_text(content);
    if (address.isEmpty()) return false;
    sendmail(address, QString(), QString());
    return true;
}

// Tells whether an item can be run without running it. References are looked up; links, web
// addresses and numbers to dial are judged by their beginning alone.
bool Item_is_runnable(const QString& title, const QString& content) {
    if (title.startsWith('>')) return Link_target_exists(title);
    if (content.startsWith('>')) return Link_target_exists(First_line_of_link(content));
    return Starts(content, "LINK=") || Is_url(content) || Starts(content, "DIAL=");
}

bool Find_window_by_title(const QString& title, unsigned long& hwnd) {
    hwnd = 0;
    if (title.isEmpty()) return false;
    Window_system& windows = Current_window_system();
    if (!windows.available(nullptr)) return false;
    for (const Desktop_window& w : windows.top_level_windows()) {
        // Only the first 254 characters of a window's title are compared, so a longer title to
        // look for matches nothing. Of several matches the first in the system's list is taken.
        if (w.title.left(254).startsWith(title, Qt::CaseInsensitive)) {
            hwnd = w.id;
            return true;
        }
    }
    return false;
}

bool Activate_window_by_title(const QString& title, QString* why) {
    Window_system& windows = Current_window_system();
    // Asked here as well as in the search, because the search returns a plain false for both
    // causes and why should name the right one.
    if (!windows.available(why)) return false;
    unsigned long id = 0;
    if (!Find_window_by_title(title, id)) {
        if (why) *why = "No window found whose title begins with \"" + title + "\".";
        return false;
    }
    if (!windows.activate(id)) {
        if (why) *why = "The window \"" + title + "\" could not be brought forward.";
        return false;
    }
    return true;
}

bool Create_link_target(const QString& path, QString* why) {
    if (Path_exist(path)) return true;
    QFile file(path);
    // NewOnly makes the opening fail when the file exists, so one that appeared after the check
    // above is not overwritten; the next line counts it as success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Text)) {
        if (file.exists()) return true;
        if (why) *why = file.errorString();
        return false;
    }
    file.write(("Title of document " + path + "\n").toUtf8());
    file.close();
    return true;
}

bool Path_is_storable(const QString& path) {
    // Qt puts this character where bytes could not be decoded, so the stored text would no longer
    // lead back to the file.
    if (!path.contains(QChar::ReplacementCharacter)) return true;
    Msg_box("The name \"" + path + "\" is not valid UTF-8 and cannot be linked. Rename the file first.", Mb::ok_only);
    return false;
}

QString Choose_link_file(const QString& initial_dir) {
    File_dialog_request request;
    request.kind = File_dialog_kind::open_or_new;
    request.title = "Select a file";
    request.initial_dir = initial_dir.isEmpty() ? Get_gen_param("last_link_path") : initial_dir;
    const QString path = Show_file_dialog(request).value_or(QString());
    // Checked before the file is created, so that none is made under a name that can't be stored.
    if (path.isEmpty() || !Path_is_storable(path)) return {};
    QString why;
    if (!Create_link_target(path, &why)) {
        Show_error(Err::path_not_found, "The file \"" + path + "\" could not be created: " + why);
        return {};
    }
    return path;
}
