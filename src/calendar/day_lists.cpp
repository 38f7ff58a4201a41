#include "calendar/day_lists.h"

#include <QHash>
#include <QLocale>
#include <QVariant>
#include <algorithm>

#include "core/database.h"
#include "core/items.h"
#include "core/utils.h"
#include "platform/db_engine.h"

namespace {

// A list reads its item numbers in their order, from the dated indexes alone: the due list may hold tens of thousands
// of rows. What a row shows is read for the rows on view (Read_pending_records).
const QString kColumns = QStringLiteral("item_nr, date_expiry, mark, seq");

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

List_query List_sql(List_kind kind, const QDate& day, const QDateTime& now, bool hide_expired_today,
                    const QString& filter) {
    // Each date is searched in its own index and the halves joined; an "or" of the two would read the items.
    const bool expired = kind == List_kind::expired;
    const QVariantList bounds = expired ? QVariantList{hide_expired_today ? Wall_clock(now.date()) : Wall_clock(now)}
                                        : QVariantList{Wall_clock(day), Wall_clock(day.addDays(1))};
    const QString also = filter.isEmpty() ? QString() : " AND " + filter;
    const auto half = [&](const QString& date) {
        const QString range = expired ? date + (hide_expired_today ? "<?" : "<=?") : date + ">=? and " + date + "<?";
        return "select " + kColumns + " from repos where " + date + " is not null and " + range + also;
    };
    List_query q;
    q.sql = half("date_expiry") + " union " + half("date_remind") + " order by date_expiry, mark, seq";
    q.params = bounds + bounds;
    return q;
}

void Read_pending_records(std::vector<List_record>& records, size_t from, size_t to) {
    to = std::min(to, records.size());
    QHash<qint64, size_t> pending;
    QVariantList numbers;
    for (size_t i = from; i < to; ++i) {
        if (!records[i].pending) continue;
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

QDateTime Date_of(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QDateTime();
    if (v.metaType().id() == QMetaType::QDateTime) return Wall_clock(v.toDateTime());
    bool ok = false;
    const double number = v.toDouble(&ok);
    if (ok && v.metaType().id() != QMetaType::QString) {
        const QDateTime d = Db_date_time(number);
        return d.isValid() ? d : QDateTime();
    }
    const QDateTime d = QDateTime::fromString(v.toString().trimmed(), Qt::ISODate);
    return d.isValid() ? Wall_clock(d) : QDateTime();
}

bool Times_are_12_hour() {
    const QString probe = General_date_time(Wall_clock(QDate(2001, 1, 1), QTime(23, 0)));
    return probe.endsWith('m', Qt::CaseInsensitive);
}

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
        if (r.expiry <= now || !remind_set) return F(r.expiry) + " ";
        return F(r.expiry) + " (R " + F(r.remind) + ") ";
    }
    if (r.expiry <= now) return F(r.expiry) + " ";
    if (remind_set && r.remind <= now) return F(r.expiry) + " (R) ";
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

QString Strip_days_sql() {
    return QStringLiteral(
        "select date_expiry, date_remind from repos where date_expiry is not null and date_remind is not null");
}
