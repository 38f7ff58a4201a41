#pragma once

// File work of the engine: headers, locks, durable writes and replacing files without a moment in which neither the
// old nor the new file is complete.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>

namespace dbi {

// The first bytes of an unencrypted database.
bool Has_plain_header(const QString& path);
// 0 when the first bytes of the regular file at path can be read, else the reason (an errno value).
int Head_read_error(const QString& path);
// An unencrypted database kept with a write-ahead log, whose reading would create files beside it.
bool In_wal_mode(const QString& path);
// An encrypted database file: no plain header, a whole number of pages.
bool Looks_encrypted(const QString& path);
// True when the file cannot or must not be written (no write permission bit counts even for the superuser).
bool File_is_read_only(const QString& path);
bool Folder_is_writable(const QString& path);

// Takes a lock that other connections of this program respect; -1 when it is held elsewhere in a conflicting way.
int Lock_file(const QString& path, bool exclusive);
void Unlock_file(int fd);
// Turns an exclusive lock taken by Lock_file into a shared one; false (with errno set) when another took the file
// in the moment between.
bool Share_lock(int fd);

// The file a path names after following symbolic links (also when the last target is missing); files are rewritten
// there, so that a link stays a link.
QString Real_path(const QString& path);
// The number of names (hard links) of a file; 0 when it cannot be read.
int Link_count(const QString& path);
// Gives to the owner, group and permission bits of from. When the group cannot be given, the bits that would open
// the file to another group or to everyone are cleared instead.
void Copy_owner_and_mode(const QString& from, const QString& to);
// Creates the missing folders of a path with access for the owner only.
bool Make_private_folders(const QString& path);

// A new, empty, uniquely named file in the folder of near_path, readable by the owner only. Its name is near_path
// followed by Temp_marker() and six letters or digits, and it is noted (Note_temp_file), which is how a later start
// recognises what a crash left behind.
QString Make_temp_file(const QString& near_path);
// Called with each temporary file's path as it takes its name (tests).
void Set_temp_file_named_hook(std::function<void(const QString& path)> hook);
QString Temp_marker();
// Whether entry is named as a temporary file that the program makes beside the database file called name.
bool Is_temp_name_of(const QString& entry, const QString& name);
// Whether entry is named as any temporary file of the program is: some name followed by one of those suffixes.
bool Is_temp_name(const QString& entry);
// Temporary files that a crash may have left (see Make_temp_file): named as such, noted by a run that ended, and
// still the very file noted (with the engine's journal beside one). Those beside the database at real_path come
// first, then those that lie anywhere else (beside another database, or beside a copy's target).
QStringList Leftover_files(const QString& real_path);
// Whether path is a temporary file that a run that ended made and noted, and still the very file noted.
bool Is_noted_leftover(const QString& path);
// Overwrites the first size bytes of the open file with zeros and syncs them: what it held is not left on the disk.
void Zero_contents(int fd, qint64 size);
// Removes a file that is no longer needed; one that is not encrypted is overwritten first, unless another name
// still leads to its contents. False (with errno set) when it could not be removed.
bool Remove_leftover(const QString& path);
// errno values that mean there is no room to write.
bool Is_no_space(int error);
// False (with errno set) when the data could not be made durable.
bool Sync_file(const QString& path);
void Sync_folder_of(const QString& path);
// Gives from the name to, which must not exist; false (with errno set) otherwise.
bool Rename_no_replace(const QString& from, const QString& to);
// As Rename_no_replace, for a temporary file that stays one under its new name: it is noted under to before it
// takes that name, so that a kill at any moment leaves nothing a later start does not remove.
bool Rename_no_replace_noted(const QString& from, const QString& to);
// Replaces to with from in one step.
bool Rename_replace(const QString& from, const QString& to);
// Replaces to with from in one step, then overwrites what to held with zeros when no other name leads to it and it
// was not encrypted. False (with errno set) when to could not be replaced.
bool Rename_replace_wiping(const QString& from, const QString& to);

// Reads the file from start to end in pieces through the engine's own file layer, which keeps the locks that the
// process's connections hold on it when it is closed again (closing any other descriptor of the file would drop
// them). piece gets each piece and the file's size; false from it stops the reading. Raises App_error 3043 when the
// file cannot be read.
void Read_file_through_engine(const QString& path, qint64 piece_size,
                              const std::function<bool(QByteArrayView piece, qint64 file_size)>& piece);

}  // namespace dbi
