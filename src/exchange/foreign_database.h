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
// gets it, as the open database does at start-up.
std::unique_ptr<Database> Open_foreign_database(const QString& path, const QString& local_db_path,
                                                const QString& local_password);
