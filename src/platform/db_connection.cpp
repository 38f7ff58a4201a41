/*
 * Opens, checks, uses and closes the SQLite connections behind Database, and turns the engine's
 * result codes into numbered errors. Opening has a fixed order: check the file, take the lock,
 * join the write mark, open the handle, apply the key, then read once to prove that key and file
 * fit. Statements come from Prepare and go back through Release, which keeps them for reuse, and
 * failures end in Fail. Transactions nest by a depth counter that has to stay in step with the
 * engine's savepoints. Readers that give way stop when a writer of the same process marks that it
 * is waiting.
 */
#include <malloc.h>
#include <sys/stat.h>

#include <QFile>
#include <QtGlobal>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/connection_triggers.h"
#include "platform/db_damage.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/db_internal.h"
#include "platform/page_memory.h"

namespace dbi {

namespace {

constexpr int kBusy_timeout_ms = 3000;
// The pages a connection keeps decrypted and parsed, at most (KiB; the engine takes them only as it reads). The
// engine's own 2 MB hold not even the index a table's order is read from at 100,000 items, so every repeated query
// read and, in an encrypted file, decrypted its pages again. 64 MB hold the indexes the table, the maps and the
// calendar read at a million items; a desktop spares that for the connections the organiser keeps (the shared
// one, the table's reader and one per open table, which reads a few pages of rows only), and a connection that
// reads little takes little. The pages it reads go into lines of the page slab (platform/page_memory.h), so a cold
// read into this large cache costs no more than into a small one that recycles its pages.
constexpr int kCache_kib = 64 * 1024;
// Statements between two looks at a cancel check: about a millisecond of work.
constexpr int kCancel_check_steps = 20000;
// A reader that gives way looks more often: a write of the window's thread waits for that look.
constexpr int kGive_way_check_steps = 2000;
constexpr size_t kStatement_cache_size = 64;
// Texts from this length on are bound as UTF-8 (shorter ones cost the engine less to convert than a copy).
constexpr qsizetype kLong_bound_text = 4096;
// The memory a connection's pages and the record sets' blocks leave behind is kept for the next ones. By default
// the C library hands the top of the heap back to the system as soon as 128 KB of it are free, and serves blocks of
// 128 KB and more from fresh mappings; a query that reads more than its page cache holds, or a connection closed
// and opened again, then took all its pages fresh from the system, and a fresh page costs far more than reading
// into one already mapped (the reading of a whole table took several times as long). What is kept is handed back
// where the program lets memory go (a closed window, a finished export). The engine's page-cache lines come from
// the page slab instead, installed here before the engine's first use.
void Keep_freed_memory() {
    static std::once_flag once;
    // These settings hold for the whole process, so one call is enough. Setting the thresholds
    // also turns off the C library's own adjusting of them. Blocks under 4 MB come from the heap,
    // and its top is kept until 128 MB are free (twice the 64 MB page cache).
    std::call_once(once, [] {
        Install_page_memory();
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 2 * kCache_kib * 1024);
    });
}

// Tells whether the text after the first statement holds nothing to run: blanks, semicolons and
// comments. After "SELECT 1" the rest "; -- done" passes, while "; DELETE FROM t" does not. A
// block comment that is not closed runs to the end of the text, as it does for the engine.
bool Trailing_noise_only(const char* p) {
    while (*p) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ';') {
            ++p;
        } else if (p[0] == '-' && p[1] == '-') {
            while (*p && *p != '\n') ++p;
        } else if (p[0] == '/' && p[1] == '*') {
            const char* end = std::strstr(p + 2, "*/");
            if (!end) return true;
            p = end + 2;
        } else {
            return false;
        }
    }
    return true;
}

// Takes the name out of an engine message: "no such table: main.repos" with the prefix ":" gives
// "repos". Without the prefix in the message the result is empty.
QString Name_after(const QString& message, const QString& prefix) {
    const qsizetype at = message.indexOf(prefix);
    if (at < 0) return QString();
    QString name = message.mid(at + prefix.size()).trimmed();
    if (name.startsWith(QLatin1String("main."))) name = name.mid(5);
    return name;
}

}  // namespace

// The engine calls this while a statement runs, and a result other than 0 ends that statement with
// SQLITE_INTERRUPT, which Fail reports as cancelled. A write mark counts when it is newer than
// reading_since, so an old mark does not stop a reading begun after it. gave_way records that a
// waiting writer was the reason and not the cancel check.
int Cancel_progress(void* arg) {
    auto* c = static_cast<Connection*>(arg);
    if (c->may_give_way && c->write_wanted && c->write_wanted->load(std::memory_order_relaxed) > c->reading_since) {
        c->gave_way = true;
        return 1;
    }
    return c->cancel_check && c->cancel_check() ? 1 : 0;
}

// The handler belongs to the engine's handle, so this has to run again for a new handle and
// whenever gives_way or cancel_check changes. A reader that gives way uses the shorter interval
// for its cancel check too. Without a handle nothing happens, as Open_handle calls this again
// later.
void Install_cancel_check(Connection& c) {
    if (!c.db) return;
    if (c.gives_way) {
        sqlite3_progress_handler(c.db, kGive_way_check_steps, Cancel_progress, &c);
    } else if (c.cancel_check) {
        sqlite3_progress_handler(c.db, kCancel_check_steps, Cancel_progress, &c);
    } else {
        sqlite3_progress_handler(c.db, 0, nullptr, nullptr);
    }
}

// Taken from the steady clock, so that setting the system's time cannot make a new write mark look
// older than a reading.
qint64 Now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Gives the connections of this process to one file a common mark. The file is known by device and
// inode, so two paths to the same file meet in one entry. Both are read from the lock's
// descriptor, so the lock must be taken first; without one the connection has no mark, and neither
// marks nor gives way.
void Join_write_marks(Connection& c) {
    static std::mutex lock;
    static std::map<std::pair<quint64, quint64>, std::weak_ptr<std::atomic<qint64>>> marks;
    struct stat st {};
    if (c.lock_fd < 0 || ::fstat(c.lock_fd, &st) != 0) {
        c.write_wanted.reset();
        return;
    }
    const std::lock_guard<std::mutex> guard(lock);
    // The map holds weak pointers, so a mark goes with the last connection that uses it. Entries
    // left behind are swept out here, or the map would grow with the files opened.
    for (auto it = marks.begin(); it != marks.end();) it = it->second.expired() ? marks.erase(it) : std::next(it);
    std::weak_ptr<std::atomic<qint64>>& slot = marks[{st.st_dev, st.st_ino}];
    c.write_wanted = slot.lock();
    if (!c.write_wanted) {
        c.write_wanted = std::make_shared<std::atomic<qint64>>(0);
        slot = c.write_wanted;
    }
}

