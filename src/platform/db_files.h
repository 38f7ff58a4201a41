#pragma once

// File work of the engine: headers, locks, durable writes and replacing files without a moment in which neither the
// old nor the new file is complete.

#include <QByteArray>
#include <QString>

namespace dbi {

// The first bytes of an unencrypted database.
bool Has_plain_header(const QString& path);
// An encrypted database file: no plain header, a whole number of pages.
bool Looks_encrypted(const QString& path);
// True when the file cannot or must not be written (no write permission bit counts even for the superuser).
bool File_is_read_only(const QString& path);
bool Folder_is_writable(const QString& path);

// Takes a lock that other connections of this program respect; -1 when it is held elsewhere in a conflicting way.
int Lock_file(const QString& path, bool exclusive);
void Unlock_file(int fd);

// A new, empty, uniquely named file in the folder of near_path.
QString Make_temp_file(const QString& near_path);
void Sync_file(const QString& path);
void Sync_folder_of(const QString& path);
// Gives from the name to, which must not exist; false (with errno set) otherwise.
bool Rename_no_replace(const QString& from, const QString& to);
// Replaces to with from in one step.
bool Rename_replace(const QString& from, const QString& to);

}  // namespace dbi
