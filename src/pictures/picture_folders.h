#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Finding the pictures of a folder or a folder tree. Names are kept as the file system gives them; folder links are
// never followed, so a link back to a parent folder cannot make a walk endless.

struct Picture_listing {
    QStringList paths;           // full paths, in the order found
    int unlisted_names = 0;      // pictures left out because their names are not UTF-8 or hold a line break
    bool stopped = false;        // the caller asked to stop; paths holds what was found until then
    bool limit_reached = false;  // more pictures followed the last one taken
};

// Asked now and then while a walk runs (at most every few hundredths of a second): it lets the user interface
// run and answers whether to go on.
using Walk_poll = std::function<bool()>;

// Every picture (".jpg", ".gif", ".bmp" in any letter case) in root and the folders below it whose full path
// contains filter without regard to case (all of them when filter is blank), breadth first: the pictures of one
// level before those of the next, each folder's in the order the file system lists them. Hidden folders (names
// beginning with ".") are not entered. At most limit pictures are taken when limit is not negative.
Picture_listing Scan_picture_tree(const QString& root, const QString& filter, const Walk_poll& poll = {},
                                  int limit = -1);
// The pictures directly in folder, in the order the file system lists them.
Picture_listing List_folder_pictures(const QString& folder, const Walk_poll& poll = {}, int limit = -1);
// The folder holds at least one folder (not a link to one) whose name does not begin with ".".
bool Folder_has_subfolders(const QString& folder);

// Last-modified times of files as local date-times; an invalid date-time for a file that cannot be read.
QList<QDateTime> File_datetimes(const QStringList& paths);

// Names in natural order: digit runs by their value, the rest without regard to letter case ("A_2" before
// "A_10"). The one order of a folder's pictures: the sheet, the shows, the search and the sequence renaming.
bool Natural_less(const QString& a, const QString& b);

// Sorts paths, and their date-times along with them, by date-time or by path in natural order, ascending or
// descending; equal keys keep their order.
void Sort_pictures(QStringList& paths, QList<QDateTime>& datetimes, bool by_datetime, bool descending);