namespace {

// The engine's own waiting (its busy timeout), which first marks that a write of this process waits for the file,
// so that the readers of this process that give way let it go.
int Wait_while_busy(void* arg, int count) {
    static constexpr int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    static constexpr int kSteps = sizeof(kDelays) / sizeof(kDelays[0]);
    auto* c = static_cast<Connection*>(arg);
    // Renewed at each call, so a reading that starts during the wait finds a newer mark as well.
    // Readers that give way leave no mark, or they would stop one another.
    if (!c->gives_way && c->write_wanted) c->write_wanted->store(Now_ns(), std::memory_order_relaxed);
    int waited = 0;
    for (int i = 0; i < std::min(count, kSteps); ++i) waited += kDelays[i];
    if (count > kSteps) waited += (count - kSteps) * kDelays[kSteps - 1];
    const int delay = std::min(count < kSteps ? kDelays[count] : kDelays[kSteps - 1], kBusy_timeout_ms - waited);
    if (delay <= 0) return 0;
    sqlite3_sleep(delay);
    return 1;
}

}  // namespace

[[noreturn]] void Throw(int number, const QString& description) {
    throw App_error(number, description);
}

// Doubling the quotes keeps a name with a quote in it one identifier: a"b becomes "a""b".
QString Quote_identifier(const QString& name) {
    QString q = name;
    q.replace('"', QStringLiteral("\"\""));
    return '"' + q + '"';
}

// Looks for parts of the declared type, and the first match wins, so the order of the tests
// counts. "VARCHAR(50)" is a text of size 50, while a text type without a size, such as
// "LONGTEXT", is a memo. "SMALLINT" gives Db_type::integer and "INTEGER" gives long_integer. A
// missing or unknown declaration gives the default Declared.
Declared Parse_declared_type(const char* decl) {
    Declared d;
    if (!decl) return d;
    const QByteArray t = QByteArray(decl).toUpper();
    int size = 0;
    const qsizetype open = t.indexOf('(');
    if (open >= 0) size = t.mid(open + 1).split(')').value(0).trimmed().toInt();
    if (t.contains("DATE") || t.contains("TIME")) {
        d = {Kind::date_time, Db_type::date_time, 0};
    } else if (t.contains("BOOL") || t == "BIT" || t == "YESNO") {
        d = {Kind::boolean, Db_type::boolean, 0};
    } else if (t.contains("INT")) {
        d = {Kind::integer, t.contains("SMALL") ? Db_type::integer : Db_type::long_integer, 0};
    } else if (t.contains("CHAR") || t.contains("TEXT") || t.contains("CLOB") || t.contains("MEMO")) {
        const bool memo = size == 0 || t.contains("LONG") || t.contains("MEMO") || t.contains("CLOB");
        d = {Kind::text, memo ? Db_type::memo : Db_type::text, memo ? 0 : size};
    } else if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUMERIC") ||
               t.contains("DECIMAL")) {
        d = {Kind::real, Db_type::real, 0};
    } else if (t.contains("BLOB") || t.contains("BINARY")) {
        d = {Kind::blob, Db_type::binary, 0};
    }
    return d;
}

// The statement leaves the cache while it is in use, so two users of the same SQL cannot share one
// running statement; the second finds nothing and prepares its own. The text must match byte for
// byte.
sqlite3_stmt* Statement_cache::Take(const QByteArray& sql) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->first == sql) {
            sqlite3_stmt* s = it->second;
            items_.erase(it);
            return s;
        }
    }
    return nullptr;
}

// Takes over the statement. If the same SQL has come back already, the second copy is finalized.
// New entries go to the front, so beyond the capacity the one put back longest ago goes first.
void Statement_cache::Put(const QByteArray& sql, sqlite3_stmt* stmt) {
    for (const auto& item : items_) {
        if (item.first == sql) {
            sqlite3_finalize(stmt);
            return;
        }
    }
    items_.emplace_front(sql, stmt);
    while (items_.size() > capacity_) {
        sqlite3_finalize(items_.back().second);
        items_.pop_back();
    }
}

void Statement_cache::Clear() {
    for (auto& item : items_) sqlite3_finalize(item.second);
    items_.clear();
}

Connection::Connection() : statements(std::make_unique<Statement_cache>(kStatement_cache_size)) {}

Connection::~Connection() {
    Close();
}

// Can be called again on a closed connection, as the destructor does. The cached statements go
// before the handle, because sqlite3_close_v2 keeps a handle alive in the background until its
// last statement is finalized. The file's lock goes last, so that it covers the rollback and the
// closing.
void Connection::Close() {
    if (db) Require_owner();
    statements->Clear();
    tables.clear();
    rowid_memo = {};
    if (db) {
        // Changes not committed are dropped here; closing does not save them.
        if (transaction_depth > 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close_v2(db);
        db = nullptr;
    }
    transaction_depth = 0;
    Release_key(*this);
    Unlock_file(lock_fd);
    lock_fd = -1;
}

void Connection::Require_open() const {
    if (!db) Throw(Db_err::object_invalid, QStringLiteral("Object invalid or no longer set (the database is closed)."));
}

void Connection::Require_owner() const {
    // The tests (and the programs their scenarios start) turn the check on: there an abort shows a race at once; in the
    // user's session it would end the program with unsaved text.
    static const bool checked = qEnvironmentVariableIsSet("ORVANE_CHECK_DB_OWNER");
    if (!checked) return;
    // A default thread id means that no thread has claimed the connection, and then any thread
    // passes. SetOwnerThread sets the id.
    const std::thread::id holder = owner.load(std::memory_order_relaxed);
    if (holder == std::thread::id() || holder == std::this_thread::get_id()) return;
    // No exception: a timer's handler would swallow it, and the race it stands for would go on unseen.
    std::fprintf(stderr, "The connection to '%s' is used by a thread that does not hold it.\n",
                 QFile::encodeName(path).constData());
    std::abort();
}

// Some errors, such as a full disk, make the engine roll back the whole transaction by itself.
// Statements run after that would be saved one by one, while the caller still believes it can undo
// them together; so they are refused until Rollback has brought the depth down.
void Connection::Require_transaction_intact() const {
    if (!Transaction_lost()) return;
    Throw(Db_err::invalid_operation,
          QStringLiteral("Invalid operation: the database engine rolled back the transaction on '%1' after an "
                         "earlier error; nothing of it was saved. Roll it back before going on.")
              .arg(path));
}

// The caller owns the statement and gives it back through Release with the same SQL, which is the
// key it is cached under. The three checks come before the cache is asked, so a kept statement
// does not get round them.
sqlite3_stmt* Connection::Prepare(const QByteArray& sql, bool cached) {
    Require_owner();
    Require_open();
    Require_transaction_intact();
    if (cached) {
        if (sqlite3_stmt* s = statements->Take(sql)) return s;
    }
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &stmt, &tail);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        Fail(rc, QString::fromUtf8(sql));
    }
    // The engine reports success but gives no statement for a text that is empty or holds just
    // comments.
    if (!stmt) {
        Throw(Db_err::invalid_sql,
              QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'SELECT' or 'UPDATE'."));
    }
    // The engine compiles the first statement and ignores the rest; without this check a second
    // statement in the text would be dropped silently.
    if (tail && !Trailing_noise_only(tail)) {
        sqlite3_finalize(stmt);
        Throw(Db_err::characters_after_end, QStringLiteral("Characters found after end of SQL statement."));
    }
    return stmt;
}

