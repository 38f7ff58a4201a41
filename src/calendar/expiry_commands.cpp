/*
 * Moves expiries to today, empties or asks for recurrence codes, opens the random views of due
 * items and keeps the setting that hides items expired today. The commands that change items read
 * the row first, then write, and reach Announce_items_changed only if no refusal or error has
 * ended them earlier. Errors are shown here and come back to the caller as false or 0, not as
 * exceptions. Both random views take their item set from Due_items_random_sql.
 */
#include "calendar/expiry_commands.h"

#include <QStringList>

#include "core/common.h"
#include "core/database.h"
#include "core/params.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/clock.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/preferences.h"
#include "shell/view_openers.h"

namespace {

constexpr int kAgenda = 1;
const QString kHide_expired_today = QStringLiteral("hide_expired_today");

// A null field gives an invalid date, which the callers test with isValid before they move
// anything.
QDateTime Date_of(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    return Wall_clock(v.toDateTime());
}

}  // namespace

// Takes the day from today and the time from the expiry: 3 March 14:30 with today 10 March gives
// 10 March 14:30. A later expiry is brought back to today in the same way.
QDateTime Expiry_today(const QDateTime& expiry, const QDate& today) {
    if (!expiry.isValid() || !today.isValid()) return expiry;
    // Whole days from the expiry's day to today: a fraction of a day rounds up, which keeps the time of day.
    return Wall_clock(today, Wall_clock(expiry).time());
}

bool Set_item_expiry_today(qint64 item_nr) {
    try {
        Database& db = Open_database();
        const Recordset_ptr rs = db.OpenRecordset("select date_expiry from repos where item_nr = ?", {item_nr});
        if (rs->Eof()) {
            Msg_box("Item not found");
            return false;
        }
        const QDateTime expiry = Date_of(rs->Field("date_expiry"));
        // An item without an expiry is left unwritten, yet the command still announces and returns
        // true.
        if (expiry.isValid()) {
            const QDateTime moved = Expiry_today(expiry, Wall_clock(Now()).date());
            db.Execute("update repos set date_expiry = ?, date_remind = ? where item_nr = ?", {moved, moved, item_nr});
        }
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
    Announce_items_changed();
    return true;
}

int Set_list_expiry_today(const QList<qint64>& item_nrs) {
    if (item_nrs.isEmpty()) {
        Msg_box("No items in list.");
        return 0;
    }
    int moved_count = 0;
    try {
        Database& db = Open_database();
        // Read once, so that all items of the list are measured against the same moment.
        const QDateTime now = Wall_clock(Now());
        Transaction moving(db);
        for (const qint64 item_nr : item_nrs) {
            // An item without a mark is moved as well: only a mark beginning with "+" keeps an item where it is.
            const Recordset_ptr rs = db.OpenRecordset(
                "select date_expiry from repos where item_nr = ? and (mark is null or mark not like '+*')", {item_nr});
            // No row means that the item is gone or its mark begins with "+"; both are passed over
            // without a message and not counted.
            if (rs->Eof()) continue;
            const QDateTime expiry = Date_of(rs->Field("date_expiry"));
            if (!expiry.isValid()) continue;
            const QDateTime moved = Expiry_today(expiry, now.date());
            // The due check announces rows whose date_notified is null. At 12:00, an item moved to
            // 14:30 today is cleared and so announced when that time comes; one moved to 09:00 is
            // already past and keeps its mark.
            if (moved > now) {
                db.Execute("update repos set date_expiry = ?, date_remind = ?, date_notified = null where item_nr = ?",
                           {moved, moved, item_nr});
            } else {
                db.Execute("update repos set date_expiry = ?, date_remind = ? where item_nr = ?",
                           {moved, moved, item_nr});
            }
            ++moved_count;
        }
        moving.Commit();
    } catch (const std::exception& e) {
        Show_error(e);
        return 0;
    }
    Announce_items_changed();
    return moved_count;
}

// Leading zeros are harmless: "00000012 00000345" gives 12 and 345. Pieces that are no number, and
// zero, are dropped.
QList<qint64> Parse_items_listed(const QString& text) {
    QList<qint64> numbers;
    for (const QString& piece : text.split(' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        if (ok && n > 0) numbers << n;
    }
    return numbers;
}

bool Remove_recurrence(qint64 item_nr) {
    if (item_nr == 0) {
        Msg_box("No item selected");
        return false;
    }
    try {
        Database& db = Open_database();
        const Recordset_ptr rs = db.OpenRecordset("select item_id from repos where item_nr = ?", {item_nr});
        if (rs->Eof()) {
            Msg_box("Item not found");
            return false;
        }
        // Only a code beginning with "+" is a recurrence; any other item_id must survive, as the
        // update below empties the whole field.
        if (!Text_or_empty(rs->Field("item_id")).startsWith('+')) {
            Msg_box("No recurrence is set for this item.");
            return false;
        }
        db.Execute("update repos set item_id = '' where item_nr = ?", {item_nr});
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
    Announce_items_changed();
    return true;
}

// "7" gives "+7"; "0" or "abc" asks again, and an empty answer ends the loop.
std::optional<QString> Ask_recurrence_days(const QDateTime& expiry, const QDateTime& now) {
    for (;;) {
        if (expiry.isValid() && Wall_clock(expiry) < Wall_clock(now)) {
            Msg_box("Recurrence cannot be set on expired items.");
            return std::nullopt;
        }
        const QString answer = Input_box("Number of days?", "setting item recurrence", "1");
        if (answer.isEmpty()) return std::nullopt;
        if (Is_numeric_text(answer) && Lenient_number(answer) >= 1) return "+" + answer;
    }
}

// The moment is written into the text, so the set stays bound to the time of the call. An item
// with only one of the two dates is judged by that one.
QString Due_items_random_sql(const QDateTime& now) {
    const QString at = Sql_date_time(Wall_clock(now));
    return "select * from repos where (date_expiry<=cvdate('" + at + "') or date_remind<=cvdate('" + at + "')) ";
}

void Random_map_of_expired_items() {
    Random_map_request request;
    request.collection_idx = kAgenda;
    request.sql = Due_items_random_sql(Now());
    New_random_map_window(request);
}

void Random_item_of_expired_items() {
    Random_item_request request;
    request.collection_idx = kAgenda;
    request.sql = Due_items_random_sql(Now());
    Random_items(request);
}

// An unset or blank value counts as not ticked, and so does "0"; other numbers, such as the stored
// "-1", count as ticked.
bool Hide_expired_today() {
    const QString value = Get_gen_param(kHide_expired_today).trimmed();
    return !value.isEmpty() && Lenient_number(value) != 0;
}

void Set_hide_expired_today(bool ticked) {
    Set_gen_param(kHide_expired_today, ticked ? "-1" : "0");
}
