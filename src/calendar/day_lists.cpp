/*
 * Turns the dated items into day lists: it builds the statements, reads rows in stages and makes
 * each row's text. Halves gives the conditions that both the count and the rows use, so the two
 * agree on what a list holds. Read_list_start counts, reads a first page of keys and marks its
 * records pending; Read_pending_records then fills in what a row shows, and List_row_text composes
 * it. A List_key taken from the last row lets List_sql go on from there. The last part counts
 * items per day from whole-day numbers.
 */
#include "calendar/day_lists.h"

#include <QHash>
#include <QLocale>
#include <QVariant>
#include <algorithm>
#include <array>
#include <utility>

#include "core/database.h"
#include "core/items.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"

namespace {

// A list reads its item numbers in their order, from the dated indexes alone: the due list may hold tens of thousands
// of rows. What a row shows is read for the rows on view (Read_pending_records).
const QString kColumns = QStringLiteral("item_nr, date_expiry, mark, seq");

// Seconds are cut off, not rounded, so 00:00:45 counts as midnight in Format_list_date.
QDateTime To_minute(const QDateTime& d) {
    return QDateTime(d.date(), QTime(d.time().hour(), d.time().minute()), d.timeSpec());
}

QString Time_text(const QTime& t) {
    const QLocale locale = Regional_locale();
    if (Times_are_12_hour()) return locale.toString(t, QStringLiteral("h:mm AP"));
    return t.toString(QStringLiteral("HH:mm"));
}

}  // namespace

std::optional<List_kind> List_kind_of(const QString& name) {
    if (name.compare("calendar", Qt::CaseInsensitive) == 0) return List_kind::calendar;
    if (name.compare("today", Qt::CaseInsensitive) == 0) return List_kind::today;
    if (name.compare("expired", Qt::CaseInsensitive) == 0) return List_kind::expired;
    return std::nullopt;
}

QString List_kind_name(List_kind kind) {
    switch (kind) {
        case List_kind::calendar:
            return QStringLiteral("calendar");
        case List_kind::today:
            return QStringLiteral("today");
        case List_kind::expired:
            break;
    }
    return QStringLiteral("expired");
}

// Blank filters add nothing, and two blank ones give an empty string, which Halves takes as no
// condition. A mark filter of "not home" with the category "work" asks for items whose mark is
// missing or lacks home, and whose category contains work.
QString Calendar_filter(const QString& mark_filter, const QString& cat_filter) {
    QString mark;
    if (!mark_filter.trimmed().isEmpty()) {
        if (mark_filter.left(4).compare("not ", Qt::CaseInsensitive) == 0) {
            // An item without a mark does not contain the text either.
            mark = " (mark is null or mark not like '*" + Sql_quote(mark_filter.mid(4)) + "*') ";
        } else {
            mark = " (mark like '*" + Sql_quote(mark_filter) + "*') ";
        }
    }
    QString cat;
    if (!cat_filter.trimmed().isEmpty()) cat = " (cat like '*" + Sql_quote(cat_filter) + "*') ";
    if (!mark.isEmpty() && !cat.isEmpty()) return mark + " AND " + cat;
    return mark.isEmpty() ? cat : mark;
}

