#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "platform/db_damage.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/db_internal.h"

// Whether a file is a sound database, and whether it is the organiser's.

using namespace dbi;

namespace {

// Why the database of c is not the organiser's ("" when it is): the four tables with their columns must be there.
QString Organiser_tables_problem(Connection& c) {
    struct Wanted {
        const char* table;
        std::vector<const char*> columns;
    };
    const Wanted wanted[] = {
        {"repos",
         {"item_nr", "collection", "cat", "mark", "item_id", "seq", "item_title", "item_content", "date_expiry",
          "date_remind", "date_notified"}},
        {"gen_params", {"param", "value"}},
        {"map_params", {"colcat", "param", "value"}},
        {"cat_seq", {"collection", "cat", "seq"}},
    };
    for (const Wanted& w : wanted) {
        const auto info = c.Table(QString::fromLatin1(w.table));
        if (!info) return QStringLiteral("it has no table '%1'").arg(QLatin1String(w.table));
        for (const char* column : w.columns) {
            const bool found = std::any_of(info->columns.begin(), info->columns.end(), [&](const Table_column& col) {
                return col.name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0;
            });
            if (!found) {
                return QStringLiteral("its table '%1' has no column '%2'")
                    .arg(QLatin1String(w.table), QLatin1String(column));
            }
        }
    }
    return QString();
}

const QString& Wal_problem() {
    static const QString text = QStringLiteral(
        "it keeps a write-ahead log, which this program does not use (switch it off with "
        "\"PRAGMA journal_mode=DELETE\" in the sqlite3 tool)");
    return text;
}

}  // namespace

bool Db_engine::IsPlainDatabaseFile(const QString& path) {
    return Has_plain_header(path);
}

QString Db_engine::OrganiserFileProblem(const QString& path, const QString& password) {
    const bool plain = Check_file(path, true, password);
    // Reading a file kept with a write-ahead log would create the log beside it.
    if (plain && In_wal_mode(path)) return Wal_problem();
    Connection c;
    c.path = path;
    Open_handle(c, path, true, false, plain ? QString() : password);
    Verify_handle(c);
    return Organiser_tables_problem(c);
}

std::unique_ptr<Database> Db_engine::OpenOrganiserDatabase(const QString& path, const QString& password,
                                                           QString* problem) {
    const bool plain = Check_file(path, true, password);
    if (plain && In_wal_mode(path)) {
        *problem = Wal_problem();
        return nullptr;
    }
    // A journal beside the file would be played back by a connection that may write, and a file that cannot be
    // written is refused for that before its tables are seen: such files are looked at read-only first.
    const QString journal = path + "-journal";
    const bool writable = !File_is_read_only(path) && Folder_is_writable(path);
    bool replaying = false;
    if (QFileInfo::exists(journal) || !writable) {
        try {
            *problem = OrganiserFileProblem(path, password);
            if (!problem->isEmpty()) return nullptr;
        } catch (const App_error& e) {
            // A journal left by a program that stopped while it wrote (a crash, a kill, a power cut): a read-only
            // connection cannot play it back, the connection below does, which gives the file what it held before
            // that write. Without the journal the file would be damaged.
            if (e.number() != Db_err::read_only || !QFileInfo::exists(journal)) throw;
            replaying = true;
            if (!writable) {
                Throw(Db_err::read_only,
                      QStringLiteral("The database '%1' was being written when the program writing it stopped: the "
                                     "journal '%2' beside it holds what the database held before, and it is played "
                                     "back only by opening the database with the right to write the file and its "
                                     "folder, which is missing. Give that right and open it again. Do not delete "
                                     "the journal: the database would be damaged.")
                          .arg(path, journal));
            }
        }
    }
    std::shared_ptr<Connection> c;
    try {
        c = Open_connection(path, true, false, password);
    } catch (const App_error& e) {
        if (!replaying || e.number() == Db_err::not_valid_password || e.number() == Db_err::file_in_use) throw;
        Throw(e.number(),
              e.description() + QStringLiteral(" The journal '%1' left beside the database when the program writing "
                                               "it stopped could not be played back. Do not delete the journal: the "
                                               "database would be damaged.")
                                    .arg(journal));
    }
    *problem = Organiser_tables_problem(*c);
    if (!problem->isEmpty()) return nullptr;
    return std::unique_ptr<Database>(new Database(std::move(c)));
}

namespace dbi {

void Quick_check(Connection& check) {
    Statement_guard guard(check, "PRAGMA quick_check(1)", false);
    const int rc = sqlite3_step(guard.get());
    if (rc != SQLITE_ROW) check.Fail(rc);
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(guard.get(), 0)));
    if (answer != QLatin1String("ok")) {
        Throw(Db_err::damaged, QStringLiteral("The copy '%1' failed its check: %2").arg(check.path, answer));
    }
}

void Check_database_file(const QString& path, const QString& password) {
    const bool plain = Check_file(path, true, password);
    Connection c;
    c.path = path;
    Open_handle(c, path, true, false, plain ? QString() : password);
    Verify_handle(c);
    Quick_check(c);
}

}  // namespace dbi
