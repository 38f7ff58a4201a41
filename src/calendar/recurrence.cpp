#include "calendar/recurrence.h"

#include <algorithm>
#include <cmath>

#include "core/database.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"

namespace {

constexpr double kMs_per_day = 86400000.0;
// A shorter step could never catch up with the present in any useful time.
constexpr double kShortest_step_days = 1.0 / 1440;
constexpr int kMost_calendar_passes = 200000;
constexpr int kFirst_year = 100;
constexpr int kLast_year = 9999;
// A step longer than the whole range of dates the database holds leads out of it from any date.
constexpr double kLongest_step_days = (kLast_year - kFirst_year + 1) * 366.0;

// Arithmetic on the wall-clock time as the database stores it, so that no daylight-saving change moves the hour and
// an hour that the local zone skips stays as it is.
QDateTime Wall(const QDateTime& d) {
    return Wall_clock(d);
}

// Day of the month walk: first_jump days on, then a day at a time until the day of the month is the same again.
QDateTime Walk(const QDateTime& d, int first_jump) {
    if (!d.isValid()) return d;
    const int day = d.date().day();
    QDateTime r = d.addDays(first_jump);
    while (r.date().day() != day) r = r.addDays(1);
    return r;
}

QDateTime Variant_date(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QDateTime();
    return Wall_clock(v.toDateTime());
}

}  // namespace

std::optional<Occurrence> Next_occurrence(const QDateTime& expiry, const QDateTime& remind, const QString& code,
                                          const QDateTime& now) {
    if (!expiry.isValid() || !code.startsWith('+')) return std::nullopt;
    const QString rest = code.mid(1).trimmed();
    QDateTime e = Wall(expiry), r = remind.isValid() ? Wall(remind) : QDateTime();
    const QDateTime n = Wall(now);
    if (rest.compare("M", Qt::CaseInsensitive) == 0 || rest.compare("Y", Qt::CaseInsensitive) == 0) {
        const bool monthly = rest.compare("M", Qt::CaseInsensitive) == 0;
        const int jump = monthly ? 27 : 365;
        const int months = monthly ? 1 : 12;
        // A step keeps a date's day when the month it lands in has that day.
        const auto kept_day = [months](const QDateTime& from, const QDateTime& to) {
            return to.date() == from.date().addMonths(months);
        };
        for (int pass = 0; pass < kMost_calendar_passes; ++pass) {
            const QDateTime next_e = Walk(e, jump);
            if (r.isValid()) {
                const QDateTime next_r = Walk(r, jump);
                // When either date cannot keep its day, the reminder keeps its distance to the expiry instead, so
                // that it never passes the expiry nor falls a month behind it.
                r = kept_day(e, next_e) && kept_day(r, next_r) ? next_r : next_e.addMSecs(-r.msecsTo(e));
            }
            e = next_e;
            if (e.date().year() > kLast_year) return std::nullopt;
            if (e >= n) return Occurrence{e, r.isValid() ? r : QDateTime()};
        }
        return std::nullopt;
    }
    bool ok = false;
    const double days = rest.toDouble(&ok);
    if (!ok || !std::isfinite(days) || days < kShortest_step_days || days > kLongest_step_days) return std::nullopt;
    const qint64 step = std::llround(days * kMs_per_day);
    // As many steps as it takes to reach the present, at least one.
    const qint64 behind = e.msecsTo(n);
    qint64 passes = 1;
    if (behind > 0) passes = std::max<qint64>(1, (behind + step - 1) / step);
    e = e.addMSecs(passes * step);
    if (r.isValid()) r = r.addMSecs(passes * step);
    // A step that leaves the dates the database can hold names no step.
    if (!e.isValid() || e.date().year() > kLast_year || e.date().year() < kFirst_year) return std::nullopt;
    return Occurrence{e, r.isValid() ? r : QDateTime()};
}

Renewal Renew_recurring_item_quietly(Database& db, qint64 item_nr) {
    const Recordset_ptr rs = db.OpenRecordset("SELECT * From repos where item_nr = ?", {item_nr});
    if (rs->Eof()) return Renewal::item_missing;
    const QString code = Text_or_empty(rs->Field("item_id"));
    if (!code.isEmpty() && !code.startsWith('+')) return Renewal::invalid_code;
    const QDateTime expiry = Variant_date(rs->Field("date_expiry"));
    // A reminder announces the occurrence; the occurrence itself is renewed only once it has come, so that it stays
    // in the calendar until then.
    if (expiry.isValid() && expiry > Wall(Now())) return Renewal::not_due;
    const std::optional<Occurrence> next = Next_occurrence(expiry, Variant_date(rs->Field("date_remind")), code, Now());
    if (!next) return Renewal::no_step;

    const QString collection = Text_or_empty(rs->Field("collection")), cat = Text_or_empty(rs->Field("cat"));
    const QString title = Text_or_empty(rs->Field("item_title"));
    const QString kept_code = kKept_occurrence_mark + code;
    const auto date = [](const QDateTime& d) { return d.isValid() ? QVariant(d) : QVariant(); };

    // Read before the row can go: a long content is fetched from its row only when asked for.
    QString columns = "collection, cat, item_title, item_content, mark, item_id, seq";
    QVariantList values = {rs->Field("collection"),   rs->Field("cat"),  rs->Field("item_title"),
                           rs->Field("item_content"), rs->Field("mark"), code,
                           rs->Field("seq")};
    if (rs->FieldIndex("date_ref") >= 0) {
        columns += ", date_ref";
        values << rs->Field("date_ref");
    }
    columns += ", date_expiry, date_remind";
    values << date(next->expiry) << date(next->remind);

    // The current occurrence is retired before the next one is written, so that the two never share a key.
    Transaction renewal(db);
    const Recordset_ptr kept = db.OpenRecordset(
        "select item_nr from repos where item_title = ? and collection = ? and cat = ? and item_id = ?",
        {title, collection, cat, kept_code});
    if (kept->Eof()) {
        db.Execute("update repos set item_id = ? where item_nr = ?", {kept_code, item_nr});
    } else {
        db.Execute("delete from repos where item_nr = ?", {item_nr});
    }
    QString marks = "?";
    for (qsizetype i = 1; i < values.size(); ++i) marks += ", ?";
    db.Execute("insert into repos (" + columns + ") values (" + marks + ")", values);
    renewal.Commit();
    return Renewal::renewed;
}

QString Renewal_message(Renewal renewal) {
    switch (renewal) {
        case Renewal::item_missing:
            return QStringLiteral("Item not found");
        case Renewal::invalid_code:
            return QStringLiteral("Recurrence parameter not found or invalid.");
        case Renewal::renewed:
        case Renewal::not_due:
        case Renewal::no_step:
            break;
    }
    return QString();
}

void Renew_recurring_item(qint64 item_nr) {
    const QString message = Renewal_message(Renew_recurring_item_quietly(Open_database(), item_nr));
    if (!message.isEmpty()) Msg_box(message);
}

void Set_recurrence(qint64 item_nr, const QString& code) {
    const Recordset_ptr rs = Open_database().OpenRecordset("SELECT * From repos where item_nr = ?", {item_nr});
    if (rs->Eof()) {
        Msg_box("Item not found");
        return;
    }
    if (!code.isEmpty() && !code.startsWith('+')) {
        Msg_box("Recurrence parameter not found or invalid.");
        return;
    }
    if (!Next_occurrence(Variant_date(rs->Field("date_expiry")), Variant_date(rs->Field("date_remind")), code, Now()))
        return;
    GLB_database->Execute("update repos set item_id = ? where item_nr = ?", {code, item_nr});
}
