/*
 * Checks the edit panel's values and writes them to the repos table, as a new item, over a
 * duplicate or as an update. Panel_problem judges the input, Find_calendar_duplicate or
 * Read_calendar_row supplies what is stored, and the write functions combine the two. On each path
 * Alarm_after_save decides what becomes of date_notified, and Alarm_value turns that decision into
 * the column's value. The current time is passed in as now, so one write uses one moment
 * throughout.
 */
#include "calendar/calendar_saving.h"

#include "core/item_names.h"
#include "core/utils.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/text_fold.h"

// Reports the first problem found, or a null string when there is none. The dates go together,
// both or neither, and a reminder equal to the expiry passes.
QString Panel_problem(const QDateTime& expiry, const QDateTime& remind, const QString& title) {
    if (expiry.isValid() || remind.isValid()) {
        if (!remind.isValid()) return QStringLiteral("Reminder date must be filled.");
        if (!expiry.isValid()) return QStringLiteral("Expiration date must be filled.");
        if (remind > expiry) return QStringLiteral("Reminder date is later than date expiry.");
    }
    if (title.trimmed().isEmpty()) return QStringLiteral(" Item title should not be empty.");
    return QString();
}

Alarm Alarm_after_save(Save_kind kind, const QDateTime& expiry, const QDateTime& remind,
                       const QVariant& stored_notified, const QDateTime& now) {
    // An insert gets now when the expiry has come (equal counts as come) and null when it lies
    // ahead or is missing. Replacing a row that has the same expiry keeps the old stamp.
    if (kind != Save_kind::update) {
        if (!expiry.isValid()) return Alarm::null;
        if (kind == Save_kind::insert_same_expiry) return Alarm::unchanged;
        return expiry <= now ? Alarm::now : Alarm::null;
    }
    if (!expiry.isValid()) return Alarm::unchanged;
    // With now at 10:00 and no reminder, an expiry of 11:00 gives null whatever was stored, while
    // one of 9:00 gives now if the stamp was empty and otherwise keeps it.
    if (expiry > now || (remind.isValid() && remind > now)) return Alarm::null;
    const bool stored_null = !stored_notified.isValid() || stored_notified.isNull();
    return stored_null ? Alarm::now : Alarm::unchanged;
}

QString Recurrence_text(const QString& item_id) {
    if (!item_id.startsWith('+')) return QString();
    const QString rest = item_id.mid(1);
    bool ok = false;
    // A number is read as days: +1 gives 1 day and +7 gives 7 days, not 1 week. A lone + fails the
    // conversion, matches no letter and gives an empty text.
    rest.toDouble(&ok);
    if (ok) return rest + (rest == "1" ? " day" : " days");
    if (rest.compare("M", Qt::CaseInsensitive) == 0) return QStringLiteral("1 month");
    if (rest.compare("W", Qt::CaseInsensitive) == 0) return QStringLiteral("1 week");
    if (rest.compare("Y", Qt::CaseInsensitive) == 0) return QStringLiteral("1 year");
    return QString();
}

namespace {
QVariant Date_or_null(const QDateTime& d) {
    return d.isValid() ? QVariant(d) : QVariant();
}

QDateTime Stored_date(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QDateTime();
    const QDateTime d = v.toDateTime();
    return d.isValid() ? Wall_clock(d) : QDateTime();
}

QVariant Alarm_value(Alarm a, const QVariant& stored, const QDateTime& now) {
    switch (a) {
        case Alarm::now:
            return now;
        case Alarm::null:
            return QVariant();
        case Alarm::unchanged:
            break;
    }
    return stored;
}
}  // namespace

