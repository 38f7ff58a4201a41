#include "pictures/slide_list_file.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "core/file_copy.h"
#include "core/picture_types.h"
#include "core/text_decoding.h"
#include "core/utils.h"
#include "pictures/slide_table.h"
#include "platform/app_error.h"

QStringList Text_lines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

QStringList List_file_lines(const QByteArray& bytes) {
    QStringList lines;
    auto add = [&](QByteArrayView line) { lines.append(Utf8_or_windows_1252(line)); };
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') continue;
        add(QByteArrayView(bytes).sliced(start, i - start));
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) add(QByteArrayView(bytes).sliced(start));
    return lines;
}

bool Is_slide_list_marker(const QString& line) {
    return line.compare(kSlide_list_marker, Qt::CaseInsensitive) == 0;
}

Slide_list_entry Parse_slide_list_line(const QString& line, const QString& list_path) {
    Slide_list_entry entry;
    entry.path = line;
    if (line.size() >= 2 && line[line.size() - 2] == u'|') {
        entry.seen = line.back() == u'1';
        entry.path.chop(2);
    }
    // Relative to the list's own folder, never to the folder the program happens to run in.
    const QDir folder = QFileInfo(list_path).absoluteDir();
    if (entry.path.startsWith(QLatin1String("*\\")) || entry.path.startsWith(QLatin1String("*/"))) {
        // Lists made by hand on another system write the rest with "\" too.
        QString rest = entry.path.mid(2);
        rest.replace(u'\\', u'/');
        entry.path = folder.filePath(rest);
    } else if (!entry.path.isEmpty() && QDir::isRelativePath(entry.path)) {
        entry.path = folder.filePath(entry.path);
    }
    return entry;
}

int Slide_list_index(const QString& line) {
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
    qsizetype end = i;
    while (end < line.size() && line[end].isDigit() && line[end].unicode() < 128) ++end;
    if (end == i || end - i > 9) return 0;
    const int value = line.mid(i, end - i).toInt();
    // A slide number is at most what the table holds; anything else names no slide.
    return value <= kMax_slides ? value : 0;
}

Slide_list Parse_slide_list(const QStringList& lines, const QString& list_path,
                            const Missing_picture_question& missing) {
    Slide_list list;
    bool after_marker = false, drop_all = false;
    for (const QString& line : lines) {
        if (after_marker) {
            if (const int index = Slide_list_index(line); index != 0) list.start_index = index;
            continue;
        }
        if (Is_slide_list_marker(line)) {
            after_marker = true;
            continue;
        }
        if (list.pictures.size() >= std::size_t(kMax_slides)) {
            list.beyond.append(line);
            continue;
        }
        Slide_list_entry entry = Parse_slide_list_line(line, list_path);
        if (entry.seen) ++list.seen_count;
        // "*" and "?" are characters of the name here, never patterns; a folder is no picture.
        if (missing && (entry.path.isEmpty() || !QFileInfo(entry.path).isFile())) {
            list.dropped = true;
            if (!drop_all) {
                const Missing_picture answer = missing(entry.path);
                if (answer == Missing_picture::stop) {
                    list.stopped = true;
                    return list;
                }
                drop_all = answer == Missing_picture::drop_all;
            }
            continue;
        }
        list.pictures.push_back(std::move(entry));
    }
    return list;
}

namespace {

// A line that may name a picture file: a full path with a file name, and no folder that is there.
// A full path whose name is a picture's (relative lines come here resolved against the list's folder).
bool Names_a_picture(const QString& path) {
    if (!path.startsWith(u'/') || path.endsWith(u'/')) return false;
    for (const QChar c : path)
        if (c.unicode() < 0x20) return false;
    return Is_picture_file_name(QFileInfo(path).fileName()) && !QFileInfo(path).isDir();
}

}  // namespace

QString List_file_problem(const QByteArray& bytes, const QString& list_path, List_file_kind kind) {
    const QString what =
        kind == List_file_kind::slides ? QStringLiteral("a slide show list") : QStringLiteral("a thumbnail list");
    const QString refused = "The file '" + list_path + "' is not " + what + ": ";
    const QString unchanged = QStringLiteral(" It was left unchanged.");
    if (bytes.contains('\0')) return refused + "it holds binary data." + unchanged;
    bool any_line = false;
    for (const QString& line : List_file_lines(bytes)) {
        if (kind == List_file_kind::slides && Is_slide_list_marker(line)) break;
        if (line.trimmed().isEmpty()) continue;
        any_line = true;
        const QString path = kind == List_file_kind::slides ? Parse_slide_list_line(line, list_path).path : line;
        if (Names_a_picture(path)) return {};
    }
    // An empty list is a list: its folder is shown instead.
    if (!any_line) return {};
    return refused + "no line of it names a picture file." + unchanged;
}

QByteArray Slide_list_bytes(const QStringList& paths, const QList<bool>* seen, int index) {
    QByteArray out;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        out += paths[i].toUtf8();
        if (seen) out += (i < seen->size() && seen->at(i)) ? "|1" : "|0";
        out += "\r\n";
    }
    if (index >= 0) {
        out += kSlide_list_marker.toUtf8() + "\r\n";
        out += QByteArray::number(index) + "\r\n";
    }
    return out;
}

QByteArray Slide_table_list_bytes() {
    QStringList paths;
    QList<bool> seen;
    // Slides removed during the run are left out, so the slide shown is counted among the ones written; a removed
    // one gives way to the next written.
    int index = 0;
    for (int i = 1; i <= g_slides.count(); ++i) {
        if (g_slides.path(i).isEmpty()) continue;
        paths.append(g_slides.path(i));
        seen.append(g_slides.seen(i));
        if (i < g_slides.current()) index = static_cast<int>(paths.size());
    }
    if (g_slides.current() > 0 && !paths.isEmpty()) index = std::min(index + 1, static_cast<int>(paths.size()));
    return Slide_list_bytes(paths, &seen, index);
}

void Write_list_file(const QString& path, const QByteArray& bytes) {
    // A list that would name no picture is never written: the file keeps what it names.
    bool names_a_picture = false;
    for (const QString& line : List_file_lines(bytes)) {
        if (Is_slide_list_marker(line)) break;
        if (!line.isEmpty()) {
            names_a_picture = true;
            break;
        }
    }
    if (!names_a_picture)
        throw App_error(Copy_err::path_file_access,
                        "The list " + path + " would name no picture, so it was left as it was.");
    QString why;
    if (const int number = Replace_file_contents(path, bytes, &why); number != 0) throw App_error(number, why);
}
