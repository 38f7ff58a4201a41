#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Renaming every file of one folder: a string put in front of each name, taken away from its front, or every
// picture numbered in sequence. Only ordinary files that are not hidden take part, in the order of their names
// (numbers in a name by their value, so IMG_2 comes before IMG_10); a rename never replaces another file, and a
// file that cannot be renamed is passed over while the others are renamed.
enum class Rename_tool { add_string, remove_string, sequence };

// Why the string cannot be part of a file name (it holds "/" or is "." or ".."), "" when it can. The renaming
// tools refuse such a string before they rename anything: it would move the files into another folder.
QString Name_part_problem(const QString& text);
// Whether the file of that name takes part.
bool Name_qualifies(Rename_tool tool, const QString& name, const QString& text);
// The name the file gets; count is the number the sequence gives this file.
QString New_file_name(Rename_tool tool, const QString& name, const QString& text, int count);
// The number the sequence starts after: the highest number of a name "<text><digits>.<extension>" already in the
// list (letter case ignored), 0 when none. A second run over a folder goes on from there.
int Last_sequence_number(const QStringList& names, const QString& text);

// The ordinary files of the folder that are not hidden, in natural order. Names that are not valid in the
// system's encoding cannot be handled by name: they go to unreadable (as well as they can be shown), when given.
QStringList Renamable_files(const QString& folder, QStringList* unreadable = nullptr);

struct Rename_outcome {
    int count = 0;                                     // files that received a new name
    QString last_new_name;                             // the latest new name given ("" when none)
    std::vector<std::pair<QString, QString>> renamed;  // each file's name before the run and at its end
    QStringList passed_over;                           // "name: why", one for each file left as it was
    QString refused;                                   // why the string was refused; nothing was renamed
};
// Renames every qualifying file of the folder; the removal takes every leading repetition of the string. A file
// whose new name would be empty, hidden (a leading dot) or only its extension is passed over and keeps its name;
// count is the number of files renamed.
Rename_outcome Rename_files(Rename_tool tool, const QString& folder, const QString& text);
