/*
 * Keeps lists of picture paths in numbered files such as trip_01.tnf and finds the way through
 * such a set. Write_thumbnail_set cuts a list into files; Thumbnail_place and Page_thumbnail_file
 * read the number back from the two digits before the extension and look on disk for the
 * neighbours. Nothing remembers a set, so its size is found anew by testing for files from 01 up.
 * Other functions choose the grid for a screen width and put the pictures in order.
 */
#include "viewer/thumbnail_lists.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "pictures/picture_folders.h"
#include "pictures/slide_list_file.h"
#include "platform/app_error.h"

namespace {
std::function<int()> g_screen_width;
}

Thumbnail_grid Thumbnail_grid_for(int screen_width_twips) {
    // The widths are matched exactly: 640 and 800 pixels at 15 twips each. Any other width, 0
    // included, gets the last pair.
    if (screen_width_twips == 9600) return {5, 10};
    if (screen_width_twips == 12000) return {6, 18};
    return {7, 28};
}

int Sheet_screen_width_twips() {
    if (g_screen_width) return g_screen_width();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() * 15 : 0;
}

// An empty function brings back the width of the primary screen.
void Set_screen_width_source(std::function<int()> source) {
    g_screen_width = std::move(source);
}

QStringList Read_thumbnail_list(const QByteArray& bytes) {
    QStringList lines = List_file_lines(bytes);
    if (lines.size() > kMax_thumbnails) lines.resize(kMax_thumbnails);
    return lines;
}

QByteArray Thumbnail_list_bytes(const QStringList& paths) {
    QByteArray out;
    for (const QString& path : paths) out += path.toUtf8() + "\r\n";
    return out;
}

QString Thumbnail_file_path(const QString& folder, const QString& prefix, int number) {
    const QString base = folder.endsWith('/') ? folder : folder + '/';
    return base + prefix + QString::number(number).rightJustified(2, '0') + ".tnf";
}

Thumbnail_set_place Thumbnail_place(const QString& path) {
    Thumbnail_set_place place;
    if (!path.endsWith(".tnf", Qt::CaseInsensitive) || path.size() < 6) return place;
    const QString digits = path.mid(path.size() - 6, 2);
    if (!digits[0].isDigit() || !digits[1].isDigit()) return place;
    place.numbered = true;
    place.number = digits.toInt();
    place.base = path.left(path.size() - 6);
    // Counts up from 01 and stops at the first gap: with 01, 02 and 04 on disk the size is 2.
    for (int n = 1; n <= 1000 && QFileInfo::exists(place.base + QString::number(n).rightJustified(2, '0') + ".tnf");
         ++n)
        place.size = n;
    return place;
}

QString Thumbnail_place_text(const Thumbnail_set_place& place) {
    if (!place.numbered) return {};
    return "(" + QString::number(place.number) + " of " + QString::number(place.size) + ")";
}

Thumbnail_page Page_thumbnail_file(const QString& path, bool next) {
    if (!path.endsWith(".tnf", Qt::CaseInsensitive)) return {{}, "Next file cannot determined"};
    const QString digits = path.size() >= 6 ? path.mid(path.size() - 6, 2) : QString();
    if (digits.size() != 2 || !digits[0].isDigit() || !digits[1].isDigit()) return {{}, "File cannot be determined"};
    const QString base = path.left(path.size() - 6);
    auto file = [&](int n) { return base + QString::number(n).rightJustified(2, '0') + ".tnf"; };
    int k = digits.toInt() + (next ? 1 : -1);
    // Going back from 01 wraps to the end of the unbroken run: with 01 to 03 on disk, n stops at 4
    // and k becomes 3. With no file at all k is 0, and the call ends in "File not found".
    if (k <= 0) {
        int n = 1;
        while (n <= 99 && QFileInfo::exists(file(n))) ++n;
        if (n > 99) return {{}, "No more previous files"};
        k = n - 1;
    }
    if (k >= 1 && QFileInfo::exists(file(k))) return {file(k), {}};
    if (k == 2) return {{}, "No more thumbnail files available"};
    // A missing number other than 2 leads back to 01, so paging on from the last file starts again
    // at the first.
    if (QFileInfo::exists(file(1))) return {file(1), {}};
    return {{}, "File not found"};
}

QStringList Write_thumbnail_set(const QString& folder, const QString& prefix, const QStringList& paths, int per_file) {
    QStringList written;
    if (paths.isEmpty() || per_file <= 0) return written;
    // The older set goes first; the prefix is taken literally, never as a pattern.
    QDir dir(folder);
    // Old files with higher numbers would otherwise be counted into a shorter new set.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        // The length test keeps prefix and extension from overlapping: with the prefix "a.tnf",
        // the file a.tnf has 5 characters where 9 are needed, and stays.
        if (name.startsWith(prefix) && name.endsWith(".tnf", Qt::CaseInsensitive) && name.size() >= prefix.size() + 4)
            QFile::remove(dir.filePath(name));
    }
    // 60 paths at 28 a file give 28 in 01, 28 in 02 and the last 4 in 03.
    for (qsizetype first = 0, number = 1; first < paths.size(); first += per_file, ++number) {
        const QString file = Thumbnail_file_path(folder, prefix, static_cast<int>(number));
        Write_list_file(file, Thumbnail_list_bytes(paths.mid(first, per_file)));
        written.append(file);
    }
    return written;
}

void Order_thumbnail_pictures(QStringList& paths, bool random, bool by_datetime, bool descending,
                              const std::function<int(int)>& draw) {
    const int n = static_cast<int>(paths.size());
    if (random) {
        // draw(n) must return an index from 0 to n - 1; with fewer than two pictures it is not
        // called.
        for (int i = 0; i < n - 1; ++i) paths.swapItemsAt(i, draw(n));
        return;
    }
    QList<QDateTime> times = by_datetime ? File_datetimes(paths) : QList<QDateTime>(paths.size());
    Sort_pictures(paths, times, by_datetime, descending);
}
