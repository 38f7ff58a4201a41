#pragma once

#include <QString>
#include <QStringList>

// Renaming every file of one folder: a string put in front of each name, taken away from its front, or every
// picture numbered in sequence. Only ordinary files that are not hidden take part; a rename never replaces another
// file, and the first one that fails stops the tool.
enum class Rename_tool { add_string, remove_string, sequence };

// Whether the file of that name takes part.
bool Name_qualifies(Rename_tool tool, const QString& name, const QString& text);
// The name the file gets; count is the number of this rename in the run, from 1.
QString New_file_name(Rename_tool tool, const QString& name, const QString& text, int count);

// The ordinary files of the folder that are not hidden, in the order the file system lists them.
QStringList Renamable_files(const QString& folder);

struct Rename_outcome {
    int count = 0;          // files that received a new name
    QString last_new_name;  // the latest new name given ("" when none)
    QString error;          // "Error N - description" when a rename failed and the tool stopped
};
// Renames, in listing order, every qualifying file of the folder; a file the removal leaves still qualifying loses
// the string again.
Rename_outcome Rename_files(Rename_tool tool, const QString& folder, const QString& text);