std::optional<Calendar_duplicate> Find_calendar_duplicate(Database& db, const QString& collection,
                                                          const Calendar_panel_values& panel) {
    // The same collection, category and title as names (every letter folded, composed or not), and the same day.
    QString sql = "select item_nr, date_expiry, date_notified from repos where item_nr=?";
    if (panel.expiry.isValid()) sql += " and date_expiry=?";
    // Names are compared in code and the date in SQL, with one query for each item whose names
    // match; the first row found wins. Without an expiry in the panel the names alone decide,
    // whatever date is stored.
    for (const Named_item& item : Items_named(db, panel.title)) {
        if (!Same_name(item.collection, collection) || !Same_name(item.cat, panel.cat)) continue;
        QVariantList params = {item.item_nr};
        if (panel.expiry.isValid()) params << Wall_clock(panel.expiry.date());
        const Recordset_ptr dup = db.OpenRecordset(sql, params);
        if (dup->Eof()) continue;
        return Calendar_duplicate{dup->Field("item_nr").toLongLong(), dup->Field("date_expiry"),
                                  dup->Field("date_notified")};
    }
    return std::nullopt;
}

qint64 Write_calendar_insert(Database& db, const QString& collection, const Calendar_panel_values& p,
                             const std::optional<Calendar_duplicate>& replace, const QDateTime& now) {
    Transaction saving(db);
    qint64 saved = 0;
    if (replace) {
        saved = replace->item_nr;
        const QDateTime stored_expiry = Stored_date(replace->date_expiry);
        // Two missing expiries do not count as the same, so a panel without dates goes through
        // insert_new and the replaced row gets a null stamp.
        const bool same_expiry = p.expiry.isValid() && stored_expiry == p.expiry;
        const Alarm alarm = Alarm_after_save(same_expiry ? Save_kind::insert_same_expiry : Save_kind::insert_new,
                                             p.expiry, p.remind, replace->date_notified, now);
        db.Execute(
            "update repos set collection=?, cat=?, item_title=?, item_content=?, mark=?, date_remind=?, "
            "date_expiry=?, date_notified=? where item_nr=?",
            {collection, p.cat, p.title, p.content, p.mark, Date_or_null(p.remind),
             same_expiry ? replace->date_expiry : Date_or_null(p.expiry),
             Alarm_value(alarm, replace->date_notified, now), saved});
    } else {
        const Alarm alarm = Alarm_after_save(Save_kind::insert_new, p.expiry, p.remind, QVariant(), now);
        db.Execute(
            "insert into repos (collection, cat, item_title, item_content, mark, date_remind, date_expiry, "
            "date_notified) values (?, ?, ?, ?, ?, ?, ?, ?)",
            {collection, p.cat, p.title, p.content, p.mark, Date_or_null(p.remind), Date_or_null(p.expiry),
             Alarm_value(alarm, QVariant(), now)});
        // Read straight after the insert, since another insert would change it.
        saved = db.LastInsertId();
    }
    saving.Commit();
    return saved;
}

std::optional<Calendar_stored_row> Read_calendar_row(Database& db, qint64 item_nr) {
    const Recordset_ptr rs = db.OpenRecordset("select collection, date_notified from repos where item_nr=?", {item_nr});
    if (rs->Eof()) return std::nullopt;
    return Calendar_stored_row{Text_or_empty(rs->Field("collection")), rs->Field("date_notified")};
}

bool Write_calendar_update(Database& db, qint64 item_nr, const Calendar_panel_values& p,
                           const Calendar_stored_row& stored, const QDateTime& now) {
    // Alarm::unchanged writes stored.date_notified back, so stored must be the row of this same
    // item as Read_calendar_row returned it.
    const Alarm alarm = Alarm_after_save(Save_kind::update, p.expiry, p.remind, stored.date_notified, now);
    Transaction saving(db);
    // The values follow the order of the question marks, where date_notified comes before
    // date_expiry, unlike in the insert.
    const qint64 written = db.Execute(
        "update repos set item_title=?, item_content=?, mark=?, cat=?, date_remind=?, date_notified=?, "
        "date_expiry=? where item_nr=?",
        {p.title, p.content, p.mark, p.cat, Date_or_null(p.remind), Alarm_value(alarm, stored.date_notified, now),
         Date_or_null(p.expiry), item_nr});
    // No row has that number, so there is nothing to commit and the caller learns it from false.
    if (written == 0) return false;
    saving.Commit();
    return true;
}
