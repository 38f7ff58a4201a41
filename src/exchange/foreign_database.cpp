/*
 * Opens the second database of a synchronisation and hands it over only when it is fit for use.
 * Open_foreign_database refuses the local file itself, tries passwords, has the triggers checked
 * by Foreign_schema_problem and adds a missing date_ref field last. The caller gets either an open
 * database it owns or null, the user having been told why or having cancelled.
 */
#include "exchange/foreign_database.h"

#include <algorithm>

#include "core/common.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "shell/database_commands.h"

namespace {

// The program's own databases made before date_ref was added lack it.
void Add_date_ref(Database& db) {
    // The name is compared without regard to case, as SQLite treats column names; adding a field
    // that exists under another spelling would fail.
    const std::vector<Db_field> fields = db.TableDef("repos").Fields();
    const bool has = std::any_of(fields.begin(), fields.end(), [](const Db_field& f) {
        return f.name.compare(QLatin1String("date_ref"), Qt::CaseInsensitive) == 0;
    });
    if (!has) db.TableDef("repos").AppendField("date_ref", Db_type::date_time);
}

}  // namespace

// Returns an empty text if all triggers are the program's own, else a clause for the caller's
// message. The whole text is compared, so a trigger with a known name but another body is refused
// too.
QString Foreign_schema_problem(Database& db) {
    // The program's own triggers as the engine keeps their text: without "IF NOT EXISTS".
    QStringList own;
    for (QString statement : Db_engine::OrganiserIndexes()) {
        if (!statement.startsWith(QLatin1String("CREATE TRIGGER"), Qt::CaseInsensitive)) continue;
        own << statement.replace(QLatin1String("CREATE TRIGGER IF NOT EXISTS "), QLatin1String("CREATE TRIGGER "));
    }
    QString problem;
    db.ReadRows("select type, name, sql from sqlite_master", {}, [&](const Row_view& r) {
        // The rows keep coming after a find, so this keeps the first one as the reported problem.
        if (!problem.isEmpty()) return;
        const QString type = r.Text(0), name = r.Text(1), sql = r.Text(2);
        if (type == QLatin1String("trigger") && !own.contains(sql)) {
            problem = QStringLiteral(
                          "it holds the trigger \"%1\", which this program does not make and which would run "
                          "on the items written")
                          .arg(name);
        }
    });
    return problem;
}

std::unique_ptr<Database> Open_foreign_database(const QString& path, const QString& local_db_path,
                                                const QString& local_password) {
    if (Same_file(path, local_db_path)) {
        Msg_box("You have selected the current database, choose another one.");
        return nullptr;
    }
    QString password = local_password;
    // The first try uses the local password and does not count as typed. With a limit of 3, the
    // file would be tried four times at most.
    for (int typed = 0;;) {
        try {
            QString problem;
            std::unique_ptr<Database> db = Db_engine::OpenOrganiserDatabase(path, password, &problem);
            if (db) {
                problem = Foreign_schema_problem(*db);
                if (!problem.isEmpty()) {
                    db.reset();
                    Msg_box("The file " + path + " is not a database of this program as it stands (" + problem +
                                "), so it cannot be synchronised. It was left as it was.",
                            Mb::exclamation);
                    return nullptr;
                }
            }
            if (!db) {
                Msg_box("The file " + path + " is not a database of this program (" + problem +
                            "), so it cannot be synchronised. It was left as it was.",
                        Mb::exclamation);
                return nullptr;
            }
            // Writes to the file, so it has to follow the checks: the refusals above tell the user
            // that the file was left as it was.
            Add_date_ref(*db);
            return db;
        } catch (const App_error& e) {
            // An encrypted file asked without a password says so with its own error.
            const bool wrong_password =
                e.number() == Db_err::not_valid_password ||
                (e.number() == Db_err::invalid_argument && password.isEmpty() && !Db_engine::IsPlainDatabaseFile(path));
            if (!wrong_password) {
                Show_error(e);
                return nullptr;
            }
        }
        // The first failure leads straight to the question, since the user has not typed anything
        // yet.
        if (typed > 0) Msg_box("Invalid password");
        if (typed == kForeign_password_tries) return nullptr;
        const std::optional<QString> answer = Password_box("Password of database?");
        if (!answer) return nullptr;
        password = *answer;
        ++typed;
    }
}
