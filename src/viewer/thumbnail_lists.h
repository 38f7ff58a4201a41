#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Thumbnail list files (".tnf"): one picture path a line, CR LF after each, written as UTF-8 (a line that is not
// UTF-8 reads as Windows-1252). One sheet shows one file; a long list is split into a numbered set
// prefix01.tnf, prefix02.tnf, ... of exactly as many pictures as a sheet holds on this screen.

constexpr int kMax_thumbnails = 1000;

struct Thumbnail_grid {
    int columns = 7;
    int per_file = 28;
};
// The grid for a screen width in twips (15 a pixel): 9600 exactly gives 5 columns of 2 rows, 12000 exactly 6 of 3,
// any other width 7 of 4.
Thumbnail_grid Thumbnail_grid_for(int screen_width_twips);
// The primary screen's width in twips; tests put their own source in.
int Sheet_screen_width_twips();
void Set_screen_width_source(std::function<int()> source);

// The entries of a list file, empty lines included, at most kMax_thumbnails.
QStringList Read_thumbnail_list(const QByteArray& bytes);
QByteArray Thumbnail_list_bytes(const QStringList& paths);

// folder/prefix and the number with at least two digits, then ".tnf".
QString Thumbnail_file_path(const QString& folder, const QString& prefix, int number);

// Where a list file stands in its set: its number (the two characters before ".tnf"), the set's base (the path
// without those and ".tnf") and the size of the set (the files 01, 02, ... that exist, at most 1000 looked at).
struct Thumbnail_set_place {
    bool numbered = false;
    int number = 0;
    int size = 0;
    QString base;
};
Thumbnail_set_place Thumbnail_place(const QString& path);
// "(2 of 5)", or "" for a file outside a set.
QString Thumbnail_place_text(const Thumbnail_set_place& place);

// The file paging leads to from path, or the message that says why it leads nowhere.
struct Thumbnail_page {
    QString path;
    QString message;
};
Thumbnail_page Page_thumbnail_file(const QString& path, bool next);

// Writes paths as the set of that prefix in folder, per_file a file, after deleting the files of an older set of
// the same prefix (other sets stay). Returns the files written in order; raises App_error when one cannot be
// written (what was written stays).
QStringList Write_thumbnail_set(const QString& folder, const QString& prefix, const QStringList& paths, int per_file);

// Orders pictures for a list: shuffled with draw(n) giving 0 .. n-1, or sorted by path without regard to case or by
// last-modified time, ascending or descending, equal keys in listing order.
void Order_thumbnail_pictures(QStringList& paths, bool random, bool by_datetime, bool descending,
                              const std::function<int(int)>& draw);
