#pragma once

#include <QString>
#include <optional>

// The open database's file, watched for being deleted or moved while the organiser has it open. The engine keeps
// working on the file it opened wherever it went, so nothing fails at once: without a watch the work of a deleted
// database would vanish at quit without a word.

enum class Db_file_state {
    in_place,  // the path still leads to the file the open database holds
    moved,     // the file the open database holds lives on under another name (new_path)
    deleted,   // the file that was opened has no name any more; only this program still holds it
};

struct Db_file_status {
    Db_file_state state = Db_file_state::in_place;
    QString new_path;
};

// Starts watching path, where the file GLB_database holds should be found (after every opening); a timer checks it
// every few seconds. The watch follows GLB_database: a file the engine replaced itself (a change of password) is
// still in place.
void Watch_database_file(const QString& path);
void Stop_watching_database_file();

// What became of the watched file; in_place when nothing is watched or no database is open.
Db_file_status Database_file_status();

// Says once per opening that the file was deleted or moved; true when it is not in place.
bool Check_database_file();

// Before the open database closes (quit, change of database), when its file was deleted or moved: one question,
// and what the answer asks for, done while the windows are still open so that they can save what they hold. A
// deleted database is written back under its old name (or a free name beside it) and opened again there; a moved
// one is opened again at its new place, which the next start then takes.
struct Db_close_plan {
    Db_file_state state = Db_file_state::in_place;
    QString target;  // deleted: where it is written back; moved: its new place
    bool act = false;
};
// nullopt when the user chose to stay (offered only with can_stay).
std::optional<Db_close_plan> Ask_about_database_file(bool can_stay);
// False, after saying why, when it could not be done; the database is then as it was.
bool Carry_out_database_file_plan(const Db_close_plan& plan);

// Writes the open database, whose file was deleted, to a new file at target (which must not exist).
void Write_back_deleted_database(const QString& target);
// The name a deleted database is written back to: its old name, or a free name beside it when another file has
// taken that name meanwhile.
QString Write_back_target(const QString& old_path);
