#pragma once

#include <QString>
#include <memory>

class Database;

// The tries at the foreign database's password that the user types after the open database's one failed.
constexpr int kForeign_password_tries = 3;

// Opens the foreign database of a synchronisation for exclusive use, for reading and writing: first with the
// password of the open database (local_password), then with a password the user types (characters hidden; Cancel
// ends the tries). A file that is the open database itself, that is no database of the organiser, or that cannot be
// opened is refused with a message and left as it was; nullptr then. An older database without the column date_ref
// gets it, as the open database does at start-up. A file whose own triggers would run on the synchronisation's
// writes (any trigger but the program's own, Foreign_schema_problem) is refused before anything is written.
std::unique_ptr<Database> Open_foreign_database(const QString& path, const QString& local_db_path,
                                                const QString& local_password);

// Why the synchronisation does not write into this database, or the empty text: it holds a trigger other than the
// program's own, which would run on every row written (deleting or changing rows unseen). Views and indexes change
// nothing that is written, and are let be.
QString Foreign_schema_problem(Database& db);