// The reset ends the statement's hold on the file, and clearing the bindings drops pointers to
// texts and blobs that were bound in place and may soon be gone. After the connection has been
// closed the statement is finalized, since its cache has been emptied already.
void Connection::Release(sqlite3_stmt* stmt, const QByteArray& sql, bool cached) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (cached && db) {
        statements->Put(sql, stmt);
    } else {
        sqlite3_finalize(stmt);
    }
}

// Turns the engine's last error into an App_error. The message and the extended code are read from
// the handle and describe its latest call, so this must run before anything else uses the handle.
// Codes with a meaning of their own are told apart first, and what is left is sorted by the
// wording of the message.
[[noreturn]] void Connection::Fail(int rc, const QString& what) {
    // A stored function_error carries a more exact number and text than the engine's code, so it
    // goes first. It is cleared before the throw, or the next failure would report it again.
    if (function_error != 0) {
        const int n = function_error;
        const QString text = function_error_text;
        function_error = 0;
        function_error_text.clear();
        Throw(n, text);
    }
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    // Extended result codes are turned on in Open_handle, and their low byte is the basic code:
    // SQLITE_IOERR_READ is 266, and 266 & 0xFF is 10, SQLITE_IOERR.
    switch (rc & 0xFF) {
        case SQLITE_CONSTRAINT:
            if (ext == SQLITE_CONSTRAINT_UNIQUE || ext == SQLITE_CONSTRAINT_PRIMARYKEY) {
                Throw(Db_err::duplicate_key,
                      QStringLiteral("The changes you requested to the table were not successful because they would "
                                     "create duplicate values in the index or primary key."));
            }
            Throw(Db_err::reserved, message);
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            Throw(Db_err::locked, QStringLiteral("Could not update '%1'; currently locked by another user.").arg(path));
        case SQLITE_READONLY:
            Throw(Db_err::read_only, QStringLiteral("Cannot update '%1'. Database or object is read-only.").arg(path));
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            Throw(
                Db_err::damaged,
                Damage_message(
                    path, QStringLiteral("The database '%1' is damaged and cannot be read (%2).").arg(path, message)));
        case SQLITE_ERROR:
            // A page of an encrypted file that fails its check comes back from the cipher as a bare error, without
            // the text every error of a statement carries.
            if (!key.isEmpty() && message == QLatin1String(sqlite3_errstr(SQLITE_ERROR))) {
                Throw(Db_err::damaged,
                      Damage_message(path, QStringLiteral("The database '%1' is damaged and cannot be read (a page "
                                                          "failed its check).")
                                               .arg(path)));
            }
            break;
        case SQLITE_FULL:
            Throw(Db_err::disk_full, QStringLiteral("Not enough space on disk to write '%1'.").arg(path));
        case SQLITE_IOERR:
            Throw(Db_err::disk_error,
                  QStringLiteral("Disk or network error while using '%1' (%2).").arg(path, message));
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            Throw(Db_err::cannot_open, QStringLiteral("Cannot open the file '%1' (%2).").arg(path, message));
        case SQLITE_NOMEM:
            Throw(Db_err::out_of_memory, QStringLiteral("Out of memory."));
        case SQLITE_MISMATCH:
            Throw(Db_err::type_mismatch, QStringLiteral("Data type mismatch in criteria expression."));
        case SQLITE_INTERRUPT:
            Throw(Db_err::cancelled, QStringLiteral("Operation canceled by user."));
        default:
            break;
    }
    // The engine has one code, SQLITE_ERROR, for missing tables, columns and functions and for
    // syntax errors, so the text of the message has to tell them apart.
    if (message.startsWith(QLatin1String("no such table"))) {
        Throw(Db_err::table_not_found,
              QStringLiteral("The database engine cannot find the input table or query '%1' in '%2'. Make sure it "
                             "exists and that its name is spelled correctly.")
                  .arg(Name_after(message, QStringLiteral(":")), path));
    }
    if (message.startsWith(QLatin1String("no such column"))) {
        Throw(Db_err::too_few_parameters,
              QStringLiteral("Too few parameters. Expected 1 (unknown name '%1').").arg(Name_after(message, ":")));
    }
    if (message.startsWith(QLatin1String("no such function"))) {
        Throw(Db_err::undefined_function,
              QStringLiteral("Undefined function '%1' in expression.").arg(Name_after(message, ":")));
    }
    if (message.contains(QLatin1String("syntax error")) || message.contains(QLatin1String("incomplete input")) ||
        message.contains(QLatin1String("unrecognized token")) || message.contains(QLatin1String("wrong number"))) {
        Throw(Db_err::syntax_error, QStringLiteral("Syntax error (%1) in query expression '%2'.").arg(message, what));
    }
    Throw(Db_err::reserved, QStringLiteral("%1 ('%2').").arg(message, path));
}

std::shared_ptr<Table_info> Connection::Table(const QString& name) {
    const std::string key = name.toLower().toStdString();
    if (auto it = tables.find(key); it != tables.end()) return it->second;
    const QByteArray sql = "PRAGMA table_info(" + Quote_identifier(name).toUtf8() + ")";
    Statement_guard guard(*this, sql, false);
    sqlite3_stmt* st = guard.get();
    auto info = std::make_shared<Table_info>();
    int pk_count = 0, pk_column = -1;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) Fail(rc);
        Table_column col;
        col.name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        col.declared = Parse_declared_type(type);
        col.has_default = sqlite3_column_type(st, 4) != SQLITE_NULL;
        if (sqlite3_column_int(st, 5) > 0) {
            ++pk_count;
            if (type && qstricmp(type, "INTEGER") == 0) pk_column = static_cast<int>(info->columns.size());
        }
        info->columns.push_back(col);
    }
    if (info->columns.empty()) return nullptr;
    if (pk_count == 1) info->rowid_alias = pk_column;
    tables[key] = info;
    return info;
}

