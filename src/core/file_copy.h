#pragma once

#include <QString>

// Copies one file to another name, for saving the open database under a new name and similar commands. The target
// is replaced in one step once the copy is whole, so a failed copy never destroys an existing target. The open
// database is never copied byte by byte while it may be written: the engine writes a consistent copy of it.

// Error numbers of a failed copy.
namespace Copy_err {
constexpr int bad_file_name = 52;
constexpr int file_not_found = 53;
constexpr int device_io = 57;
constexpr int disk_full = 61;
constexpr int permission_denied = 70;
constexpr int path_file_access = 75;
constexpr int path_not_found = 76;
}  // namespace Copy_err

// Copies source to target, falling back to the system's "cp" (with an argument list, no shell) after a permission
// or path error, and verifying that fall-back. Reports a failure itself ("Unable to copy file ..." or "Error N -
// ..."), and returns whether the copy is there; the program always goes on.
bool Copy_file(const QString& source, const QString& target);
// True when target exists, has the size of source, and the two last-modified times differ by at most 2 seconds.
bool Copy_verified(const QString& source, const QString& target);

// The copy itself without messages: 0 when done, else the error number, with its description in why.
int Copy_file_direct(const QString& source, const QString& target, QString* why);

// Replaces the contents of path by bytes in one step: they go to a new file beside the file the path leads to (a
// symbolic link is followed, so it stays a link), which is synced, takes the old file's owner, group and mode, and
// is renamed over it. A new file gets the mode new files get. 0 when done, else the error number with its
// description in why; the old file is then as it was.
int Replace_file_contents(const QString& path, const QByteArray& bytes, QString* why);
// Gives the file the name to, which must not exist yet (an existing file of that name is never replaced). 0 when
// done, else the error number (58 when to exists) with its description in why.
constexpr int kFile_already_exists = 58;
int Rename_without_replacing(const QString& from, const QString& to, QString* why);
