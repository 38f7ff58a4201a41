#pragma once

#include <QAnyStringView>
#include <QByteArrayView>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/app_error.h"
#include "platform/db_fwd.h"

struct sqlite3_stmt;

// Error numbers of the database engine that callers test; every one comes as an App_error.
namespace Db_err {
constexpr int out_of_memory = 7;
constexpr int object_not_set = 91;  // no database open
constexpr int reserved = 3000;      // an engine error without a number of its own
constexpr int invalid_argument = 3001;
constexpr int update_without_edit = 3020;
constexpr int no_current_record = 3021;
constexpr int duplicate_key = 3022;
constexpr int file_not_found = 3024;
constexpr int disk_full = 3026;
constexpr int read_only = 3027;
constexpr int not_valid_password = 3031;
constexpr int no_transaction = 3034;
constexpr int disk_error = 3043;
constexpr int file_in_use = 3045;
constexpr int damaged = 3049;
constexpr int cannot_open = 3051;
constexpr int cancelled = 3059;  // the caller's cancel check stopped the statement
constexpr int too_few_parameters = 3061;
constexpr int select_in_execute = 3065;
constexpr int syntax_error = 3075;
constexpr int table_not_found = 3078;
constexpr int undefined_function = 3085;
constexpr int invalid_sql = 3129;
constexpr int characters_after_end = 3142;
constexpr int field_not_updatable = 3164;
constexpr int record_deleted = 3167;
constexpr int database_exists = 3204;
constexpr int invalid_operation = 3219;
constexpr int locked = 3260;
constexpr int item_not_found = 3265;
constexpr int unrecognized_format = 3343;
constexpr int object_invalid = 3420;
constexpr int conversion_error = 3421;
constexpr int type_mismatch = 3464;
constexpr int shared_password_change = 3621;
}  // namespace Db_err

// Field types, numbered as the old engine numbers them (a date/time field is 8).
enum class Db_type {
    boolean = 1,
    integer = 3,
    long_integer = 4,
    real = 7,
    date_time = 8,
    binary = 9,
    text = 10,
    memo = 12
};

struct Db_field {
    QString name;
    Db_type type = Db_type::text;
    int size = 0;  // characters of a text field, 0 when unlimited
};

namespace dbi {
struct Connection;
}

// A record set: the rows of a query, read at once, walked with the Move operations. A query over one table (a
// join whose columns all come from one table included) can change its rows: Edit/AddNew, set fields, Update.
// In such a set a long text or binary value is not copied with the rows: it is read from its table row (with those
// of the next rows) when it is asked for, and shows the row as it is then ("Record is deleted" when the row is
// gone). A query whose last run read such values row after row copies them with the rows the next time.
// A set of all the rows of one table ("SELECT ... FROM table", or the table's name) that has an index reads only
// their row ids at once (from the index); each row is read when it is first asked for, a batch of rows at a time,
// with the columns asked for so far, and the set keeps the values of its last batches only. Such a row shows its
// table row as it is when it is read: another connection's change shows, and a row deleted meanwhile is "Record is
// deleted".
class Recordset {
public:
    enum class Edit_mode { none, edit, add };

    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    bool Eof() const;
    bool Bof() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    qint64 RecordCount() const;
    // The row ids of the set's rows in its order (deleted ones left out), known without reading a row the set has not
    // read yet; none for a set that cannot change its rows (it knows no row ids).
    std::vector<qint64> RowIds() const;
    // Position of the current row from 0; -1 without one.
    qint64 AbsolutePosition() const;
    void SetAbsolutePosition(qint64 position);

    int FieldCount() const;
    QString FieldName(int index) const;
    Db_field FieldInfo(int index) const;
    int FieldIndex(QAnyStringView name) const;  // -1 when there is no such field; names ignore case
    // Null is an invalid QVariant; date/time fields give QDateTime.
    QVariant Field(QAnyStringView name) const;
    QVariant Field(int index) const;
    void SetField(QAnyStringView name, const QVariant& value);
    void SetField(int index, const QVariant& value);

