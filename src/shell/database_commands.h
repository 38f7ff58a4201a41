#pragma once

#include <QString>
#include <functional>
#include <optional>

// The general menu's commands on the open database as a whole: its password, its name and a copy of it.

// Asks for a password with the given caption (the password dialog with Change Database disabled); nullopt for
// Cancel. Tests install their own.
using Password_asker = std::function<std::optional<QString>(const QString& caption)>;
void Set_password_asker(Password_asker asker);  // nullptr: the password dialog

// True when the two paths lead to one file (through links or other spellings); exact, as file names differ by case
// on this system.
bool Same_file(const QString& a, const QString& b);

// Adds, changes or removes the password. Every connection to the file stays usable and goes on with the new
// password; on any failure the file keeps its old password and the user is told. True when it was changed.
bool Change_database_password();

// Asks for a new name in the database's folder and restarts on it; its backups and its lock follow.
void Rename_database();
// Renames the database file at from to to (which must not exist) with its backups, holding the database's lock;
// the lock then belongs to the new name. Raises App_error when the database itself could not be renamed (nothing
// moved then). The backups that could not follow are named in the returned text ("" when all did).
QString Rename_database_files(const QString& from, const QString& to);

// Asks for a file and writes a checked copy of the open database there, with its password.
void Save_database_as();