// Brings a value into the form of its column's kind: a date, a whole number, a Boolean, a real
// number, bytes or text. Null and invalid values become an invalid QVariant for each kind. What
// cannot be converted throws an error that names the field.
QVariant Canonical_value(const QVariant& value, Kind kind, const QString& field) {
    if (!value.isValid() || value.isNull()) return QVariant();
    // Throw does not return; the result type is there so that callers can write "return fail()" in
    // functions and branches that need a value.
    const auto fail = [&]() -> QVariant {
        Throw(Db_err::conversion_error, QStringLiteral("Data type conversion error (field '%1').").arg(field));
    };
    const int type = value.typeId();
    const bool is_text = type == QMetaType::QString;
    const bool is_bool = type == QMetaType::Bool;
    switch (kind) {
        case Kind::date_time: {
            if (type == QMetaType::QDateTime) {
                const QDateTime d = Wall_clock(value.toDateTime());
                return d.isValid() ? QVariant(d) : QVariant();
            }
            if (type == QMetaType::QDate) return Wall_clock(value.toDate());
            if (is_text) {
                if (const auto d = Db_parse_date(value.toString(), Date_locale())) return *d;
                return fail();
            }
            bool ok = false;
            const double v = value.toDouble(&ok);
            // A Boolean would convert to a number and so to a date, which is why it is refused
            // here by its type.
            if (!ok || is_bool) return fail();
            return Db_date_time(v);
        }
        case Kind::integer:
        case Kind::boolean: {
            qint64 n = 0;
            if (is_bool) {
                // True is -1 as a number, here, for real columns and in Bind_value, so the three
                // must stay alike.
                n = value.toBool() ? -1 : 0;
            } else if (is_text) {
                const QString s = value.toString().trimmed();
                bool ok = false;
                // Read as a whole number first, because a double does not hold all whole numbers
                // beyond 2^53 exactly. Text such as "2.5" goes through a double and is rounded
                // with halves to even in the default mode, so it gives 2 and "3.5" gives 4.
                n = s.toLongLong(&ok);
                if (!ok) {
                    const double d = s.toDouble(&ok);
                    if (!ok) {
                        if (kind != Kind::boolean) return fail();
                        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                            n = -1;
                        } else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                            n = 0;
                        } else {
                            return fail();
                        }
                    } else {
                        n = static_cast<qint64>(std::nearbyint(d));
                    }
                }
            } else if (type == QMetaType::Double || type == QMetaType::Float) {
                n = static_cast<qint64>(std::nearbyint(value.toDouble()));
            } else {
                bool ok = false;
                n = value.toLongLong(&ok);
                if (!ok) return fail();
            }
            // Any number other than 0 counts as true, so the text "2" gives true in a Boolean
            // column.
            if (kind == Kind::boolean) return n != 0;
            return n;
        }
        case Kind::real: {
            if (is_bool) return value.toBool() ? -1.0 : 0.0;
            bool ok = false;
            const double d = is_text ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
            if (!ok) return fail();
            return d;
        }
        case Kind::blob:
            if (type == QMetaType::QByteArray) return value;
            return value.toString().toUtf8();
        case Kind::text:
        case Kind::none:
            if (is_text) return value;
            if (is_bool) return QString(value.toBool() ? "True" : "False");
            if (type == QMetaType::QDateTime) return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (type == QMetaType::QDate) return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            // Fifteen significant digits leave out the noise of binary fractions: 0.1 + 0.2
            // becomes "0.3".
            if (type == QMetaType::Double || type == QMetaType::Float)
                return QString::number(value.toDouble(), 'g', 15);
            if (type == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
            return value.toString();
    }
    return value;
}

// Binds by the type the value holds; the index counts from 1. Short texts and byte arrays are
// bound in place without a copy, so the value must stay alive and unchanged until the statement
// has run and its bindings are cleared. Long texts and values of other types turned into text are
// copied by the engine, because their UTF-8 form ends with this function.
void Bind_value(sqlite3_stmt* stmt, int index, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (value.typeId()) {
        case QMetaType::QString: {
            const auto* s = static_cast<const QString*>(value.constData());
            if (s->size() >= kLong_bound_text) {
                // The engine turns a UTF-16 text into its files' UTF-8 a byte at a time, into fresh memory: for a
                // long content the library's conversion and one copy cost a fraction of that.
                const QByteArray utf8 = s->toUtf8();
                sqlite3_bind_text64(stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                    SQLITE_TRANSIENT, SQLITE_UTF8);
                return;
            }
            // The length is in bytes, two for each UTF-16 unit.
            sqlite3_bind_text16(stmt, index, s->utf16(), static_cast<int>(s->size() * 2), SQLITE_STATIC);
            return;
        }
        case QMetaType::QDateTime:
            // Dates are bound as numbers and not as text, so SQL compares and sorts them by value.
            sqlite3_bind_double(stmt, index, Db_date_value(value.toDateTime()));
            return;
        case QMetaType::QDate:
            sqlite3_bind_double(stmt, index, Db_date_value(Wall_clock(value.toDate())));
            return;
        case QMetaType::Bool:
            sqlite3_bind_int64(stmt, index, value.toBool() ? -1 : 0);
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(stmt, index, value.toDouble());
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            sqlite3_bind_int64(stmt, index, value.toLongLong());
            return;
        case QMetaType::QByteArray: {
            const auto* b = static_cast<const QByteArray*>(value.constData());
            sqlite3_bind_blob(stmt, index, b->constData(), static_cast<int>(b->size()), SQLITE_STATIC);
            return;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            sqlite3_bind_text(stmt, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
    }
}

// The list must outlive the run, as Bind_value may point into it. A wrong count is refused before
// anything is bound; the engine itself would take a missing value as Null without a word.
void Bind_all(Connection& c, sqlite3_stmt* stmt, const QVariantList& params) {
    const int wanted = sqlite3_bind_parameter_count(stmt);
    if (wanted != params.size()) {
        Throw(Db_err::too_few_parameters,
              QStringLiteral("Wrong number of parameters. Expected %1, got %2.").arg(wanted).arg(params.size()));
    }
    for (int i = 0; i < wanted; ++i) Bind_value(stmt, i + 1, params[i]);
    // An error left from an earlier statement would otherwise be reported by Fail as the cause of
    // the next failure.
    c.function_error = 0;
}

// Runs SQL without parameters or results, also several statements in one text, as Rollback needs.
// The returned error text can be freed at once, since Fail reads the message from the handle.
void Exec(Connection& c, const char* sql) {
    c.Require_owner();
    char* err = nullptr;
    const int rc = sqlite3_exec(c.db, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK) c.Fail(rc, QString::fromUtf8(sql));
}

// Opens the handle of a connection (no checks of the file); the key goes through the C interface, never into SQL.
void Open_handle(Connection& c, const QString& file, bool read_only, bool create, const QString& key,
                 bool engine_derives) {
    // A connection object can get a second handle, from Verify_handle or Reopen_connection, so the
    // key kept for the last one is let go before another is applied.
    Release_key(c);
    // What the last handle knew of its file's rows is no proof for this one.
    c.rowid_memo = {};
    // A connection is used by one thread only, so it needs no mutex of its own.
    Keep_freed_memory();
    int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (create) flags |= SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &c.db, flags, nullptr);
    // A failed opening normally still leaves a handle in c.db: Fail reads the message from it, and
    // Close closes it later.
    if (rc != SQLITE_OK) c.Fail(rc);
    // Without the extended codes Fail could not tell a duplicate key from other broken
    // constraints.
    sqlite3_extended_result_codes(c.db, 1);
    // The key comes before anything that reads the file, because an encrypted file cannot be read
    // without it.
    if (!key.isEmpty()) Apply_key(c, file, create, key, engine_derives);
    c.key = key;
    Register_dialect(c.db, &c);
    Register_rowid_collector(c.db, &c);
    sqlite3_busy_handler(c.db, Wait_while_busy, &c);
    // A negative cache size is in KiB, a positive one in pages. A failure here would cost speed
    // and not correctness, so its result is not looked at.
    sqlite3_exec(c.db, ("PRAGMA cache_size=-" + QByteArray::number(kCache_kib)).constData(), nullptr, nullptr, nullptr);
    Install_cancel_check(c);
}

// The first statement shows whether the key fits and the file is sound.
int Try_first_statement(Connection& c) {
    // Opening a handle does not yet read the file, so a wrong key or a damaged header shows up at
    // this query. The plain result code is returned instead of an error, because Verify_handle may
    // try once more.
    char* err = nullptr;
    const int rc = sqlite3_exec(c.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
    sqlite3_free(err);
    return rc;
}

// The program's own triggers on a writing connection to an organiser file (Connection_triggers).
void Make_connection_triggers(Connection& c) {
    // A connection can turn out read-only although writing was asked for, so the engine is asked
    // as well.
    if (c.read_only || sqlite3_db_readonly(c.db, "main") == 1) return;
    bool items = false;
    QString folds;
    {
        Statement_guard guard(
            c, "SELECT name, sql FROM sqlite_master WHERE type='table' AND name IN ('repos','repos_fold')", false);
        int rc;
        while ((rc = sqlite3_step(guard.get())) == SQLITE_ROW) {
            const QByteArray name(reinterpret_cast<const char*>(sqlite3_column_text(guard.get(), 0)));
            if (name == "repos")
                items = true;
            else
                folds = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(guard.get(), 1)));
        }
        if (rc != SQLITE_DONE) c.Fail(rc);
    }
    // Without a repos table the file is not an organiser file and stays without triggers. When
    // just repos_fold is missing, folds is empty, which Fold_columns_of takes as no such table.
    if (!items) return;
    for (const QString& sql : Connection_triggers(Fold_columns_of(folds))) Exec(c, sql.toUtf8().constData());
}

