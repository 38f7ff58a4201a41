/*
 * Carries out the commands on calendar items: moving one to the Journal, opening it, searching the
 * titles and jumping to its map or table. Set_done and Open_table_with_item work on GLB_database
 * and finish by filling a Table_request, while Zoom_item and Find_item act on the calendar through
 * Calendar_host. Find_item keeps its place between calls in Find_state: find_last_expiry is the
 * point from which Find_next_dated_item looks on, and it is moved after each hit.
 */
#include "calendar/item_actions.h"

#include <QCoreApplication>

#include "calendar/calendar_host.h"
#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "shell/view_openers.h"

namespace {

constexpr int kAgenda = 1;
const QString kDone_cat = QStringLiteral("Done");
// A search goes past the item found last by a ten-thousandth of a day.
constexpr qint64 kFind_step_ms = 8640;

// An empty field becomes an invalid QDateTime, which callers test with isValid().
QDateTime Date_of(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    return Wall_clock(v.toDateTime());
}

bool Database_open() {
    return GLB_database && GLB_database->IsOpen();
}

// The result is invalid for a closed database, a missing item and an item without an expiry alike.
QDateTime Expiry_of(qint64 item_nr) {
    if (!Database_open()) return {};
    const Recordset_ptr rs = GLB_database->OpenRecordset("select date_expiry from repos where item_nr = ?", {item_nr});
    return rs->Eof() ? QDateTime() : Date_of(rs->Field("date_expiry"));
}

}  // namespace