namespace {

// The two halves of a list: the items whose expiry is in the list's range, and those whose reminder is and whose
// expiry is not. They do not overlap, so that the expiry half comes in its index's order and only the few reminded
// items not yet due are sorted: the first rows of a due list of tens of thousands are found without sorting them all.
struct List_halves {
    QString expiry, remind;
    QVariantList expiry_params, remind_params;
};

List_halves Halves(List_kind kind, const QDate& day, const QDateTime& now, bool hide_expired_today,
                   const QString& filter) {
    const bool expired = kind == List_kind::expired;
    // A day ends before the next midnight: for 10 May an expiry at 23:59 belongs to the list and
    // one at 00:00 on 11 May does not. The expired list has one bound: now, itself included, or
    // the start of today, excluded, when today's items are hidden.
    const QVariantList bounds = expired ? QVariantList{hide_expired_today ? Wall_clock(now.date()) : Wall_clock(now)}
                                        : QVariantList{Wall_clock(day), Wall_clock(day.addDays(1))};
    const auto in_range = [&](const QString& date) {
        return expired ? date + (hide_expired_today ? "<?" : "<=?") : date + ">=? and " + date + "<?";
    };
    const QString also = filter.isEmpty() ? QString() : " AND " + filter;
    List_halves h;
    h.expiry = "date_expiry is not null and " + in_range("date_expiry") + also;
    // The null test inside the negation matters: for an item without an expiry the bare comparison
    // would be Null, its negation Null too, and an item with only a reminder would drop out of the
    // list.
    h.remind = "date_remind is not null and " + in_range("date_remind") + " and not (date_expiry is not null and " +
               in_range("date_expiry") + ")" + also;
    h.expiry_params = bounds;
    h.remind_params = bounds + bounds;
    return h;
}

// The rows after key in the order expiry, mark, seq, item number, where Null comes first. The half read by its
// expiry starts at the key's; the other half is read by its reminder, so its expiry is no way in.
QString After(const List_key& key, bool by_expiry, QVariantList& params) {
    const std::array<std::pair<QString, QVariant>, 3> columns{
        {{"date_expiry", key.expiry}, {"mark", key.mark}, {"seq", key.seq}}};
    // Built from the innermost column outwards. A key with expiry E, no mark, seq 2 and item 7
    // becomes: seq above 2, or seq 2 and item above 7; around it, any mark, or no mark and the
    // former; around that, expiry after E, or expiry E and the former. The values go in front at
    // each step and end as E, E, 2, 2, 7, in the order of the question marks.
    QString sql = "item_nr>?";
    QVariantList tail{key.item_nr};
    for (auto it = columns.rbegin(); it != columns.rend(); ++it) {
        const auto& [column, value] = *it;
        // The unary plus leaves the value as it is but keeps SQLite from choosing an index on the
        // column.
        const QString name = !by_expiry && column == "date_expiry" ? "+" + column : column;
        QVariantList p;
        if (value.isNull()) {
            sql = "(" + name + " is not null or (" + name + " is null and " + sql + "))";
        } else {
            sql = "(" + name + ">? or (" + name + "=? and " + sql + "))";
            p = {value, value};
        }
        tail = p + tail;
    }
    if (by_expiry && !key.expiry.isNull()) {
        // The condition implies this already, but a plain lower bound lets the index start at the
        // key instead of at the beginning of the range.
        sql = "date_expiry>=? and " + sql;
        tail.prepend(key.expiry);
    }
    params += tail;
    return sql;
}

}  // namespace

List_query List_sql(List_kind kind, const QDate& day, const QDateTime& now, bool hide_expired_today,
                    const QString& filter, const List_key* after, int limit) {
    const List_halves h = Halves(kind, day, now, hide_expired_today, filter);
    List_query q;
    const auto half = [&](const QString& where, const QVariantList& params, bool by_expiry) {
        // Values are bound by position, so each half appends its own bounds and then those of the
        // key, in step with its text. For the same reason the expiry half must be built first.
        q.params += params;
        QString sql = "select " + kColumns + " from repos where " + where;
        if (after) sql += " and " + After(*after, by_expiry, q.params);
        return sql;
    };
    q.sql = half(h.expiry, h.expiry_params, true);
    // No item is in both halves, so union all needs no search for duplicates. The item number at
    // the end makes the order total; without it a page could repeat or skip rows with equal
    // expiry, mark and seq.
    q.sql += " union all " + half(h.remind, h.remind_params, false) + " order by date_expiry, mark, seq, item_nr";
    if (limit >= 0) q.sql += " limit " + QString::number(limit);
    return q;
}

List_query List_count_sql(List_kind kind, const QDate& day, const QDateTime& now, bool hide_expired_today,
                          const QString& filter, bool indexed) {
    const List_halves h = Halves(kind, day, now, hide_expired_today, filter);
    List_query q;
    // A filter reads the mark and the category, which only the dated index holds.
    const QString expiry_index = indexed && filter.isEmpty() ? QStringLiteral(" indexed by repos_expiry") : QString();
    q.sql = "select (select count(*) from repos" + expiry_index + " where " + h.expiry +
            ") + (select count(*) from repos where " + h.remind + ")";
    q.params = h.expiry_params + h.remind_params;
    return q;
}

List_key List_key_of(const Row_view& row) {
    return {row.Value(1), row.Value(2), row.Value(3), row.Int(0)};
}

void Read_pending_records(std::vector<List_record>& records, size_t from, size_t to) {
    to = std::min(to, records.size());
    QHash<qint64, size_t> pending;
    QVariantList numbers;
    for (size_t i = from; i < to; ++i) {
        if (!records[i].pending) continue;
        // Cleared before the read, so an item that is gone or a read that fails is not asked for
        // again.
        records[i].pending = false;
        pending.insert(records[i].item_nr, i);
        numbers << records[i].item_nr;
    }
    if (numbers.isEmpty()) return;
    QString marks = QStringLiteral("?");
    for (qsizetype i = 1; i < numbers.size(); ++i) marks += QStringLiteral(",?");
    // An item deleted since the list was read keeps an empty row.
    enum { kNr, kTitle, kMark, kId, kExpiry, kRemind, kContent };
    Open_database().ReadRows(
        "select item_nr, item_title, mark, item_id, date_expiry, date_remind, item_content from repos where item_nr in "
        "(" +
            marks + ")",
        numbers, [&](const Row_view& row) {
            const auto it = pending.constFind(row.Int(kNr));
            if (it == pending.cend()) return;
            List_record& r = records[*it];
            r.title = row.Text(kTitle);
            r.mark = row.Text(kMark);
            r.item_id = row.Text(kId);
            r.expiry = Date_of(row.Date(kExpiry));
            r.remind = Date_of(row.Date(kRemind));
            r.content = row.Text(kContent);
        });
}

