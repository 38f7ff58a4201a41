#pragma once

#include <QString>
#include <QStringList>

// What the opening sequence (opening.cpp) and the backups (database_backups.cpp) share.
namespace opening_files {
// Removes path when it is there; throws when it stays.
void Remove_file(const QString& path);
// Renames from to to, replacing to; throws when it cannot.
void Rename_file(const QString& from, const QString& to);
// The backup of a start, and the removal of what a crash left: behind the windows, once the window answers.
void Start_backup_once_answering(const QString& db_path, const QString& password, const QStringList& leftovers);
}  // namespace opening_files
