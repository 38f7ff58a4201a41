#include "calendar/due_check.h"

#include <QSet>
#include <QStringList>
#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "calendar/f_calendar.h"
#include "calendar/recurrence.h"
#include "calendar/start_day.h"
#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/links.h"
#include "core/long_work.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/app_error.h"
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

QString Due_items_sql(bool indexed) {
    // Each half is answered by the small index of its date that holds only what the check acts on (rows not
    // announced yet and recurring ones), without reading the rows that fell due long ago; the union lists a row due
    // on both dates once. The engine, knowing no sizes, would take the larger index of the dates that holds every
    // column it reads.
    const QString acting = QStringLiteral(" and (date_notified is null or substr(item_id, 1, 1) = '+')");
    const auto from = [indexed](const char* index) {
        return indexed ? QStringLiteral(" from repos indexed by %1 ").arg(QLatin1String(index))
                       : QStringLiteral(" from repos ");
    };
    // A mark later than now was written by a clock set ahead: such rows count as not announced. They are few, and
    // found in the index of the marks.
    return "select item_nr, item_title, item_id, date_notified" + from("repos_pending_remind") +
           "where date_remind is not null and date_remind <= now()" + acting +
           " union select item_nr, item_title, item_id, date_notified" + from("repos_pending_expiry") +
           "where date_expiry is not null and date_expiry <= now()" + acting +
           " union select item_nr, item_title, item_id, date_notified" + from("repos_notified") +
           "where date_notified > now() and (date_remind <= now() or date_expiry <= now())";
}

QString Any_due_item_sql() {
    return QStringLiteral(
        "select exists (select 1 from repos where date_remind is not null and date_remind <= now()) or exists "
        "(select 1 from repos where date_expiry is not null and date_expiry <= now())");
}

void Set_open_calendar_handler(std::function<void()> handler) {
    g_open_calendar = std::move(handler);
}

void Reset_due_check_state() {
    g_failed_renewals.clear();
}

namespace {

// A due row the check acts on.
struct Due_row {
    qint64 item_nr;
    QString title;  // of a row to announce
    bool fresh;     // not announced yet
    bool recurring;
};

// Items marked and renewed per transaction: an item's mark and renewal are written together, and the items of a batch
// share one commit.
constexpr size_t kItems_per_transaction = 500;
// Up to this many items are marked on the window's thread at once; more (the first start after an absence finds
// thousands) are marked as long work, the window repainting meanwhile.
constexpr size_t kItems_in_place = 20;

struct Marking {
    size_t committed = 0;  // the items from the first on whose marks are written
    int renewed = 0;
    QStringList refusals;
    std::vector<std::pair<qint64, std::exception_ptr>> failures;  // renewals that raised, by item
};

// Marks the fresh rows as announced and renews the recurring ones (but those in skip), a batch of items per
// transaction. Uses nothing of the window's thread but db: it runs on the thread of long work.
void Mark_and_renew(Database& db, const std::vector<Due_row>& acting, const QSet<qint64>& skip, Marking& out,
                    Work_progress* progress) {
    const QVariant now = Now();
    for (size_t first = 0; first < acting.size(); first += kItems_per_transaction) {
        const size_t end = std::min(acting.size(), first + kItems_per_transaction);
        std::vector<std::pair<qint64, std::exception_ptr>> failures;
        int renewed = 0;
        QStringList refusals;
        Transaction batch(db);
        for (size_t i = first; i < end; ++i) {
            const Due_row& due = acting[i];
            if (due.fresh) db.Execute("update repos set date_notified = ? where item_nr = ?", {now, due.item_nr});
            if (!due.recurring || skip.contains(due.item_nr)) continue;
            try {
                // All or nothing by itself: a renewal that fails leaves the item as it was, announced.
                const Renewal renewal = Renew_recurring_item_quietly(db, due.item_nr);
                if (renewal == Renewal::renewed) ++renewed;
                if (const QString message = Renewal_message(renewal); !message.isEmpty()) refusals << message;
            } catch (const std::exception&) {
                failures.emplace_back(due.item_nr, std::current_exception());
            }
        }
        batch.Commit();
        out.committed = end;
        out.renewed += renewed;
        out.refusals += refusals;
        out.failures.insert(out.failures.end(), failures.begin(), failures.end());
        if (progress) progress->Fraction(static_cast<double>(end) / static_cast<double>(acting.size()));
    }
}

// The titles of the fresh rows among the first committed, each name once whatever its letters' case, in their order.
// Pure: after an absence it runs on the thread of long work, as tens of thousands of titles take long to compare.
QStringList Titles_to_announce(const std::vector<Due_row>& acting, size_t committed) {
    QStringList titles;
    QSet<QString> listed;
    for (size_t i = 0; i < committed; ++i) {
        const Due_row& due = acting[i];
        if (!due.fresh) continue;
        const QString key = due.title.toCaseFolded();
        if (listed.contains(key)) continue;
        listed.insert(key);
        titles << due.title;
    }
    return titles;
}

// One message for the renewals that failed: the first error, and how many items it stands for.
void Show_renewal_failures(const std::vector<std::pair<qint64, std::exception_ptr>>& failures) {
    if (failures.empty()) return;
    for (const auto& [item_nr, failure] : failures) {
        g_failed_renewals.insert(item_nr);
        Write_trace("Check_expired_items renewal of " + QString::number(item_nr) + " failed");
    }
    int number = 0;
    QString text;
    try {
        std::rethrow_exception(failures.front().second);
    } catch (const App_error& e) {
        number = e.number();
        text = e.description();
    } catch (const std::exception& e) {
        number = 51;
        text = "Internal error: " + QString::fromLocal8Bit(e.what());
    }
    if (failures.size() > 1)
        text += QStringLiteral("\r\n\r\n%1 recurring items were not renewed.").arg(failures.size());
    Show_error(number, text);
}

}  // namespace