List_start Read_list_start(List_kind kind, const QDate& day, const QDateTime& now, bool hide_expired_today,
                           const QString& filter, bool first_page) {
    Database& db = Open_database();
    List_start start;
    const auto read_count = [&](bool indexed) {
        const List_query counted = List_count_sql(kind, day, now, hide_expired_today, filter, indexed);
        db.ReadRows(counted.sql, counted.params, [&start](const Row_view& row) { start.count = row.Int(0); });
    };
    try {
        read_count(true);
    } catch (const App_error& e) {
        // A file that could not be upgraded (read-only, or held by another instance) lacks the narrow index.
        if (e.number() != Db_err::reserved) throw;
        read_count(false);
    }
    if (start.count <= 0 || !first_page) return start;
    const List_query q = List_sql(kind, day, now, hide_expired_today, filter, nullptr, static_cast<int>(kList_page));
    db.ReadRows(q.sql, q.params, [&start](const Row_view& row) {
        start.first.emplace_back();
        start.first.back().item_nr = row.Int(0);
        start.first.back().pending = true;
        start.last = List_key_of(row);
    });
    Read_pending_records(start.first, 0, kList_content_block);
    return start;
}

QDateTime Date_of(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime) return Wall_clock(v.toDateTime());
    bool ok = false;
    const double number = v.toDouble(&ok);
    // Text such as "45000" would convert to a number as well, but text is read only as an ISO
    // date.
    if (ok && v.metaType().id() != QMetaType::QString) {
        const QDateTime d = Db_date_time(number);
        return d.isValid() ? d : QDateTime();
    }
    const QDateTime d = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
    return d.isValid() ? Wall_clock(d) : QDateTime();
}

bool Times_are_12_hour() {
    // A late hour tells the two clocks apart: 23:00 written as "11:00 PM" ends in m, written as
    // "23:00" it does not.
    const QString probe = General_date_time(Wall_clock(QDate(2001, 1, 1), QTime(23, 0)));
    return probe.endsWith('m', Qt::CaseInsensitive);
}

// Midnight stands for a date without a time: 10 May 00:00 gives the date alone, or nothing in the
// time-only form when blank_midnight is set. At 14:30 the same calls give the date with the time,
// or the time alone.
QString Format_list_date(const QDateTime& value, List_date_form form, bool blank_midnight) {
    if (!value.isValid()) return QString();
    const QDateTime v = To_minute(value);
    const bool midnight = v.time() == QTime(0, 0);
    if (form == List_date_form::time_only) {
        if (midnight && blank_midnight) return QString();
        return Time_text(v.time());
    }
    const QString date = Regional_locale().toString(v.date(), QLocale::ShortFormat);
    if (midnight) return date;
    return date + " " + Time_text(v.time());
}

QString List_date_part(List_kind kind, const List_record& r, const QDate& day, const QDateTime& now) {
    if (!r.expiry.isValid()) return QString();
    const bool remind_set = r.remind.isValid();
    List_date_form form = List_date_form::short_date;
    const QDate today = now.date();
    if (kind == List_kind::today) {
        if (r.expiry.date() == today || (remind_set && r.remind.date() == today)) form = List_date_form::time_only;
    } else if (kind == List_kind::calendar) {
        if (day == today && (r.expiry.date() == day || (remind_set && r.remind.date() == day)))
            form = List_date_form::time_only;
    }
    const auto F = [form](const QDateTime& d) { return Format_list_date(d, form, true); };
    if (kind == List_kind::expired) {
        // An item is in this list either through its expiry, shown alone, or through its reminder,
        // added in brackets after the expiry. The form is never time-only here, as only the other
        // two kinds set it.
        if (r.expiry <= now || !remind_set) return F(r.expiry) + " ";
        return F(r.expiry) + " (R " + F(r.remind) + ") ";
    }
    if (r.expiry <= now) return F(r.expiry) + " ";
    if (remind_set && r.remind <= now) return F(r.expiry) + " (R) ";
    // At 09:00 on 10 May, that day's list shows an item due on 12 May with a reminder at 15:00 as
    // "15:00 (r) " on a 24-hour clock. Once the reminder has passed, the test above takes the item
    // and shows its expiry, so the order of these tests counts.
    if (remind_set && r.remind.date() == day && r.expiry.date() > day) return F(r.remind) + " (r) ";
    return F(r.expiry) + " ";
}

