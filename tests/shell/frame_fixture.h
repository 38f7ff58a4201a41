/*
 * Sets up a working main window for tests, with a temporary database and with fake views in place
 * of real ones. Factories registered by the fixture keep the opening requests they are given and
 * return views that write each refresh into one shared log, so a test can compare what was asked
 * with what was done. Global state is reset before the main window appears and taken down again
 * once the windows are closed. A clock that runs ahead and a bounded event loop let a staggered
 * opening finish without its real waiting time.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <vector>

#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/view_events.h"
#include "pictures/picture_windows.h"
#include "platform/clock.h"
#include "shell/active_view.h"
#include "shell/f_ghost.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/shell_wiring.h"
#include "shell/staggered_opening.h"
#include "shell/start.h"
#include "shell/view.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"

// A view window that records what the window manager asks of it.
class Fake_view : public QWidget, public View {
public:
    // The log belongs to the caller and must outlive the view; null means that nothing is
    // recorded. The tag serves as caption and as the start of each log entry.
    Fake_view(QString name, QString tag, std::vector<QString>* log)
        : name_(std::move(name)), tag_(std::move(tag)), log_(log) {
        setWindowTitle(tag_);
        resize(200, 150);
    }

    QString window_name() const override { return name_; }
    // Hands out the public fields as they stand, so a test sets them to play a view with a given
    // item, query, collection or category.
    void form_attributes(qint64& item, QString& s, int& idx, QString& c) override {
        item = item_nr;
        s = sql;
        idx = collection_idx;
        c = cat;
    }
    QString picture_folder() const override { return published_folder; }
    qint64 Get_item_nr() override { return item_nr; }
    void Rinfresca() override {
        if (log_) log_->push_back(tag_ + ".Rinfresca");
        // Closes the view in the middle of a refresh, which the caller going through the open
        // windows has to withstand. The entry is logged first, and no member is touched after this
        // call.
        if (close_on_refresh) Close_view(this);
    }
    void Refresh_table() override {
        if (log_) log_->push_back(tag_ + ".Refresh_table");
    }
    void Refresh_renamed(const Map_rename& rename) override {
        if (log_) log_->push_back(tag_ + ".Refresh_renamed " + rename.old_key + " -> " + rename.new_key);
    }

    const QString& tag() const { return tag_; }
    qint64 item_nr = 0;
    QString sql;
    int collection_idx = 0;
    QString cat;
    QString published_folder;
    bool close_on_refresh = false;

private:
    QString name_;
    QString tag_;
    std::vector<QString>* log_;
};

// Processes what closing windows left behind (deferred deletions included).
inline void Settle() {
    // Handling events can queue deletions, and a deletion can post new events, so the pair is
    // repeated. processEvents alone would leave the deferred deletions waiting.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Lets the windows still to come of a staggered opening open (random items come two seconds apart; a
// Hurried_clock makes that time pass at once).
inline void Finish_staggered_openings() {
    // Measures real time and not the program's clock, so the limit of ten seconds holds under a
    // Hurried_clock too. Running out of time is not reported here; the test's own checks have to
    // notice the missing windows.
    QElapsedTimer waited;
    waited.start();
    while (Staggered_openings_pending() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A program folder, a database open as the shared connection, scripted dialogs, a recorded program end and a
// main window; factories that make fake views and remember what they were handed.
class Frame_test : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_edition_state(true);
        Reset_general_prefs_state();
        Reset_collections_state();
        // The preferences would set these; every test starts with every collection shown.
        for (int i = 1; i <= kCollection_count; ++i) GLB_collection_visible[i] = true;
        Install_shell_services();
        Register_picture_windows();
        // Counts a program end that is asked for, so a test can check it without the test run
        // being ended.
        Set_program_end_handler([this](int) { ++ended; });
        Reset_program_end_request();
        db.open_as_glb();
        Reset_window_slots();
        GLB_last_view.clear();
        GLB_last_view_slot = 0;
        Register_view_factory<Map_request>([this](const Map_request& r) -> QWidget* {
            // Recorded before the refusal, so a refused map still counts as requested.
            map_requests.push_back(r);
            if (refuse_maps) return nullptr;
            return new Fake_view("f_tagmap", "map:" + r.reference, &log);
        });
        Register_view_factory<Table_request>([this](const Table_request& r) -> QWidget* {
            // A table's slot is its collection index here, so the first two fields hold the same
            // number.
            table_requests.push_back(
                {r.collection_idx, r.collection_idx, r.find_text, r.filter_cat, r.add_on_open, r.item_to_select});
            auto* v = new Fake_view("f_gentabx", "table:" + QString::number(r.collection_idx), &log);
            v->collection_idx = r.collection_idx;
            return v;
        });
        Register_view_factory<Edit_request>([this](const Edit_request& r) -> QWidget* {
            return new Fake_view("f_edit", "f_edit:" + QString::number(r.slot), &log);
        });
        Register_view_factory<Random_map_request>([this](const Random_map_request& r) -> QWidget* {
            // Random maps and random items share these two vectors, which keeps the order of
            // requests across both; only the tag tells the kinds apart.
            random_sql.push_back(r.sql);
            random_folders.push_back(r.picture_folder);
            return new Fake_view("f_storm", "f_storm:" + QString::number(r.slot), &log);
        });
        Register_view_factory<Random_item_request>([this](const Random_item_request& r) -> QWidget* {
            random_sql.push_back(r.sql);
            random_folders.push_back(r.picture_folder);
            return new Fake_view("f_random_item", "f_random_item:" + QString::number(r.slot), &log);
        });
        Set_map_chooser([this](const Map_choice_request&) -> std::optional<QString> {
            // Counted before the answer is chosen, so a cancelled choice counts as shown too.
            ++chooser_shown;
            if (chooser_cancels) return std::nullopt;
            return chooser_answer;
        });
        Load_mdiform()->show();
    }

    void TearDown() override {
        Close_all_windows();
        Close_all_windows();
        for (Single_kind kind : kSingle_kinds) Unload_single_window(kind);
        // Raised only around this close and lowered at once, because the flag is global and would
        // otherwise reach the next test.
        GLB_mdi_rebuilding = true;
        if (MDIForm1* main = Mdiform()) main->close();
        GLB_mdi_rebuilding = false;
        // The waiting deletions are carried out here, while the log the views point to and the
        // database still exist.
        Settle();
        // The factories, the chooser and the end handler hold a pointer to this fixture, so they
        // are removed before it is destroyed.
        Clear_window_factories();
        Set_map_chooser(nullptr);
        Resource_window_services() = {};
        Set_viewer_services(nullptr);
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
        Reset_general_prefs_state();
        Reset_edition_state();
        db.close_glb();
    }

    // A single window (calendar, tree, ...) made of a fake view, whose tag is its window name.
    Fake_view* Open_single(Single_kind kind) {
        const QString name = Single_window_name(kind);
        // Takes the name by copy, because the factory stays registered after this function has
        // returned.
        const auto make = [this, name] { return new Fake_view(name, name, &log); };
        // Three kinds are opened through request types of their own and need a factory for that
        // type; the others are registered by kind.
        if (kind == Single_kind::calendar) {
            Register_view_factory<Calendar_request>([make](const Calendar_request&) -> QWidget* { return make(); });
        } else if (kind == Single_kind::tree) {
            Register_view_factory<Tree_request>([make](const Tree_request&) -> QWidget* { return make(); });
        } else if (kind == Single_kind::map_list) {
            Register_view_factory<Map_list_request>([make](const Map_list_request&) -> QWidget* { return make(); });
        } else {
            Register_single_window(kind, make);
        }
        return dynamic_cast<Fake_view*>(Open_single_window(kind));
    }

    // The cast gives null for a window that is not a fake view, so a test checks the pointer
    // before using it.
    Fake_view* Map_in(int slot) { return dynamic_cast<Fake_view*>(Slot_window(View_kind::tag_map, slot)); }
    Fake_view* Table_in(int slot) { return dynamic_cast<Fake_view*>(Slot_window(View_kind::table, slot)); }

    struct Table_request_seen {
        int slot;
        int collection_idx;
        QString find_text;
        QString filter_cat;
        bool add_on_open;
        qint64 item_to_select;
    };

    Temp_program_env env;
    Temp_database db;
    Scripted_answerer answers;
    std::vector<QString> log;
    std::vector<Map_request> map_requests;
    std::vector<Table_request_seen> table_requests;
    std::vector<QString> random_sql;
    std::vector<QString> random_folders;
    bool refuse_maps = false;
    bool chooser_cancels = false;
    QString chooser_answer;
    int chooser_shown = 0;
    int ended = 0;
};

// A clock whose elapsed time jumps a second at every look, so that waits end at once.
class Hurried_clock : public Clock {
public:
    Hurried_clock() { Set_clock(this); }
    // Sets null whatever clock was there before, so of two nested ones the outer would lose its
    // effect when the inner goes.
    ~Hurried_clock() override { Set_clock(nullptr); }
    // Stands still while the elapsed time runs, so dates taken from it are the same in each run.
    QDateTime now() const override { return QDateTime(QDate(2005, 1, 8), QTime(12, 0)); }
    // Looking is what moves the time: a wait begun at 1000 sees 2000 and then 3000, so two seconds
    // have passed at the second look after its start.
    qint64 elapsed_ms() const override { return elapsed_ += 1000; }

private:
    mutable qint64 elapsed_ = 0;
};
