/*
 * Reads the rows and columns of queries from SQLite statements. ReadRows binds the parameters,
 * steps the statement and calls back once per row with a Row_view, whose readers look straight
 * into the statement's current row. Readers by index check the index first and raise
 * item_not_found. While a read may give way, flags on the connection decide whether an interrupted
 * step starts the query over or fails.
 */
#include <QScopeGuard>

#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/db_internal.h"

using namespace dbi;

namespace {

// SQLite leaves reading a column out of range undefined, hence this check before each read. With
// three columns, 0 to 2 pass and 3 raises.
void Require_column(sqlite3_stmt* st, int index) {
    if (index < 0 || index >= sqlite3_column_count(st)) {
        Throw(Db_err::item_not_found, QStringLiteral("Item not found in this collection (field %1).").arg(index));
    }
}

}  // namespace

bool Row_view::IsNull(int index) const {
    Require_column(st_, index);
    return sqlite3_column_type(st_, index) == SQLITE_NULL;
}

bool Row_view::IsBlob(int index) const {
    Require_column(st_, index);
    return sqlite3_column_type(st_, index) == SQLITE_BLOB;
}

qint64 Row_view::Int(int index) const {
    Require_column(st_, index);
    return sqlite3_column_int64(st_, index);
}

// Null gives an empty QVariant, numbers and readable texts a date, and any other text comes back
// as it stands, so callers must look at the type they get.
QVariant Row_view::Date(int index) const {
    Require_column(st_, index);
    switch (sqlite3_column_type(st_, index)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return Db_date_time(sqlite3_column_double(st_, index));
        default: {
            const QString s = Text(index);
            if (const auto d = Db_parse_date(s, Date_locale())) return *d;
            return s;
        }
    }
}

// Of columns with the same name the first wins. The -1 for an unknown name makes the readers by
// index raise.
int Row_view::ColumnIndex(QByteArrayView name) const {
    for (int c = 0; c < sqlite3_column_count(st_); ++c) {
        if (QByteArrayView(sqlite3_column_name(st_, c)).compare(name, Qt::CaseInsensitive) == 0) return c;
    }
    return -1;
}

// The view points into SQLite's own memory and holds only until the next step or reset; Text makes
// a copy that lasts.
QByteArrayView Row_view::Utf8(int index) const {
    Require_column(st_, index);
    // The text is fetched before its length, because this call may convert the value to UTF-8 and
    // the length must be that of the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, index));
    return text ? QByteArrayView(text, sqlite3_column_bytes(st_, index)) : QByteArrayView();
}

QString Row_view::Text(int index) const {
    return QString::fromUtf8(Utf8(index));
}

QVariant Row_view::Value(int index) const {
    Require_column(st_, index);
    // The storage class of this one value decides, not the column's declared type, so rows may
    // differ in type within a column.
    switch (sqlite3_column_type(st_, index)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(st_, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st_, index);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st_, index)),
                              sqlite3_column_bytes(st_, index));
        default:
            return Text(index);
    }
}

void Database::ReadRows(const QString& sql, const QVariantList& params,
                        const std::function<void(const Row_view&)>& row) {
    ReadRows(sql, params, row, {});
}

void Database::ReadRows(const QString& sql, const QVariantList& params, const std::function<void(const Row_view&)>& row,
                        const std::function<void()>& restart) {
    Connection& c = *conn_;
    const QByteArray text = sql.toUtf8();
    Statement_guard guard(c, text);
    sqlite3_stmt* st = guard.get();
    // The second test also refuses a write that returns columns, such as INSERT with RETURNING.
    if (sqlite3_column_count(st) == 0 || !sqlite3_stmt_readonly(st)) {
        Throw(Db_err::invalid_operation, QStringLiteral("Invalid operation: the query returns no rows."));
    }
    Bind_all(c, st, params);
    const Row_view view(st);
    // Runs on every way out, including an exception from the row callback, so the connection does
    // not keep giving way after the read.
    const auto stop_giving_way = qScopeGuard([&c] {
        c.may_give_way = false;
        c.gave_way = false;
    });
    bool handed = false;
    c.reading_since = Now_ns();
    c.may_give_way = c.gives_way;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) return;
        if ((rc & 0xFF) == SQLITE_INTERRUPT && c.gave_way) {
            // The statement let its lock go for a write of this process; it reads again from the start, which waits
            // until that write is done.
            c.gave_way = false;
            // A reset keeps the bound parameters, so they need not be bound again.
            sqlite3_reset(st);
            // The caller drops the rows it has already taken, or it would get them twice. Without
            // a restart callback, giving way ended at the first row.
            if (handed) restart();
            handed = false;
            c.reading_since = Now_ns();
            c.may_give_way = true;
            continue;
        }
        if (rc != SQLITE_ROW) c.Fail(rc, sql);
        handed = true;
        // Rows handed over cannot be taken back without the caller.
        if (!restart) c.may_give_way = false;
        row(view);
    }
}

std::vector<Db_field> Database::QueryFields(const QString& sql) {
    Connection& c = *conn_;
    Statement_guard guard(c, sql.toUtf8());
    sqlite3_stmt* st = guard.get();
    if (sqlite3_column_count(st) == 0 || !sqlite3_stmt_readonly(st)) {
        Throw(Db_err::invalid_operation, QStringLiteral("Invalid operation: the query returns no rows."));
    }
    std::vector<Db_field> fields;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
        // SQLite has no declared type for an expression such as count(*) and passes null here.
        const Declared declared = Parse_declared_type(sqlite3_column_decltype(st, i));
        fields.push_back({QString::fromUtf8(sqlite3_column_name(st, i)), declared.type, declared.size});
    }
    return fields;
}