// Proves that the new handle can read its file. If an encrypted file is refused with a raw key,
// the handle is opened once more with the engine deriving the key from the password, and tried a
// second time. Keeping the key and making the triggers wait for a success; otherwise the key is
// released and the failure becomes an error.
void Verify_handle(Connection& c) {
    int rc = Try_first_statement(c);
    if ((rc & 0xFF) == SQLITE_NOTADB && c.key_state.raw) {
        // A file whose key is not made the engine's default way: the engine derives it from the password.
        Release_key(c);
        sqlite3_close_v2(c.db);
        c.db = nullptr;
        Open_handle(c, c.path, c.read_only, false, c.key, true);
        // The locking mode belongs to the handle, so the new one has to be told again.
        if (c.exclusive) Exec(c, "PRAGMA locking_mode=EXCLUSIVE");
        rc = Try_first_statement(c);
    }
    if (rc == SQLITE_OK) {
        Keep_key(c);
        Make_connection_triggers(c);
        return;
    }
    Release_key(c);
    switch (rc & 0xFF) {
        case SQLITE_NOTADB:
            // A file that was given a key and still does not read as a database means a wrong
            // password. Without a key the same code means damage.
            if (!c.key.isEmpty()) {
                Throw(Db_err::not_valid_password, QStringLiteral("Not a valid password for '%1'.").arg(c.path));
            }
            [[fallthrough]];
        case SQLITE_CORRUPT:
            Throw(Db_err::damaged,
                  Damage_message(c.path,
                                 QStringLiteral("The database '%1' is damaged and cannot be opened.").arg(c.path)));
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            Throw(Db_err::file_in_use, QStringLiteral("Could not use '%1'; file already in use.").arg(c.path));
        default:
            c.Fail(rc);
    }
}

// A failure to write a file beside path: no room is a full disk, anything else a file that cannot be written.
[[noreturn]] void Throw_write_failure(int error, const QString& path, const QString& what) {
    // The error number is passed in by the caller, since errno may change with the next library
    // call.
    if (Is_no_space(error)) {
        Throw(Db_err::disk_full, QStringLiteral("Not enough space on disk to write '%1'.").arg(path));
    }
    Throw(Db_err::cannot_open,
          QStringLiteral("%1 '%2' (%3).").arg(what, path, QString::fromLocal8Bit(strerror(error))));
}

// The checks made before the engine touches a file; true for an unencrypted database.
bool Check_file(const QString& path, bool read_only, const QString& password) {
    // The checks go from whether the path exists to the file's format, so each failure gets an
    // error of its own and not the engine's general one. The kind of file is tested before its
    // head is read, since reading from a pipe could block.
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists())
        Throw(Db_err::file_not_found, QStringLiteral("Could not find file '%1'.").arg(path));
    if (fi.isDir()) {
        Throw(Db_err::cannot_open, QStringLiteral("Cannot open '%1': it is a folder, not a database file.").arg(path));
    }
    // A named pipe, a device or a socket would hold the opening until something writes to it.
    if (!fi.isFile()) {
        Throw(Db_err::cannot_open,
              QStringLiteral("Cannot open '%1': it is not a regular file (a pipe, a device or a socket), so it is no "
                             "database file. Choose the database file itself.")
                  .arg(path));
    }
    if (!fi.isReadable()) {
        Throw(Db_err::cannot_open, QStringLiteral("Cannot open the file '%1': no permission to read it.").arg(path));
    }
    if (!read_only && File_is_read_only(path)) {
        Throw(Db_err::cannot_open,
              QStringLiteral("Cannot open the database '%1' for writing: the file is read-only.").arg(path));
    }
    // The engine creates its journal beside the file, so a writable file in a read-only folder
    // could be opened but not written.
    if (!read_only && !Folder_is_writable(path)) {
        Throw(Db_err::cannot_open,
              QStringLiteral("Cannot open the database '%1' for writing: its folder is read-only.").arg(path));
    }
    // Too many open files, say, is no verdict on the file's format.
    if (const int error = Head_read_error(path)) {
        Throw(Db_err::cannot_open, QStringLiteral("Cannot open the file '%1' (%2).").arg(path, strerror(error)));
    }
    // A plain file needs no password, and one given for it is not used: the callers then open it
    // with an empty key. An encrypted file without a password is refused further down.
    const bool plain = Has_plain_header(path);
    if (!plain && Looks_damaged(path)) {
        Throw(Db_err::damaged,
              Damage_message(path, QStringLiteral("The database '%1' is damaged and cannot be opened.").arg(path)));
    }
    if (!plain && !Looks_encrypted(path)) {
        Throw(Db_err::unrecognized_format,
              QStringLiteral("Unrecognized database format '%1': the file is not a database.").arg(path));
    }
    if (!plain && password.isEmpty()) {
        Throw(Db_err::invalid_argument,
              QStringLiteral("Invalid argument: the database '%1' has a password and none was given.").arg(path));
    }
    return plain;
}

