#pragma once

// Damaged database files: telling one before it is read, remembering which reported damage in this run, and the text
// that reports it.

#include <QString>
#include <functional>

namespace dbi {

// A database file that is damaged before anything reads it: a plain header with some bytes changed, or a first page
// of zeros (what a failed copy leaves). It is neither taken for an encrypted file nor asked for a password.
bool Looks_damaged(const QString& path);
// The files that reported damage in this run (by their real path): no backup is made of one, and the start's routine
// writes leave it alone. Noted by Damage_message.
void Note_damaged_file(const QString& path);
bool Reported_damaged(const QString& path);
void Forget_damaged_files();
// What a report of a damaged file adds about it (where its backups are); set by the program, none by default.
void Set_damage_note(std::function<QString(const QString& path)> note);
// The text of a damage report about path: what, then the note. The file is noted as damaged.
QString Damage_message(const QString& path, const QString& what);
// The engine's quick check of every page of the file, opened read-only; raises App_error 3049 when it finds damage
// (a page that cannot be read or decrypted included).
void Check_database_file(const QString& path, const QString& password);

}  // namespace dbi