// The outer try covers the reading, the question and the update. Only a completed update reaches
// the announcement and the opening of the table.
bool Set_done(qint64 item_nr) {
    try {
        if (!Database_open()) return false;
        Database& db = *GLB_database;
        const Recordset_ptr rs =
            db.OpenRecordset("select item_title, date_expiry from repos where item_nr = ?", {item_nr});
        if (rs->Eof()) {
            Msg_box("Item not found");
            return false;
        }
        const QString title = Text_or_empty(rs->Field("item_title"));
        if (Msg_box(
                "This will move the selected item to the Journal. Do you want to proceed?\r\n\r\n   \"" + title + "\"",
                Mb::yes_no, "Deleting item") != Mb::yes) {
            return false;
        }
        // An item without an expiry (changed elsewhere meanwhile) is dated today in the Journal.
        const QDateTime expiry = Date_of(rs->Field("date_expiry"));
        // Only the day of the expiry goes into date_ref: an item that expires on 5 March at 14:30
        // gets 5 March without that time.
        const QDateTime ref = Wall_clock(expiry.isValid() ? expiry.date() : Wall_clock(Now()).date());
        try {
            db.Execute(
                "update repos set collection = ?, cat = ?, date_ref = ?, date_remind = null, date_expiry = null "
                "where item_nr = ?",
                {GLB_collection_name[kJournal_collection], kDone_cat, ref, item_nr});
        } catch (const App_error& e) {
            // Any other database error is thrown on to the outer handler, which shows it.
            if (e.number() != Db_err::duplicate_key) throw;
            // The same title done on the same day stands in the Journal already; the item stays where it was.
            Msg_box("\"" + title + "\" is already done on " + General_date_text(ref) + " in the Journal.");
            return false;
        }
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
    Announce_items_changed();
    Table_request request;
    request.collection_idx = kJournal_collection;
    request.item_to_select = item_nr;
    Open_table(request);
    return true;
}

void Zoom_item(Calendar_host& host, bool sticky) {
    // The save comes first, so the title and the number tested and opened below are those that
    // hold after it.
    if (host.save_enabled()) host.save();
    if (host.item_title_text().isEmpty() || host.shown_item_nr() == 0) return;
    Open_item_editor(host.shown_item_nr(), sticky);
}

std::optional<Found_item> Find_next_dated_item(const QString& text, const QDateTime& after) {
    if (!Database_open()) return std::nullopt;
    // The text matches itself: its wildcard characters are no patterns.
    const QString pattern = "*" + Like_escape(text) + "*";
    // An invalid start means a search from 1900, so a first search needs no special query.
    const QDateTime from = Wall_clock(after.isValid() ? after : QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    Recordset_ptr rs = GLB_database->OpenRecordset(
        "select item_nr, date_expiry from repos where item_title like ? and date_expiry is not null and date_expiry > "
        "? order by date_expiry",
        {pattern, from.addMSecs(kFind_step_ms)});
    bool wrapped = false;
    if (rs->Eof()) {
        wrapped = true;
        // This query has no lower bound, so when only one title matches it can return the item
        // found last time again. The wrapped flag tells the caller that the hit need not lie after
        // its old position.
        rs = GLB_database->OpenRecordset(
            "select item_nr, date_expiry from repos where item_title like ? and date_expiry is not null order by "
            "date_expiry",
            {pattern});
        if (rs->Eof()) return std::nullopt;
    }
    return Found_item{rs->Field("item_nr").toLongLong(), Date_of(rs->Field("date_expiry")), wrapped};
}

void Find_item(Calendar_host& host, Find_state& state) {
    const QString answer = Input_box("String?", "Find calendar item", state.find_text).trimmed();
    if (answer.isEmpty()) return;
    state.find_text = answer;
    if (!state.find_last_expiry.isValid()) state.find_last_expiry = Wall_clock(QDate(1900, 1, 1));
    std::optional<Found_item> found;
    try {
        found = Find_next_dated_item(answer, state.find_last_expiry);
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    if (!found) {
        Msg_box("String not found");
        return;
    }
    // After a wrap the hit can lie before the old position: with the last hit on 20 May and the
    // new one on 3 March, the row test below would refuse it unless the position went back to
    // 1900.
    if (found->wrapped) state.find_last_expiry = Wall_clock(QDate(1900, 1, 1));

    host.set_month_view_day(found->expiry.date());
    host.set_month_colour();
    // Events already queued by the change of day are handled here, before the list is filled and
    // its rows are read.
    QCoreApplication::processEvents();
    host.fill_list(host.month_view_day().isValid() ? host.month_view_day() : found->expiry.date(), "calendar");
    if (host.list_enabled("calendar")) host.focus_list("calendar");

    QDateTime last = found->expiry;
    bool stopped = false;
    const std::vector<Calendar_list_row> rows = host.list_rows("calendar");
    // Several items of the day can hold the text, so the loop passes those already visited. With
    // the position at 09:00 and matches at 08:00, 09:00 and 11:00, it selects each in turn and
    // stops at 11:00.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        if (!rows[r].text.contains(answer, Qt::CaseInsensitive)) continue;
        host.select_calendar_row(r);
        const QDateTime expiry = Expiry_of(rows[r].item_nr);
        last = expiry;
        if (expiry.isValid() && expiry > state.find_last_expiry) {
            stopped = true;
            break;
        }
    }
    if (!stopped) Msg_box("item not found");
    // When no matching row has a valid expiry to offer, the hit's own expiry becomes the position,
    // so the next search still moves on.
    state.find_last_expiry = last.isValid() ? last : found->expiry;
    host.build_histogram();
}

void Open_table_with_item(qint64 item_nr) {
    try {
        if (!Database_open()) return;
        const Recordset_ptr rs =
            GLB_database->OpenRecordset("select item_title from repos where item_nr = ?", {item_nr});
        if (rs->Eof()) return;
        const QString title = Text_or_empty(rs->Field("item_title"));
        // A title with this prefix names a map: "> Garden" gives the key "Garden". Such titles
        // return here and never reach the table request below.
        if (title.startsWith("> ")) {
            const QString key = title.mid(2);
            if (Map_exists(key, true)) Open_map(key);
            return;
        }
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    Table_request request;
    request.collection_idx = kAgenda;
    request.item_to_select = item_nr;
    Open_table(request);
}