    bool Updatable() const;
    Edit_mode EditMode() const;
    void AddNew();
    void Edit();
    // Writes the row; a new row is appended at the end of the set, and the current row stays where it was.
    void Update();
    void CancelUpdate();
    void Delete();
    // Makes the row written last by Update current.
    void MoveLastModified();
    // The item number (row id) of the row written last by Update.
    qint64 LastInsertId() const;
    void Close();
    bool IsOpen() const;

private:
    friend class Database;
    struct Impl;
    explicit Recordset(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// One row of a query read forward (Database::ReadRows), as the engine holds it: nothing is copied until asked for,
// and the row is valid only while the caller's function runs.
class Row_view {
public:
    bool IsNull(int index) const;
    bool IsBlob(int index) const;
    qint64 Int(int index) const;
    // A date column's value as the record set gives it: a QDateTime, a text that is no date as it stands, or Null.
    QVariant Date(int index) const;
    QString Text(int index) const;
    // The value as stored (a number, a text, bytes, or Null), to be given back to the engine unchanged.
    QVariant Value(int index) const;
    // The value as UTF-8 text without a copy (a number as its text; empty for Null).
    QByteArrayView Utf8(int index) const;
    // The place of a column in the select list by its name, ignoring case; -1 when it is not there.
    int ColumnIndex(QByteArrayView name) const;

private:
    friend class Database;
    explicit Row_view(sqlite3_stmt* st) : st_(st) {}
    sqlite3_stmt* st_;
};

class Table_def {
public:
    const QString& Name() const { return name_; }
    std::vector<Db_field> Fields() const;
    // Appends a column at the end of the table; existing rows get Null.
    void AppendField(const QString& name, Db_type type, int size = 0);

private:
    friend class Database;
    Table_def(std::shared_ptr<dbi::Connection> conn, QString name) : conn_(std::move(conn)), name_(std::move(name)) {}
    std::shared_ptr<dbi::Connection> conn_;
    QString name_;
};

// What opening a further connection to a file needs. Taken on the thread that uses the connection it comes from; a
// connection may be opened from it on any thread (Db_engine::OpenReader).
struct Db_file_spec {
    QString path;
    QString password;
    bool operator==(const Db_file_spec& other) const = default;
};

// One connection to a database file. SQL texts run in the dialect of the item database: like with "*", "?", "#"
// and [...] ignoring case, cvdate, val, len, now; dates are days since 1899-12-30.
class Database {
public:
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const QString& Name() const;  // the path it was opened with
    bool IsOpen() const;
    bool Exclusive() const;
    // The file this connection holds open, as device and inode numbers: the one it opened wherever that went since,
    // or the new one after a change of password. Nothing when it is closed.
    std::optional<std::pair<quint64, quint64>> HeldFileId() const;
    bool ReadOnly() const;
    void Close();
    // A further shared connection to the same file, opened with the password in force on this one.
    std::unique_ptr<Database> OpenSecondConnection() const;
    // The file and the password in force, for a connection of another thread.
    Db_file_spec Spec() const;

    // A connection used by a thread of its own holds this for each use: a password change, which closes and opens
    // again every connection of the process to its file on the window's thread, waits until the use has ended.
    std::unique_lock<std::mutex> LockForUse();
    // The one thread that may use this connection from now on: the program's connection goes to long work and comes
    // back. A default id lets any thread use it. With ORVANE_CHECK_DB_OWNER set (the tests set it) it aborts when
    // another thread uses a connection that has an owner, where the two would otherwise race inside the engine unseen.
    void SetOwnerThread(std::thread::id owner);
    // Asked every few thousand steps of a running statement; true stops it with error 3059 (cancelled). Called on
    // the thread that runs the statement. An empty function removes the check.
    void SetCancelCheck(std::function<bool()> cancelled);
    // On a reader that gives way (Db_engine::OpenReader), inside ReadRows: whether a write of another connection of
    // the process waits for the file this reading holds. A caller that waits between two rows stops waiting then, so
    // that the reading's next steps let the file go.
    bool WriteWaiting() const;

    // A select, or a table name for all of its rows. Parameters bind to "?" in order.
    Recordset_ptr OpenRecordset(const QString& sql, const QVariantList& params = {});
    // A select whose rows are handed to row one at a time and kept nowhere: for a caller that looks at each row once,
    // in order. Columns are known by their place in the select list. row must not use this connection (a write could
    // move rows the statement has still to read); what it throws ends the reading and leaves the call.
    void ReadRows(const QString& sql, const QVariantList& params, const std::function<void(const Row_view&)>& row);
    // The same on a reader of a thread of its own (Db_engine::OpenReader), which gives way to the writes of this
    // process: a write of another connection of the process that finds the file held by this reading stops it (the
    // reading lets its lock go within about a millisecond), and it begins again from the first row once the write is
    // done, after restart is called (the rows handed over so far are to be forgotten). Without restart it gives way
    // only until it hands over its first row. Nothing of this on any other connection.
    void ReadRows(const QString& sql, const QVariantList& params, const std::function<void(const Row_view&)>& row,
                  const std::function<void()>& restart);
    // The columns a select gives, in order, with their types as declared (text for a column that is no table's own
    // column); no row is read.
    std::vector<Db_field> QueryFields(const QString& sql);
    // An action query; returns the number of rows it touched.
    qint64 Execute(const QString& sql, const QVariantList& params = {});
    qint64 RecordsAffected() const;
    qint64 LastInsertId() const;

    // Transactions nest; Close rolls back what is not committed.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    int TransactionDepth() const;

    Table_def TableDef(const QString& name);
    QStringList TableNames();

    // Only on an exclusive connection; the old password must match. An empty new password removes it.
    void NewPassword(const QString& old_password, const QString& new_password);
    // Writes a consistent copy of the open database to target with the same password. The copy is checked and
    // synced before it takes the name in one step (replacing a file of that name), so target is never half written.
    // A shared connection can do it while other connections use the file. A target that is a symbolic link is
    // refused (error 3051): the copy is never written through one. The copy is readable by its owner alone.
    void SaveCopyAs(const QString& target);

    // The share of the file's pages that are free (0 for a file without pages).
    double FreePageShare();
    // A number that changes whenever another connection (of this process or another) has written to the file since
    // this one last looked.
    qint64 DataVersion();
    // The rows this connection has inserted, changed or deleted since it was opened: with DataVersion, whether
    // anything was written to the file since a caller last looked.
    qint64 ChangeCount() const;
    // Inside a transaction: writes the pages it has changed so far into the file (not yet committed; a rollback
    // still undoes them), so that the commit has only the rest to write. False when another connection holds the
    // file meanwhile and nothing was written.
    bool WriteChangedPages();
    // Only on an exclusive connection: writes a compacted copy of the file into target, which must not exist, as
    // Db_engine::CompactDatabase does, then closes this connection. On a failure it stays open as it was.
    void CompactInto(const QString& target, const std::function<void(double done)>& progress = {});
    // An exclusive connection becomes a shared one: other connections may open the file from now on. This spares
    // opening the file anew (and for an encrypted file, deriving its key again).
    void ShareAccess();

private:
    friend class Db_engine;
    friend class Repeated_query;
    explicit Database(std::shared_ptr<dbi::Connection> conn);
    std::shared_ptr<dbi::Connection> conn_;
};

// An action query prepared once and run again and again, for a caller that writes many rows alike through one
// connection (which must stay open meanwhile). The values are bound by their place, from 1, and are cleared after
// each run; a text bound in place must stay as it is until then.
class Repeated_query {
public:
    Repeated_query(Database& db, const QString& sql);
    ~Repeated_query();
    Repeated_query(const Repeated_query&) = delete;
    Repeated_query& operator=(const Repeated_query&) = delete;

    void Bind_number(int index, qint64 value);
    // As Database::Execute binds it.
    void Bind(int index, const QVariant& value);
    // Valid UTF-8, bound where it is (not copied).
    void Bind_utf8(int index, QByteArrayView text);
    // Runs the query with the values bound, failing as Database::Execute does; returns the rows it touched.
    qint64 Run();

private:
    std::shared_ptr<dbi::Connection> conn_;
    QByteArray sql_;
    sqlite3_stmt* stmt_;
};

// A change of the password of a file that connections of this process may hold open, in two steps: the copy with
// the new password (the long part, on any thread, while the connections go on reading the file), then the swap (on
// the connections' thread, short). Until Commit the file is as it was; the copy goes with the object.
class Password_change {
public:
    ~Password_change();
    Password_change(const Password_change&) = delete;
    Password_change& operator=(const Password_change&) = delete;

    // Writes the copy beside the file, checks it (the engine's quick check) and syncs it; progress is told the share
    // done now and then, on the thread that copies.
    void Copy(const std::function<void(double done)>& progress = {});
    // Fails (3260) when something was written to the file since Copy began, or a connection of the process to the
    // file is inside a transaction; else every such connection is closed (a reader of another thread finishes what
    // it reads first), the copy takes the file's name in one step, and they are opened again on the new password
    // (on the old one when the swap fails).
    void Commit();

private:
    friend class Db_engine;
    struct Impl;
    explicit Password_change(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

class Db_engine {
public:
    // Shared: other connections may open the file too. Exclusive: nothing else can open it while this one holds it.
    // A file without a password opens whatever password is given.
    static std::unique_ptr<Database> OpenDatabase(const QString& path, bool exclusive, bool read_only,
                                                  const QString& password);
    // A shared, read-only connection for a thread of its own (see Database::LockForUse). Its readings give way to the
    // writes of the other connections of this process (see Database::ReadRows), so that no write waits behind it.
    static std::unique_ptr<Database> OpenReader(const Db_file_spec& spec);
    // Writes a compacted copy of source into target, which must not exist; the copy keeps the password, or takes
    // new_password when one is given. target is noted as a temporary file until the caller renames or removes it.
    static void CompactDatabase(const QString& source, const QString& target, const QString& password);
    static void CompactDatabase(const QString& source, const QString& target, const QString& password,
                                const QString& new_password);
    // Compacts as CompactDatabase does, but only when the free pages are more than min_free_share of the file's
    // pages; returns whether it did (target is not made otherwise).
    static bool CompactDatabaseIfWorthwhile(const QString& source, const QString& target, const QString& password,
                                            double min_free_share);
    // Changes the password of a file that connections of this process may hold open: each is closed for the change
    // and opened again on the new password (on the old one when the change fails), so its owner goes on using it.
    // The file is rewritten through a checked copy that takes its name in one step; it fails (3260) while one of
    // those connections is inside a transaction, and 3031 when old_password is not the file's password.
    static void ChangePassword(const QString& path, const QString& old_password, const QString& new_password);
    // The same in its two steps (see Password_change); the checks of ChangePassword are made here.
    static std::unique_ptr<Password_change> BeginPasswordChange(const QString& path, const QString& old_password,
                                                                const QString& new_password);
    // A new database with the four tables of the organiser; the file must not exist.
    static void CreateDatabase(const QString& path, const QString& password);
    // A new database made by the given statements (tools and tests that need another shape).
    static void CreateDatabase(const QString& path, const QString& password, const QStringList& statements);
    // The statements that make the organiser's four tables with their indexes.
    static QStringList OrganiserSchema();
    // The statement that makes the unique key of the items (the index repos_item).
    static QString ItemKeyIndex();
    // The indexes that only speed up queries, each made only when missing: a file made by an older version gets
    // them when it is opened.
    static QStringList OrganiserIndexes();
    // True when the file starts with the header of an unencrypted database.
    static bool IsPlainDatabaseFile(const QString& path);
    // Why the file is not a database of the organiser ("" when it is): the four tables with their columns must be
    // there. Looking writes nothing to the file and leaves nothing beside it; a wrong password fails as in
    // OpenDatabase.
    static QString OrganiserFileProblem(const QString& path, const QString& password);
    // Opens the file exclusively for writing once it is known to be a database of the organiser: the same checks as
    // OrganiserFileProblem, made on the connection itself before anything is written, so that the key of an
    // encrypted file is derived once. Null with *problem set when the file is not the organiser's; it is then left
    // as it was.
    static std::unique_ptr<Database> OpenOrganiserDatabase(const QString& path, const QString& password,
                                                           QString* problem);

    // The regional settings that cvdate reads typed dates with (day/month order, month names, AM/PM).
    static void SetDateLocale(const QLocale& locale);
    static void ResetDateLocale();
    static QLocale DateLocale();
};

// Dates as the database keeps them: days since 1899-12-30, the time of day as the fraction. They are wall-clock
// values with no time zone, held in QDateTime as UTC so that no zone rule moves or refuses them (the hour skipped
// when summer time starts exists here too) and no conversion reads the zone.
double Db_date_value(const QDateTime& d);
QDateTime Db_date_time(double value);
QDateTime Wall_clock(const QDate& date, const QTime& time = QTime(0, 0));
// The same date and time of day as a wall-clock value.
QDateTime Wall_clock(const QDateTime& d);
