#include "calendar/due_check.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <vector>

#include "calendar/f_calendar.h"
#include "calendar/recurrence.h"
#include "calendar/start_day.h"
#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/links.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/active_view.h"
#include "shell/mdiform.h"
#include "shell/subsystem_services.h"
#include "shell/window_manager.h"

namespace {

constexpr int kAgenda = 1;
constexpr qsizetype kMost_titles_listed = 30;

std::function<void()> g_open_calendar;
bool g_checking = false;
// A row whose renewal keeps failing is reported once per run, not at every minute.
QSet<qint64> g_failed_renewals;

// Until the calendar window is built, there is nothing to open and no "not available" message at every minute.
void Open_the_calendar() {
    if (g_open_calendar) {
        g_open_calendar();
    } else if (Single_window_loaded(Single_kind::calendar) || Registered_view_factory<Calendar_request>()) {
        Open_calendar();
    }
}

QString Expired_sound_path() {
    QString s = Get_gen_param(kExpired_sound_key);
    const QString fallback = Program_file("expired.wav");
    if (s.isEmpty() && Path_exist(fallback)) {
        s = fallback;
        Set_gen_param(kExpired_sound_key, s);
    }
    return s;
}

}  // namespace

QString Due_items_sql() {
    // Each half is answered by the index of its date alone, without reading the items (an "order by" would make
    // both read the whole table in item order); the union lists a row due on both dates once.
    return QStringLiteral(
        "select item_nr, item_title, item_id, date_notified from repos where date_remind is not null and date_remind "
        "<= now() union select item_nr, item_title, item_id, date_notified from repos where date_expiry is not null "
        "and date_expiry <= now()");
}

void Set_open_calendar_handler(std::function<void()> handler) {
    g_open_calendar = std::move(handler);
}

void Reset_due_check_state() {
    g_failed_renewals.clear();
}

void Check_expired_items(bool at_startup) {
    const Reentry_guard checking(g_checking);
    if (checking.entered()) return;
    if (!GLB_collection_enabled[kAgenda] || !GLB_db_is_open || !GLB_database) return;

    qint64 due_rows = 0;
    int messages = 0;
    try {
        Database& db = *GLB_database;
        // Most due rows were announced before and renew nothing: they are counted and passed over, and only the
        // others are kept, with the title of those to announce. Everything is read before anything is written.
        struct Due_row {
            qint64 item_nr;
            QString title;  // of a row to announce
            bool fresh;     // not announced yet
            bool recurring;
        };
        std::vector<Due_row> acting;
        enum { kItem_nr, kTitle, kItem_id, kNotified };
        db.ReadRows(Due_items_sql(), {}, [&](const Row_view& row) {
            ++due_rows;
            const bool fresh = row.IsNull(kNotified);
            const bool recurring = row.Utf8(kItem_id).startsWith('+');
            if (fresh || recurring) {
                acting.push_back({row.Int(kItem_nr), fresh ? row.Text(kTitle) : QString(), fresh, recurring});
            }
        });
        if (due_rows == 0) return;
        QStringList titles;
        QSet<QString> listed;
        // One write for all the marks: thousands of items falling due at once are marked in a moment.
        std::optional<Transaction> marking;
        if (!acting.empty()) marking.emplace(db);
        for (const Due_row& due : acting) {
            const qint64 item_nr = due.item_nr;
            if (due.fresh) {
                if (!listed.contains(due.title.toCaseFolded())) {
                    listed.insert(due.title.toCaseFolded());
                    titles << due.title;
                }
                db.Execute("update repos set date_notified = ? where item_nr = ?", {Now(), item_nr});
            }
            if (due.recurring && !g_failed_renewals.contains(item_nr)) {
                try {
                    Renew_recurring_item(item_nr);
                } catch (const std::exception& e) {
                    // The other due rows are still announced and renewed.
                    g_failed_renewals.insert(item_nr);
                    Write_trace("Check_expired_items renewal of " + QString::number(item_nr) + " failed");
                    Show_error(e);
                }
            }
        }
        if (marking) marking->Commit();
        if (!titles.isEmpty()) {
            const QString sound = Expired_sound_path();
            if (sound.compare("none", Qt::CaseInsensitive) != 0) Play_sound(sound, true);
            if (MDIForm1* main = Mdiform()) main->activateWindow();
            QString text = kExpired_heading + "\r\n";
            // A message taller than the screen could not be answered.
            const qsizetype shown = std::min<qsizetype>(titles.size(), kMost_titles_listed);
            for (qsizetype i = 0; i < shown; ++i) text += "\r\n- " + titles[i];
            if (shown < titles.size()) text += "\r\n- ... (" + QString::number(titles.size() - shown) + " more)";
            Msg_box(text, Mb::ok_only);
            ++messages;
        }
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    if (due_rows > 0 && (messages > 0 || at_startup)) {
        Write_trace("Check_expired_items calling Open_calendar");
        Open_the_calendar();
    }
}

namespace {
class Due_check_services : public Calendar_services {
public:
    void Check_expired_items(bool at_startup) override { ::Check_expired_items(at_startup); }
    QString Calendar_start_day_caption() override { return Load_calendar_start_day(); }
    void Set_calendar_start_day() override { ::Set_calendar_start_day(); }
    void Get_position_of_nearest_item() override {
        if (auto* calendar = Single_window_as<f_calendar>(Single_kind::calendar))
            calendar->Get_position_of_nearest_item();
    }
};
}  // namespace

void Register_calendar_services() {
    static Due_check_services services;
    Set_calendar_services(&services);
    Register_calendar_window();
    f_calendar::Set_item_runner([](qint64 item_nr) { return Run_calendar_item(item_nr); });
}
