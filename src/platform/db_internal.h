#pragma once

// Shared by the engine's own files only.

#include <sqlite3.h>

#include <QHash>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/db_engine.h"

namespace dbi {

// How a column's values are read and written, from its declared type.
enum class Kind { none, text, integer, real, date_time, boolean, blob };

struct Declared {
    Kind kind = Kind::none;
    Db_type type = Db_type::text;
    int size = 0;
};
Declared Parse_declared_type(const char* decl);

struct Table_column {
    QString name;
    Declared declared;
    bool has_default = false;
};

struct Table_info {
    std::vector<Table_column> columns;
    int rowid_alias = -1;  // the INTEGER PRIMARY KEY column, which is the row id
};

class Statement_cache;

struct Held_key;
struct Held_key_delete {
    void operator()(Held_key* k) const;
};
// How a connection of an encrypted file was given its key (see db_keys.cpp).
struct Key_state {
    bool raw = false;   // the key derived from the password was given, not the password itself
    bool held = false;  // it holds a key kept for its file
    quint64 dev = 0, ino = 0, generation = 0;
    // A key derived for this connection, kept for the file's other connections once it has opened the file.
    std::unique_ptr<Held_key, Held_key_delete> pending;
};

struct Connection {
    sqlite3* db = nullptr;
    QString path;  // as the caller gave it, for messages
    QString key;   // the password in force ("" for a plain file)
    bool exclusive = false;
    bool read_only = false;
    int lock_fd = -1;
    int transaction_depth = 0;
    qint64 records_affected = 0;
    // Set by the SQL functions before they fail, so the failure keeps its number.
    int function_error = 0;
    QString function_error_text;
    // What the row id collector gives each row id to while a record set reads a table's row ids; null otherwise.
    // It may throw std::bad_alloc.
    void (*rowid_add)(void* to, qint64 id) = nullptr;
    void* rowid_to = nullptr;
    // The row ids of the table a record set over a whole table read last, in their order, with what the file and
    // the connection were then: while neither has changed, another such set takes them from here.
    struct Rowid_stamp {
        qint64 data_version = -1;    // moves with each commit of another connection
        qint64 schema_version = -1;  // moves with each change of the schema, and with a vacuum
        qint64 changes = -1;         // the rows this connection has changed so far
        bool operator==(const Rowid_stamp&) const = default;
    };
    struct Rowid_memo {
        QString table;
        Rowid_stamp stamp;
        std::vector<qint64> ids;
    } rowid_memo;
    std::unique_ptr<Statement_cache> statements;
    std::unordered_map<std::string, std::shared_ptr<Table_info>> tables;
    // Held by a thread that uses the connection apart from the window's thread (Database::LockForUse).
    std::mutex use;
    std::function<bool()> cancel_check;
    // The one thread that may use it (Database::SetOwnerThread); none recorded: any.
    std::atomic<std::thread::id> owner{};
    Key_state key_state;
    // A reader of a thread of its own (Db_engine::OpenReader) gives way to the writes of this process: a write that
    // finds the file held marks the time in write_wanted (shared by the connections to one file), and a reading that
    // began before that mark stops so that the write can go through (see Database::ReadRows).
    bool gives_way = false;
    std::shared_ptr<std::atomic<qint64>> write_wanted;
    // While ReadRows reads on a connection that gives way: when its statement began, whether it may stop for a
    // write now, and whether it did.
    qint64 reading_since = 0;
    bool may_give_way = false;
    bool gave_way = false;