std::shared_ptr<Connection> Open_connection(const QString& path, bool exclusive, bool read_only,
                                            const QString& password, bool tracked) {
    // If a later step throws, the last reference goes and the destructor closes the handle and
    // releases the lock; so nothing has to be undone by hand here.
    auto c = std::make_shared<Connection>();
    c->path = path;
    c->exclusive = exclusive;
    c->read_only = read_only;
    const bool plain = Check_file(path, read_only, password);
    // Locked before the engine opens the file, and the descriptor also serves Join_write_marks,
    // which therefore comes after it.
    c->lock_fd = Lock_file(path, exclusive);
    if (c->lock_fd < 0) {
        // This errno means that another holder has the lock; other values mean that the lock file
        // could not be had at all.
        if (errno == EWOULDBLOCK) {
            Throw(Db_err::file_in_use, QStringLiteral("Could not use '%1'; file already in use.").arg(path));
        }
        Throw(Db_err::cannot_open, QStringLiteral("Cannot open the file '%1' (%2).").arg(path, strerror(errno)));
    }
    Join_write_marks(*c);
    Open_handle(*c, path, read_only, false, plain ? QString() : password);
    // In this mode the engine keeps its own file lock after a transaction instead of giving it
    // back. It is set before the first reading, which Verify_handle does.
    if (exclusive) Exec(*c, "PRAGMA locking_mode=EXCLUSIVE");
    Verify_handle(*c);
    if (tracked) Track_connection(c);
    return c;
}

qint64 Pragma_value(Connection& c, const QByteArray& pragma) {
    Statement_guard guard(c, "PRAGMA " + pragma, false);
    const int rc = sqlite3_step(guard.get());
    if (rc != SQLITE_ROW) c.Fail(rc);
    return sqlite3_column_int64(guard.get(), 0);
}

}  // namespace dbi

using namespace dbi;

Database::Database(std::shared_ptr<Connection> conn) : conn_(std::move(conn)) {}

Database::~Database() {
    if (!conn_) return;
    // A password change on another thread may be closing and opening the connection again right now.
    const std::lock_guard<std::mutex> use(conn_->use);
    conn_->Close();
}

const QString& Database::Name() const {
    return conn_->path;
}
bool Database::IsOpen() const {
    return conn_->Is_open();
}
// The new connection is shared, with the same key and the same read-only setting. It has
// transactions of its own, so it does not see what this one has not committed.
std::unique_ptr<Database> Database::OpenSecondConnection() const {
    conn_->Require_open();
    return Db_engine::OpenDatabase(conn_->path, false, conn_->read_only, conn_->key);
}
Db_file_spec Database::Spec() const {
    return {conn_->path, conn_->key};
}
// The destructor takes the same mutex, which is not recursive, so a thread must let this lock go
// before it destroys the Database.
std::unique_lock<std::mutex> Database::LockForUse() {
    return std::unique_lock<std::mutex>(conn_->use);
}
void Database::SetOwnerThread(std::thread::id owner) {
    conn_->owner.store(owner, std::memory_order_relaxed);
}
void Database::SetCancelCheck(std::function<bool()> cancelled) {
    conn_->cancel_check = std::move(cancelled);
    Install_cancel_check(*conn_);
}
// The same condition as in Cancel_progress, for code that wants to ask between statements; the two
// must stay alike.
bool Database::WriteWaiting() const {
    const Connection& c = *conn_;
    return c.may_give_way && c.write_wanted && c.write_wanted->load(std::memory_order_relaxed) > c.reading_since;
}
bool Database::Exclusive() const {
    return conn_->exclusive;
}
// Read from the descriptor of the lock and not from the path, so it still names the file held
// after another file has taken its name. Empty when the connection is closed.
std::optional<std::pair<quint64, quint64>> Database::HeldFileId() const {
    struct stat st {};
    if (!conn_->Is_open() || conn_->lock_fd < 0 || ::fstat(conn_->lock_fd, &st) != 0) return std::nullopt;
    return std::pair<quint64, quint64>{st.st_dev, st.st_ino};
}
bool Database::ReadOnly() const {
    return conn_->read_only;
}
void Database::Close() {
    conn_->Close();
}

// Runs one statement that changes something, and returns the number of rows changed. A statement
// with result columns is refused before it runs. The count comes from the engine's last INSERT,
// UPDATE or DELETE, so after a CREATE it is still the one from before.
qint64 Database::Execute(const QString& sql, const QVariantList& params) {
    Connection& c = *conn_;
    Statement_guard guard(c, sql.toUtf8());
    sqlite3_stmt* st = guard.get();
    if (sqlite3_column_count(st) > 0)
        Throw(Db_err::select_in_execute, QStringLiteral("Cannot execute a select query."));
    Bind_all(c, st, params);
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) c.Fail(rc, sql);
    c.records_affected = sqlite3_changes(c.db);
    const QString lead = sql.trimmed();
    qsizetype n = 0;
    while (n < lead.size() && lead[n].isLetter()) ++n;
    // The first word decides: "CREATE TABLE t" gives "create". Statements that change the tables
    // make the cached descriptions out of date.
    const QString first = lead.left(n).toLower();
    if (first == QLatin1String("create") || first == QLatin1String("drop") || first == QLatin1String("alter")) {
        c.Forget_tables();
    }
    return c.records_affected;
}

