#include "viewer/file_association.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/file_copy.h"
#include "core/picture_types.h"
#include "platform/dialogs.h"

namespace {
QString Env_or(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}
QString Config_home() {
    return Env_or("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
}
QString Data_home() {
    return Env_or("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
}
QStringList Dirs(const char* name, const QString& fallback) {
    QStringList out;
    for (const QString& d : Env_or(name, fallback).split(':', Qt::SkipEmptyParts)) out.append(d);
    return out;
}

QString Read_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

bool Is_group_line(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith('[') && t.endsWith(']');
}

// The value of key in group of a key file's text, or nullptr-like "" when absent; found says whether it was there.
QString Key_value(const QString& text, const QString& group, const QString& key, bool* found = nullptr) {
    bool in_group = false;
    for (const QString& raw : text.split('\n')) {
        const QString line = raw.trimmed();
        if (Is_group_line(line)) {
            in_group = line == "[" + group + "]";
            continue;
        }
        if (!in_group) continue;
        const int eq = static_cast<int>(line.indexOf('='));
        if (eq > 0 && line.left(eq).trimmed() == key) {
            if (found) *found = true;
            return line.mid(eq + 1).trimmed();
        }
    }
    if (found) *found = false;
    return {};
}

// The text with key=value in group: the key's line replaced, or added at the group's end (the group added when
// missing).
QString With_key(const QString& text, const QString& group, const QString& key, const QString& value) {
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    int group_at = -1, end_at = -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (Is_group_line(line)) {
            if (group_at >= 0 && end_at < 0) end_at = i;
            if (line == "[" + group + "]") group_at = i, end_at = -1;
            continue;
        }
        if (group_at < 0 || end_at >= 0) continue;
        const int eq = static_cast<int>(line.indexOf('='));
        if (eq > 0 && line.left(eq).trimmed() == key) {
            lines[i] = key + "=" + value;
            return lines.join('\n') + '\n';
        }
    }
    if (group_at < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines.append(QString());
        lines.append("[" + group + "]");
        lines.append(key + "=" + value);
    } else {
        int at = end_at < 0 ? static_cast<int>(lines.size()) : end_at;
        while (at > group_at + 1 && lines[at - 1].trimmed().isEmpty()) --at;
        lines.insert(at, key + "=" + value);
    }
    return lines.join('\n') + '\n';
}

QStringList Id_list(const QString& value) {
    return value.split(';', Qt::SkipEmptyParts);
}

QString Desktop_file_of(const QString& id) {
    QStringList dirs{Data_home()};
    dirs += Dirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    for (const QString& d : dirs) {
        const QString path = d + "/applications/" + id;
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

// An argument of "Exec" as the desktop entry rules want it: as it is when it holds no reserved character (which is
// also the only form tools that take the first word, such as xdg-mime, can follow), otherwise in double quotes
// with ", `, $ and \ escaped. A percent sign is doubled (a field code otherwise); then the key file's own escapes.
QString Exec_argument(const QString& arg) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    const bool quote =
        arg.isEmpty() || std::any_of(arg.begin(), arg.end(), [](QChar c) { return reserved.contains(c); });
    QString out;
    for (const QChar c : arg) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
        if (c == '%') out += '%';
    }
    if (quote) out = "\"" + out + "\"";
    QString escaped;
    for (const QChar c : out) {
        if (c == '\\')
            escaped += QStringLiteral("\\\\");
        else if (c == '\n')
            escaped += QStringLiteral("\\n");
        else if (c == '\t')
            escaped += QStringLiteral("\\t");
        else if (c == '\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

// The user's desktops, in XDG_CURRENT_DESKTOP's order, lower case, as their mimeapps lists are named.
QStringList Current_desktops() {
    QStringList out;
    for (const QString& d : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(':', Qt::SkipEmptyParts))
        out.append(d.toLower());
    return out;
}

// The mimeapps lists in the order they take effect: in each folder the desktop-specific lists, then the common one.
QStringList Mimeapps_lists() {
    QStringList folders{Config_home()};
    folders += Dirs("XDG_CONFIG_DIRS", "/etc/xdg");
    folders.append(Data_home() + "/applications");
    for (const QString& d : Dirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) folders.append(d + "/applications");
    QStringList lists;
    for (const QString& folder : folders) {
        for (const QString& desktop : Current_desktops()) lists.append(folder + "/" + desktop + "-mimeapps.list");
        lists.append(folder + "/mimeapps.list");
    }
    return lists;
}

QString Write_default(const QString& list, const QString& mime, const QStringList& keep_listed) {
    QString why;
    if (const int err = Replace_file_contents(
            list, Mimeapps_with_default(Read_text(list), mime, kViewer_desktop_id, keep_listed).toUtf8(), &why,
            Written_file::own_settings))
        return "Error " + QString::number(err) + " - " + why;
    return {};
}

// The programs that open the type now, as the desktop finds them: the defaults of the first list that names one
// that is installed (this program's own entry aside).
QStringList Effective_defaults(const QString& mime) {
    for (const QString& list : Mimeapps_lists()) {
        QStringList ids = Mimeapps_defaults(Read_text(list), mime);
        ids.removeAll(QString::fromLatin1(kViewer_desktop_id));
        ids.erase(
            std::remove_if(ids.begin(), ids.end(), [](const QString& id) { return Desktop_file_of(id).isEmpty(); }),
            ids.end());
        if (!ids.isEmpty()) return ids;
    }
    return {};
}
}  // namespace

QStringList Mimeapps_defaults(const QString& text, const QString& mime) {
    return Id_list(Key_value(text, "Default Applications", mime));
}

QString Mimeapps_with_default(const QString& text, const QString& mime, const QString& id,
                              const QStringList& keep_listed) {
    // The programs that were the default stay listed after this one, so that the desktop still offers them.
    QStringList added = Id_list(Key_value(text, "Added Associations", mime));
    for (const QString& other : Mimeapps_defaults(text, mime) + keep_listed)
        if (!added.contains(other)) added.append(other);
    added.removeAll(id);
    added.prepend(id);
    const QString out = With_key(text, "Default Applications", mime, id + ";");
    return With_key(out, "Added Associations", mime, added.join(';') + ";");
}

QString Desktop_entry_program(const QString& text) {
    QString exec = Key_value(text, "Desktop Entry", "Exec");
    // The key file's own escapes first, then the quoting of the command line.
    QString value;
    for (int i = 0; i < exec.size(); ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) {
            const QChar n = exec[++i];
            value += n == 's'   ? QChar(' ')
                     : n == 'n' ? QChar('\n')
                     : n == 't' ? QChar('\t')
                     : n == 'r' ? QChar('\r')
                                : n;
        } else {
            value += exec[i];
        }
    }
    value = value.trimmed();
    if (value.isEmpty()) return {};
    QString program;
    if (!value.startsWith('"')) {
        program = value.section(' ', 0, 0);
    } else {
        bool closed = false;
        for (int i = 1; i < value.size() && !closed; ++i) {
            if (value[i] == '\\' && i + 1 < value.size()) {
                program += value[++i];
            } else if (value[i] == '"') {
                closed = true;
            } else {
                program += value[i];
            }
        }
        if (!closed) return {};
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

QString Viewer_desktop_entry(const QString& executable, const QStringList& mime_types) {
    QStringList declared;
    for (const QString& mime : Picture_mime_types())
        if (mime_types.contains(mime)) declared.append(mime);
    return "[Desktop Entry]\nType=Application\nName=Orvane image viewer\nExec=" + Exec_argument(executable) +
           " %f\nMimeType=" + declared.join(';') + ";\nTerminal=false\nNoDisplay=true\n";
}

QString Find_associated_program(const QString& extension) {
    const QString mime = Picture_mime_type(extension);
    if (mime.isEmpty()) return {};
    for (const QString& list : Mimeapps_lists()) {
        for (const QString& id : Mimeapps_defaults(Read_text(list), mime)) {
            const QString desktop = Desktop_file_of(id);
            if (!desktop.isEmpty()) return Desktop_entry_program(Read_text(desktop));
        }
    }
    return {};
}

bool Is_associated(const QString& extension, const QString& executable) {
    // Paths differ by letter case on Linux: compared exactly.
    return Find_associated_program(extension) == executable;
}

bool All_picture_types_associated(const QString& executable) {
    for (const Picture_type& t : kPicture_types)
        if (!Is_associated(t.extension, executable)) return false;
    return true;
}

QString Write_file_association(const QString& extension, const QString& executable) {
    const QString mime = Picture_mime_type(extension);
    if (mime.isEmpty()) return "Not a picture type: " + extension;
    QString why;
    const QString apps = Data_home() + "/applications";
    if (!QDir().mkpath(apps)) return "The folder " + apps + " cannot be created.";
    // The entry declares the types answered Yes so far and this one: the desktop offers the program for no other.
    const QString entry = apps + "/" + kViewer_desktop_id;
    QStringList declared = Id_list(Key_value(Read_text(entry), "Desktop Entry", "MimeType"));
    declared.append(mime);
    const QStringList was_default = Effective_defaults(mime);
    if (const int err = Replace_file_contents(entry, Viewer_desktop_entry(executable, declared).toUtf8(), &why,
                                              Written_file::own_settings))
        return "Error " + QString::number(err) + " - " + why;
    const QString config = Config_home();
    if (!QDir().mkpath(config)) return "The folder " + config + " cannot be created.";
    // The user's desktop-specific lists come before the common one: one that names a default for the type gets
    // this program too, or it would stay in force.
    for (const QString& desktop : Current_desktops()) {
        const QString list = config + "/" + desktop + "-mimeapps.list";
        if (Mimeapps_defaults(Read_text(list), mime).isEmpty()) continue;
        if (const QString failure = Write_default(list, mime, was_default); !failure.isEmpty()) return failure;
    }
    return Write_default(config + "/mimeapps.list", mime, was_default);
}

QString Viewer_executable() {
    return QCoreApplication::applicationFilePath();
}

void Offer_file_association(const QString& extension) {
    const QString executable = Viewer_executable();
    if (Is_associated(extension, executable)) return;
    if (Msg_box("This program is not the default program to open '" + extension +
                    "' files. Do you want to associate it with '" + extension + "' files?",
                Mb::yes_no | Mb::question) != Mb::yes)
        return;
    if (const QString failure = Write_file_association(extension, executable); !failure.isEmpty())
        Msg_box(failure, Mb::ok_only | Mb::exclamation);
}
