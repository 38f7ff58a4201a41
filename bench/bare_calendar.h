#pragma once

// The calendar's statements as it opens, on a bare connection with the program's SQL functions: the number of rows
// of its three lists, the item numbers of their first page, what the first rows of each list show, and the strip's
// count of entries per day.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCalendarWidget>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QString>
#include <QStringList>
#include <QStringListModel>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <array>
#include <vector>

#include "calendar/day_lists.h"
#include "platform/db_engine.h"

namespace bare {

// As many rows as a list reads contents for at once, and item numbers at once.
constexpr size_t kContent_block = 64;
constexpr int kPage = 512;

inline QString Column_text(sqlite3_stmt* st, int i) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

// Steps a prepared statement to its end, reading each row's first column as a number and the next ones as text;
// the second column's texts go to texts when it is given.
inline std::vector<qint64> Step_rows(sqlite3_stmt* st, int text_columns, QStringList* texts = nullptr) {
    std::vector<qint64> numbers;
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        numbers.push_back(sqlite3_column_int64(st, 0));
        for (int c = 1; c <= text_columns; ++c) {
            const QString text = Column_text(st, c);
            sum += text.size();
            if (texts && c == 1) *texts << text;
        }
    }
    benchmark::DoNotOptimize(sum);
    sqlite3_finalize(st);
    return numbers;
}

// What rows [from, to) of a list show, in one statement; their titles go to titles when it is given.
inline void List_contents(sqlite3* db, const std::vector<qint64>& numbers, size_t from, size_t to,
                          QStringList* titles = nullptr) {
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
    Step_rows(st, 6, titles);
}

// What the calendar shows as it opens: the first rows of its three lists and the strip's counts per day.
struct Calendar_shown {
    std::array<QStringList, 3> lists;
    std::array<qint64, 3> counts{};
    // The item number of each list's first row, 0 for an empty list.
    std::array<qint64, 3> first_items{};
    QHash<qint64, qint64> days;
};

inline sqlite3_stmt* Prepare(sqlite3* db, const List_query& q) {
    const QByteArray sql = q.sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr);
    for (int i = 0; i < q.params.size(); ++i) {
        const QVariant& p = q.params[i];
        if (p.typeId() == QMetaType::QDateTime) {
            sqlite3_bind_double(st, i + 1, Db_date_value(p.toDateTime()));
        } else {
            const QByteArray text = p.toString().toUtf8();
            sqlite3_bind_text(st, i + 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        }
    }
    return st;
}

// Runs the statements of the calendar opening on the day of now; gives the rows of its three lists, and what it
// shows to shown when it is given.
inline qint64 Calendar_statements(sqlite3* db, const QDateTime& now, Calendar_shown* shown = nullptr) {
    qint64 rows = 0;
    Calendar_shown local;
    Calendar_shown& out = shown ? *shown : local;
    int list = 0;
    for (List_kind kind : {List_kind::today, List_kind::expired, List_kind::calendar}) {
        sqlite3_stmt* count = Prepare(db, List_count_sql(kind, now.date(), now, false, QString()));
        if (sqlite3_step(count) == SQLITE_ROW) out.counts[list] = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
        rows += out.counts[list];
        const std::vector<qint64> numbers =
            Step_rows(Prepare(db, List_sql(kind, now.date(), now, false, QString(), nullptr, kPage)), 0);
        out.first_items[list] = numbers.empty() ? 0 : numbers.front();
        List_contents(db, numbers, 0, kContent_block, shown ? &out.lists[list] : nullptr);
        // The list shows as many rows as the program's list is given at first, the first page; only the first
        // block of them is read.
        if (shown) {
            while (out.lists[list].size() < static_cast<qsizetype>(numbers.size())) out.lists[list] << QString();
        }
        ++list;
    }
    sqlite3_stmt* strip = nullptr;
    sqlite3_prepare_v2(db, Strip_days_sql().toUtf8().constData(), -1, &strip, nullptr);
    QHash<qint64, qint64>& days = out.days;
    while (sqlite3_step(strip) == SQLITE_ROW) {
        const qint64 e = sqlite3_column_int64(strip, 0), r = sqlite3_column_int64(strip, 2);
        ++days[e];
        if (r != e) ++days[r];
    }
    sqlite3_finalize(strip);
    benchmark::DoNotOptimize(days.size());
    return rows;
}

// The floor of a window showing what the calendar shows, with no code of the program's: a month view with the bold
// days of today's month, the strip's 84 labels and three lists of the rows read, laid out in window.
inline void Calendar_floor(QWidget& window, const Calendar_shown& shown, const QDate& today) {
    auto* grid = new QGridLayout(&window);
    auto* month = new QCalendarWidget(&window);
    month->setSelectedDate(today);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (auto it = shown.days.cbegin(); it != shown.days.cend(); ++it) {
        const QDate d = Db_date_time(static_cast<double>(it.key())).date();
        if (d.year() == today.year() && d.month() == today.month()) month->setDateTextFormat(d, bold);
    }
    grid->addWidget(month, 0, 0, 1, 3);
    auto* strip = new QHBoxLayout;
    for (int i = 0; i < 42; ++i) {
        auto* column = new QVBoxLayout;
        const QDate d = today.addDays(i - 1);
        column->addWidget(new QLabel(QString::number(d.day()), &window));
        const qint64 n = shown.days.value(QDate(1899, 12, 30).daysTo(d));
        column->addWidget(new QLabel(n ? QString::number(n) : QString(), &window));
        strip->addLayout(column);
    }
    grid->addLayout(strip, 1, 0, 1, 3);
    for (int i = 0; i < 3; ++i) {
        auto* list = new QListView(&window);
        list->setUniformItemSizes(true);
        list->setModel(new QStringListModel(shown.lists[static_cast<size_t>(i)], list));
        grid->addWidget(list, 2, i);
    }
}

}  // namespace bare