void Check_expired_items(bool at_startup) {
    const Reentry_guard checking(g_checking);
    if (checking.entered()) return;
    if (!GLB_collection_enabled[kAgenda] || !GLB_db_is_open || !GLB_database) return;

    bool any_due = false;
    int messages = 0;
    try {
        Database& db = *GLB_database;
        // Most due rows were announced before and renew nothing: only the others are read, with the title of those
        // to announce, and whether anything is due at all. Everything is read before anything is written.
        std::vector<Due_row> acting;
        enum { kItem_nr, kTitle, kItem_id, kNotified };
        const QDateTime now = Now();
        const auto read = [&](const Row_view& row) {
            const bool fresh = row.IsNull(kNotified) || row.Date(kNotified).toDateTime() > now;
            const bool recurring = row.Utf8(kItem_id).startsWith('+');
            if (fresh || recurring) {
                acting.push_back({row.Int(kItem_nr), fresh ? row.Text(kTitle) : QString(), fresh, recurring});
            }
        };
        const auto find = [&] {
            try {
                db.ReadRows(Due_items_sql(true), {}, read);
            } catch (const App_error& e) {
                // A file that could not be upgraded (read-only, or held by another instance) lacks the small indexes.
                if (e.number() != Db_err::reserved) throw;
                acting.clear();
                db.ReadRows(Due_items_sql(false), {}, read);
            }
            any_due = !acting.empty();
            if (!any_due)
                db.ReadRows(Any_due_item_sql(), {}, [&any_due](const Row_view& row) { any_due = row.Int(0); });
        };
        if (at_startup) {
            // After an absence, tens of thousands of rows fell due: reading them takes seconds on a large file, which
            // the window spends answering. Later checks find the few that fell due since.
            Run_long_work(QStringLiteral("Looking for due items"), [&find](Work_progress&) { find(); });
        } else {
            find();
        }
        if (!any_due) return;
        // Told once the marks are written: no question or message waits inside a transaction.
        Marking marking;
        std::exception_ptr stopped;
        QStringList titles;
        // The titles of what was written are listed where it was written, a batch that failed or not.
        const auto mark = [&](const QSet<qint64>& skip, Work_progress* progress) {
            try {
                Mark_and_renew(db, acting, skip, marking, progress);
            } catch (const std::exception&) {
                titles = Titles_to_announce(acting, marking.committed);
                throw;
            }
            titles = Titles_to_announce(acting, marking.committed);
        };
        try {
            if (acting.size() <= kItems_in_place) {
                mark(g_failed_renewals, nullptr);
            } else {
                const QSet<qint64> skip = g_failed_renewals;
                Run_long_work(QStringLiteral("Marking the due items"),
                              [&](Work_progress& progress) { mark(skip, &progress); });
            }
        } catch (const std::exception&) {
            // The batches written so far are announced below; the rest come again at the next check.
            stopped = std::current_exception();
        }
        // A renewal adds a row every view may show; the marks alone show nowhere.
        if (marking.renewed > 0) Announce_items_changed();
        marking.refusals.removeDuplicates();
        for (const QString& refusal : marking.refusals) Msg_box(refusal);
        Show_renewal_failures(marking.failures);
        if (stopped) {
            try {
                std::rethrow_exception(stopped);
            } catch (const std::exception& e) {
                Show_error(e);
            }
        }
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
        if (stopped) return;
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    if (any_due && (messages > 0 || at_startup)) {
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
