#pragma once

// The calendar's statements as it opens, on a bare connection with the program's SQL functions: the item numbers of
// its three lists, what the rows each list shows as it is laid out and drawn hold, and the strip's count of dated
// rows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <vector>

#include "calendar/day_lists.h"
#include "platform/db_engine.h"

namespace bare {

// As many rows as a list reads contents for at once.
constexpr size_t kContent_block = 64;

inline QString Column_text(sqlite3_stmt* st, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

// Steps a prepared statement to its end, reading each row's first column as a number and the next ones as text.
inline std::vector<qint64> Step_rows(sqlite3_stmt* st, int text_columns) {
    std::vector<qint64> numbers;
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        numbers.push_back(sqlite3_column_int64(st, 0));
        for (int c = 1; c <= text_columns; ++c) sum += Column_text(st, c).size();
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(st);
    return numbers;
}

// What rows [from, to) of a list show, in one statement.
inline void List_contents(sqlite3* db, const std::vector<qint64>& numbers, size_t from, size_t to) {
    to = std::min(to, numbers.size());
    if (from >= to) return;
    QByteArray sql =
        "select item_nr, item_title, mark, item_id, date_expiry, date_remind, item_content from repos where item_nr "
        "in (?";
    for (size_t i = from + 1; i < to; ++i) sql += ",?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr);
    for (size_t i = from; i < to; ++i) sqlite3_bind_int64(st, static_cast<int>(i - from + 1), numbers[i]);
    Step_rows(st, 6);
}

// Runs the statements of the calendar opening on the day of now; gives the rows of its three lists.
inline qint64 Calendar_statements(sqlite3* db, const QDateTime& now) {
    qint64 rows = 0;
    for (List_kind kind : {List_kind::today, List_kind::expired, List_kind::calendar}) {
        const List_query q = List_sql(kind, now.date(), now, false, QString());
        const QByteArray sql = q.sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr);
        for (int i = 0; i < q.params.size(); ++i) {
            sqlite3_bind_double(st, i + 1, Db_date_value(q.params[i].toDateTime()));
        }
        const std::vector<qint64> numbers = Step_rows(st, 0);
        rows += static_cast<qint64>(numbers.size());
        // The first rows, and the block of the last row, whose size the view takes for every row.
        List_contents(db, numbers, 0, kContent_block);
        if (numbers.size() > kContent_block) {
            List_contents(db, numbers, numbers.size() - 1 - kContent_block / 4, numbers.size());
        }
    }
    sqlite3_stmt* strip = nullptr;
    sqlite3_prepare_v2(db, Strip_days_sql().toUtf8().constData(), -1, &strip, nullptr);
    int days = 0;
    while (sqlite3_step(strip) == SQLITE_ROW) days += sqlite3_column_type(strip, 0) != SQLITE_NULL;
    sqlite3_finalize(strip);
    benchmark::DoNotOptimize(days);
    return rows;
}

}  // namespace bare