    Connection();
    ~Connection();
    void Close();
    bool Is_open() const { return db != nullptr; }
    void Require_open() const;
    // Aborts at once when another thread than its owner uses it (when ORVANE_CHECK_DB_OWNER is set).
    void Require_owner() const;
    // True when the engine has rolled back an open transaction by itself (a full disk, an I/O error): until the
    // caller rolls back as well, no statement runs, so that none is committed on its own.
    bool Transaction_lost() const { return transaction_depth > 0 && db && sqlite3_get_autocommit(db); }
    void Require_transaction_intact() const;
    // Prepares (or reuses) a statement; the caller resets it when done.
    sqlite3_stmt* Prepare(const QByteArray& sql, bool cached = true);
    void Release(sqlite3_stmt* stmt, const QByteArray& sql, bool cached);
    [[noreturn]] void Fail(int rc, const QString& what = QString());
    std::shared_ptr<Table_info> Table(const QString& name);
    void Forget_tables() { tables.clear(); }
};

// Prepared statements by SQL text, least recently used first out.
class Statement_cache {
public:
    explicit Statement_cache(size_t capacity) : capacity_(capacity) {}
    ~Statement_cache() { Clear(); }
    sqlite3_stmt* Take(const QByteArray& sql);
    void Put(const QByteArray& sql, sqlite3_stmt* stmt);
    void Clear();

private:
    size_t capacity_;
    std::list<std::pair<QByteArray, sqlite3_stmt*>> items_;
};

[[noreturn]] void Throw(int number, const QString& description);

// Joins c to the marks of waiting writes of the file its lock_fd holds (after each opening: a change of password
// gives the file a new inode).
void Join_write_marks(Connection& c);
// A monotonic clock in nanoseconds, for the marks of waiting writes.
qint64 Now_ns();

// Gives a connection the aggregate a record set reads a table's row ids with, in one step rather than one per row.
void Register_rowid_collector(sqlite3* db, Connection* conn);

// The connections of this process, so that a password change can close and reopen every one that uses a file.
void Track_connection(const std::shared_ptr<Connection>& c);
// The open connections of this process to the file path leads to, each held under its lock (its thread waits) until
// the list goes.
struct Held_connections {
    std::vector<std::shared_ptr<Connection>> connections;
    std::vector<std::unique_lock<std::mutex>> in_use;
};
Held_connections Hold_open_connections_to(const QString& path);
// Fails (3260) when one of them is inside a transaction, and 3031 when one holds another key than old_key.
void Require_key_changeable(const Held_connections& held, const QString& path, const QString& old_key);
// Closes every connection of this process to the file path leads to (a reader of another thread finishes what it
// reads first), runs swap, which gives the file its new contents, and opens them again on new_key; when swap fails,
// on old_key. Fails (3260) when one of them is inside a transaction, and 3031 when one holds another key.
void Swap_file_under_connections(const QString& path, const QString& old_key, const QString& new_key,
                                 const std::function<void()>& swap);
// Opens a closed connection again as it was opened first (shared or exclusive, read-only or not), on key.
void Reopen_connection(Connection& c, const QString& key);
// Gives a newly opened handle the key of file for the password key: a key kept for this file and password when a
// connection of this process holds one, else the key derived here once (or, with engine_derives or where it
// cannot be derived here, the password, which the engine derives itself).
void Apply_key(Connection& c, const QString& file, bool create, const QString& key, bool engine_derives);
// After the key opened the file: a key derived for c is kept for the file's further connections.
void Keep_key(Connection& c);
// c lets go of its key; the key kept for its file is wiped when no connection holds it any more.
void Release_key(Connection& c);
// Wipes the key kept for the file path names (its password changes).
void Forget_key(const QString& path);
// Passwords turned into keys in this process so far, by the engine or here.
int Key_derivations();
// The engine's quick check of the file check is open on; raises 3049 when it finds damage.
void Quick_check(Connection& check);
QString Quote_identifier(const QString& name);
// The value a pragma gives (its first column), failing as a statement does.
qint64 Pragma_value(Connection& c, const QByteArray& pragma);

// The value a field of this kind holds after an assignment (3421 when it cannot hold it).
QVariant Canonical_value(const QVariant& value, Kind kind, const QString& field);
// Binds a value; a text is bound in place, so the variant must outlive the statement's next reset.
void Bind_value(sqlite3_stmt* stmt, int index, const QVariant& value);
void Bind_all(Connection& c, sqlite3_stmt* stmt, const QVariantList& params);

// A prepared statement for the length of a scope: reset (and given back to the cache) at its end, also on errors.
class Statement_guard {
public:
    Statement_guard(Connection& c, const QByteArray& sql, bool cached = true)
        : c_(c), sql_(sql), stmt_(c.Prepare(sql, cached)), cached_(cached) {}
    ~Statement_guard() { c_.Release(stmt_, sql_, cached_); }
    Statement_guard(const Statement_guard&) = delete;
    Statement_guard& operator=(const Statement_guard&) = delete;
    sqlite3_stmt* get() const { return stmt_; }

private:
    Connection& c_;
    QByteArray sql_;
    sqlite3_stmt* stmt_;
    bool cached_;
};

// The connection's helpers that the password change (db_password_change.cpp) shares with the connection.
void Exec(Connection& c, const char* sql);
void Open_handle(Connection& c, const QString& file, bool read_only, bool create, const QString& key,
                 bool engine_derives = false);
void Verify_handle(Connection& c);
[[noreturn]] void Throw_write_failure(int error, const QString& path, const QString& what);
std::shared_ptr<Connection> Open_connection(const QString& path, bool exclusive, bool read_only,
                                            const QString& password, bool tracked);
void Export_to(Connection& c, const QString& target, const QString& key, Connection& check);
void Export_with_progress(Connection& c, const QString& target, const QString& key, const QString& source,
                          const std::function<void(double)>& progress, Connection& check);
void Remove_temp_copy(const QString& temp);
void Require_single_name(const QString& real, const QString& path, const QString& what);

}  // namespace dbi