QString List_tag(const List_record& r, bool mark_cat_shown) {
    if (!mark_cat_shown) return QString();
    QString tag = r.mark.trimmed();
    if (tag.compare("Sticky_Note", Qt::CaseInsensitive) == 0) tag.clear();
    if (!r.item_id.isEmpty()) {
        if (!tag.isEmpty()) tag += " / ";
        tag += r.item_id;
    }
    return tag;
}

QString List_row_text(List_kind kind, const List_record& r, const QDate& day, const QDateTime& now,
                      bool mark_cat_shown) {
    QString text = List_date_part(kind, r, day, now);
    const QString tag = List_tag(r, mark_cat_shown);
    if (!tag.isEmpty()) text += "[" + tag + "] ";
    return text + Item_caption(r.title, r.content, QVariant(), 1, false);
}

QString List_row(const QString& row_text, qint64 item_nr) {
    // The text is cut first, since leftJustified pads but does not shorten. The number then has a
    // fixed width, and Item_nr_of_row and Items_listed can take it from the end.
    QString row = row_text.left(kRow_text_length).leftJustified(kRow_text_length, ' ');
    return row + QString::number(item_nr).rightJustified(kRow_number_length, '0').right(kRow_number_length);
}

qint64 Item_nr_of_row(const QString& row) {
    if (row.size() < kRow_number_length) return 0;
    bool ok = false;
    const qint64 n = row.right(kRow_number_length).trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

QString Items_listed(const QStringList& rows) {
    QStringList numbers;
    numbers.reserve(rows.size());
    for (const QString& row : rows) numbers << row.right(kRow_number_length);
    return numbers.join(' ').trimmed();
}

std::array<List_kind, 3> Refresh_order(const QString& last_list_kind) {
    const std::optional<List_kind> last = List_kind_of(last_list_kind);
    if (last == List_kind::today) return {List_kind::expired, List_kind::calendar, List_kind::today};
    if (last == List_kind::expired) return {List_kind::today, List_kind::calendar, List_kind::expired};
    return {List_kind::today, List_kind::expired, List_kind::calendar};
}

QString Expired_caption(bool hide_expired_today) {
    QString caption = QStringLiteral("Expired / Reminded (R)");
    if (hide_expired_today) caption += " (except today)";
    return caption;
}

// Both dates must be set, so the third column is 0 or 1 and never Null, which Strip_day_counter
// relies on.
QString Strip_days_sql() {
    // The third column says whether either date is stored as text (text sorts after every number).
    return QStringLiteral(
        "select date_expiry, date_remind, date_expiry >= '' or date_remind >= '' from repos where date_expiry is not "
        "null and date_remind is not null");
}

namespace {

// Day 0 of the engine's numbers, so 1 January 1900 is day 2. It has to match Db_date_time, which
// days() uses to turn the numbers back into dates.
const QDate kDay_base(1899, 12, 30);

// The day number of a date column of Strip_days_sql (whole days from the engine's base day, as the engine casts a
// number), nothing for text that is no date. The values come as stored: working out the day in the statement costs
// the engine more than the scan of the index itself.
std::optional<qint64> Day_number(const Row_view& row, int column) {
    const QVariant value = row.Value(column);
    if (!value.isValid()) return std::nullopt;
    if (value.typeId() != QMetaType::QString) return row.Int(column);
    const QDateTime d = Date_of(row.Date(column));
    if (!d.isValid()) return std::nullopt;
    return kDay_base.daysTo(d.date());
}

}  // namespace

void Strip_day_counter::add(const Row_view& row) {
    // Both dates are numbers here, so the costlier look at each value is skipped. The time of day
    // is dropped: 45000.25 and 45000.75 are both day 45000, and the item counts once for it.
    if (row.Int(2) == 0) {
        const qint64 e = row.Int(0), r = row.Int(1);
        entries_.push_back(e);
        if (r != e) entries_.push_back(r);
        return;
    }
    const std::optional<qint64> e = Day_number(row, 0), r = Day_number(row, 1);
    if (e) entries_.push_back(*e);
    // An item without a readable expiry still counts for its reminder, as an empty optional
    // differs from a set one.
    if (r && r != e) entries_.push_back(*r);
}

std::vector<std::pair<QDate, qint64>> Strip_day_counter::days() const {
    std::vector<qint64> sorted = entries_;
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::pair<QDate, qint64>> days;
    // Equal numbers lie together after the sort, so each step jumps over one day's run: 45000,
    // 45000, 45002 gives 15 March 2023 with 2 and 17 March 2023 with 1.
    for (auto it = sorted.cbegin(); it != sorted.cend();) {
        const auto next = std::upper_bound(it, sorted.cend(), *it);
        const QDate d = Db_date_time(static_cast<double>(*it)).date();
        if (d.isValid()) days.emplace_back(d, static_cast<qint64>(next - it));
        it = next;
    }
    return days;
}