// Holds one prepared statement for its whole life, so running it many times costs no search in the
// cache. The shared pointer keeps the Connection object alive, though Close may still end its
// handle in between.
Repeated_query::Repeated_query(Database& db, const QString& sql)
    : conn_(db.conn_), sql_(sql.toUtf8()), stmt_(conn_->Prepare(sql_)) {
    if (sqlite3_column_count(stmt_) > 0) {
        // The destructor does not run when a constructor throws, so the statement has to be given
        // back here.
        conn_->Release(stmt_, sql_, true);
        Throw(Db_err::select_in_execute, QStringLiteral("Cannot execute a select query."));
    }
}

Repeated_query::~Repeated_query() {
    conn_->Release(stmt_, sql_, true);
}

void Repeated_query::Bind_number(int index, qint64 value) {
    sqlite3_bind_int64(stmt_, index, value);
}

void Repeated_query::Bind(int index, const QVariant& value) {
    Bind_value(stmt_, index, value);
}

void Repeated_query::Bind_utf8(int index, QByteArrayView text) {
    // A null pointer would bind Null, and an empty text is no Null.
    sqlite3_bind_text64(stmt_, index, text.isEmpty() ? "" : text.data(), static_cast<sqlite3_uint64>(text.size()),
                        SQLITE_STATIC, SQLITE_UTF8);
}

// Prepare made these checks once, but the connection may have been closed, handed to another
// thread or lost its transaction since, so they are made for each run. The parameters must be
// bound again before the next run, since one left out is Null.
qint64 Repeated_query::Run() {
    Connection& c = *conn_;
    c.Require_owner();
    c.Require_open();
    c.Require_transaction_intact();
    c.function_error = 0;
    // Nothing stays bound past the run: a text bound in place may go as soon as it is over.
    const auto done = qScopeGuard([this] {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    });
    const int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) c.Fail(rc, QString::fromUtf8(sql_));
    c.records_affected = sqlite3_changes(c.db);
    return c.records_affected;
}

qint64 Database::RecordsAffected() const {
    return conn_->records_affected;
}

qint64 Database::LastInsertId() const {
    conn_->Require_open();
    return sqlite3_last_insert_rowid(conn_->db);
}

// The engine has no nested BEGIN, so inner levels are savepoints named after the depth: the first
// call runs BEGIN, the second SAVEPOINT orv_1, the third SAVEPOINT orv_2. The depth rises after
// the statement has succeeded, so a failed start leaves nothing to undo.
void Database::BeginTrans() {
    Connection& c = *conn_;
    c.Require_open();
    c.Require_transaction_intact();
    const QByteArray sql =
        c.transaction_depth == 0 ? QByteArray("BEGIN") : "SAVEPOINT orv_" + QByteArray::number(c.transaction_depth);
    Exec(c, sql.constData());
    ++c.transaction_depth;
}

void Database::CommitTrans() {
    Connection& c = *conn_;
    c.Require_open();
    if (c.transaction_depth == 0) {
        Throw(Db_err::no_transaction,
              QStringLiteral("You tried to commit or roll back a transaction without first beginning one."));
    }
    // Nothing is left to commit: the caller learns it, and its rollback then ends the transaction.
    c.Require_transaction_intact();
    // At depth 2 the level is 1, so orv_1 is released and its changes join the outer transaction;
    // they reach the file with the COMMIT at level 0. If the statement fails, the depth stays, and
    // the caller can try again or roll back.
    const int level = c.transaction_depth - 1;
    const QByteArray sql = level == 0 ? QByteArray("COMMIT") : "RELEASE orv_" + QByteArray::number(level);
    Exec(c, sql.constData());
    c.transaction_depth = level;
}

void Database::Rollback() {
    Connection& c = *conn_;
    c.Require_open();
    if (c.transaction_depth == 0) {
        Throw(Db_err::no_transaction,
              QStringLiteral("You tried to commit or roll back a transaction without first beginning one."));
    }
    const int level = c.transaction_depth - 1;
    // Autocommit being on means that no transaction is open. If the engine gave up three nested
    // levels, three calls run no SQL and bring the depth from 3 to 0.
    if (sqlite3_get_autocommit(c.db)) {
        // The engine has already rolled everything back; only the count of open levels is left to undo.
    } else if (level == 0) {
        Exec(c, "ROLLBACK");
    } else {
        const QByteArray name = "orv_" + QByteArray::number(level);
        // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE removes it, so
        // the engine's levels match the depth again.
        Exec(c, ("ROLLBACK TO " + name + "; RELEASE " + name).constData());
    }
    c.transaction_depth = level;
    // The rollback may have undone a CREATE or ALTER, so the cached descriptions cannot be kept.
    c.Forget_tables();
}

int Database::TransactionDepth() const {
    return conn_->transaction_depth;
}

// The table is looked up here so that a wrong name fails at once and not at the first use of the
// Table_def.
Table_def Database::TableDef(const QString& name) {
    conn_->Require_open();
    if (!conn_->Table(name)) {
        Throw(Db_err::item_not_found, QStringLiteral("Item not found in this collection (table '%1').").arg(name));
    }
    return Table_def(conn_, name);
}

QStringList Database::TableNames() {
    Connection& c = *conn_;
    // Names that start with "sqlite_" are the engine's own tables. Views are left out too, as they
    // have another type.
    Statement_guard guard(
        c, "SELECT name FROM sqlite_master WHERE type='table' AND substr(name,1,7)<>'sqlite_' ORDER BY name");
    sqlite3_stmt* st = guard.get();
    QStringList names;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) c.Fail(rc);
        names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    return names;
}

// Looks the table up again at each call, since it may have been dropped or changed after the
// Table_def was made.
std::vector<Db_field> Table_def::Fields() const {
    conn_->Require_open();
    std::vector<Db_field> out;
    const auto info = conn_->Table(name_);
    if (!info)
        Throw(Db_err::item_not_found, QStringLiteral("Item not found in this collection (table '%1').").arg(name_));
    for (const auto& col : info->columns) out.push_back({col.name, col.declared.type, col.declared.size});
    return out;
}

// The declarations written here are read back by Parse_declared_type, so a change to one needs the
// other: "SMALLINT" comes back as integer, "LONGTEXT" as memo and "VARCHAR(50)" as a text of size
// 50.
void Table_def::AppendField(const QString& name, Db_type type, int size) {
    conn_->Require_open();
    QString decl;
    switch (type) {
        case Db_type::boolean:
            decl = "BOOLEAN";
            break;
        case Db_type::integer:
            decl = "SMALLINT";
            break;
        case Db_type::long_integer:
            decl = "INTEGER";
            break;
        case Db_type::real:
            decl = "DOUBLE";
            break;
        case Db_type::date_time:
            decl = "DATETIME";
            break;
        case Db_type::binary:
            decl = "BLOB";
            break;
        case Db_type::text:
            // A size of 0 or less becomes 255, since a text declared without a size would read
            // back as a memo. NOCASE makes the engine ignore case for the ASCII letters.
            decl = QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(size > 0 ? size : 255);
            break;
        case Db_type::memo:
            decl = "LONGTEXT COLLATE NOCASE";
            break;
    }
    const QString sql = "ALTER TABLE " + Quote_identifier(name_) + " ADD COLUMN " + Quote_identifier(name) + " " + decl;
    Connection& c = *conn_;
    Statement_guard guard(c, sql.toUtf8(), false);
    sqlite3_stmt* st = guard.get();
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE) c.Fail(rc, sql);
    c.Forget_tables();
}

std::unique_ptr<Database> Db_engine::OpenDatabase(const QString& path, bool exclusive, bool read_only,
                                                  const QString& password) {
    return std::unique_ptr<Database>(new Database(Open_connection(path, exclusive, read_only, password)));
}

std::unique_ptr<Database> Db_engine::OpenReader(const Db_file_spec& spec) {
    auto c = Open_connection(spec.path, false, true, spec.password);
    // Set after Open_connection has installed its handlers, so the check has to be installed again
    // to get the shorter interval. The opening itself does not give way.
    c->gives_way = true;
    Install_cancel_check(*c);
    return std::unique_ptr<Database>(new Database(std::move(c)));
}

// The engine changes this value when another connection commits to the file, not for commits of
// this one. It is useful just in comparison with an earlier value from the same connection.
qint64 Database::DataVersion() {
    conn_->Require_open();
    return Pragma_value(*conn_, "data_version");
}

// Counts the rows changed through this handle since it was opened, so it complements DataVersion,
// and it starts from 0 again after the connection is reopened.
qint64 Database::ChangeCount() const {
    conn_->Require_open();
    return sqlite3_total_changes(conn_->db);
}

// Writes changed pages out of the cache in the middle of a transaction without committing it.
// False means that a lock was not to be had; the pages then stay in memory and go out later.
bool Database::WriteChangedPages() {
    Connection& c = *conn_;
    c.Require_open();
    const int rc = sqlite3_db_cacheflush(c.db);
    if (rc == SQLITE_OK) return true;
    if ((rc & 0xFF) == SQLITE_BUSY) return false;
    c.Fail(rc, QStringLiteral("writing the changed pages"));
}

// Turns an exclusive connection into a shared one without closing it; on a shared one it does
// nothing. The engine's lock is let go before the file's lock is shared, or another program could
// pass the second and still meet the first.
void Database::ShareAccess() {
    Connection& c = *conn_;
    c.Require_open();
    if (!c.exclusive) return;
    if (c.transaction_depth > 0) {
        Throw(Db_err::invalid_operation, QStringLiteral("Invalid operation: a transaction is open."));
    }
    Exec(c, "PRAGMA locking_mode=NORMAL");
    // The engine lets its lock go at the next reading of the file.
    Exec(c, "SELECT count(*) FROM sqlite_master");
    if (!Share_lock(c.lock_fd)) {
        // Without its lock the connection must not go on using the file, so the caller is left
        // with a closed Database and an error.
        c.Close();
        Throw(Db_err::file_in_use, QStringLiteral("Could not use '%1'; file already in use.").arg(c.path));
    }
    c.exclusive = false;
}

void Db_engine::CreateDatabase(const QString& path, const QString& password) {
    CreateDatabase(path, password, OrganiserSchema());
}

// Builds the database under a temporary name and renames it when it is complete, so a failure
// leaves no half-made file at path. The statements run in one transaction, so they take effect
// together.
void Db_engine::CreateDatabase(const QString& path, const QString& password, const QStringList& statements) {
    if (QFileInfo::exists(path))
        Throw(Db_err::database_exists, QStringLiteral("Database '%1' already exists.").arg(path));
    const QString temp = Make_temp_file(path);
    if (temp.isEmpty()) Throw_write_failure(errno, path, QStringLiteral("Cannot create the file"));
    try {
        {
            Connection c;
            // Error messages use this path, so they name the file the user asked for and not the
            // temporary one.
            c.path = path;
            Open_handle(c, temp, false, true, password);
            Exec(c, "BEGIN");
            for (const QString& s : statements) Exec(c, s.toUtf8().constData());
            Exec(c, "COMMIT");
        }
        // The block above has closed the connection, so the file is complete here. A plain header
        // must be there without a password and must be missing with one; otherwise the file is not
        // kept.
        if (Has_plain_header(temp) != password.isEmpty()) {
            Throw(Db_err::reserved, QStringLiteral("The new database '%1' was not written as asked.").arg(path));
        }
        // The new file keeps the owner-only access of the temporary file: it holds the user's items.
        if (!Sync_file(temp)) Throw_write_failure(errno, temp, QStringLiteral("Cannot write"));
        if (!Rename_no_replace(temp, path)) {
            // The file may have appeared since the first check; the rename does not replace it.
            if (errno == EEXIST)
                Throw(Db_err::database_exists, QStringLiteral("Database '%1' already exists.").arg(path));
            Throw_write_failure(errno, path, QStringLiteral("Cannot create the file"));
        }
    } catch (...) {
        Remove_temp_copy(temp);
        throw;
    }
    // The rename is an entry in the folder, so the folder is synced too, or a power cut could lose
    // the new name.
    Sync_folder_of(path);
}

void Db_engine::SetDateLocale(const QLocale& locale) {
    Set_date_locale(locale);
}
void Db_engine::ResetDateLocale() {
    Reset_date_locale();
}
QLocale Db_engine::DateLocale() {
    return Date_locale();
}

namespace dbi {

// Opens a closed connection again inside the same object, so a Database that holds it goes on
// working. The steps and their order are those of Open_connection and should be changed together.
// On an open connection it does nothing, even if the key differs.
void Reopen_connection(Connection& c, const QString& key) {
    if (c.Is_open()) return;
    const bool plain = Check_file(c.path, c.read_only, key);
    c.lock_fd = Lock_file(c.path, c.exclusive);
    if (c.lock_fd < 0) {
        if (errno == EWOULDBLOCK) {
            Throw(Db_err::file_in_use, QStringLiteral("Could not use '%1'; file already in use.").arg(c.path));
        }
        Throw(Db_err::cannot_open, QStringLiteral("Cannot open the file '%1' (%2).").arg(c.path, strerror(errno)));
    }
    Join_write_marks(c);
    try {
        Open_handle(c, c.path, c.read_only, false, plain ? QString() : key);
        if (c.exclusive) Exec(c, "PRAGMA locking_mode=EXCLUSIVE");
        Verify_handle(c);
    } catch (...) {
        // The object lives on after the error, unlike in Open_connection, so the handle and the
        // lock have to be given up here.
        c.Close();
        throw;
    }
}

}  // namespace dbi
