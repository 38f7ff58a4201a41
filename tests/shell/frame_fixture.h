#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <vector>

#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "platform/clock.h"
#include "shell/active_view.h"
#include "shell/f_ghost.h"
#include "shell/mdiform.h"
#include "shell/start.h"
#include "shell/view.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"

// A view window that records what the window manager asks of it.
class Fake_view : public QWidget, public View {
public:
    Fake_view(QString name, QString tag, std::vector<QString>* log)
        : name_(std::move(name)), tag_(std::move(tag)), log_(log) {
        setWindowTitle(tag_);
        resize(200, 150);
    }

    QString window_name() const override { return name_; }
    void form_attributes(qint64& item, QString& s, int& idx, QString& c) override {
        item = item_nr;
        s = sql;
        idx = collection_idx;
        c = cat;
    }
    qint64 Get_item_nr() override { return item_nr; }
    void Rinfresca() override {
        if (log_) log_->push_back(tag_ + ".Rinfresca");
        if (close_on_refresh) Close_view(this);
    }
    void Refresh_table() override {
        if (log_) log_->push_back(tag_ + ".Refresh_table");
    }

    const QString& tag() const { return tag_; }
    qint64 item_nr = 0;
    QString sql;
    int collection_idx = 0;
    QString cat;
    bool close_on_refresh = false;

private:
    QString name_;
    QString tag_;
    std::vector<QString>* log_;
};

// Processes what closing windows left behind (deferred deletions included).
inline void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
        Set_program_end_handler([this](int) { ++ended; });
        Reset_program_end_request();
        db.open_as_glb();
        Reset_window_slots();
        GLB_last_view.clear();
        GLB_last_view_slot = 0;
        Set_map_window_factory([this](const Map_open_request& r) -> QWidget* {
            map_requests.push_back(r);
            if (refuse_maps) return nullptr;
            auto* v = new Fake_view("f_tagmap", "map:" + r.reference, &log);
            return v;
        });
        Set_slot_window_factory(View_kind::table, [this](int n) -> QWidget* {
            table_requests.push_back({n, GLB_collection_idx, GLB_find_text, GLB_filter_cat, GLB_add_on_open});
            GLB_collection_idx = 0;
            auto* v = new Fake_view("f_gentabx", "table:" + QString::number(n), &log);
            v->collection_idx = n;
            return v;
        });
        for (View_kind kind : {View_kind::edit, View_kind::random_map, View_kind::random_item}) {
            Set_slot_window_factory(kind, [this, kind](int slot) -> QWidget* {
                const QString name = kind == View_kind::edit         ? "f_edit"
                                     : kind == View_kind::random_map ? "f_storm"
                                                                     : "f_random_item";
                auto* v = new Fake_view(name, name + ":" + QString::number(slot), &log);
                if (kind != View_kind::edit) {
                    random_sql.push_back(GLB_sql);
                    GLB_sql.clear();
                }
                return v;
            });
        }
        Set_map_chooser([this] {
            GLB_select_map_cancelled = chooser_cancels;
            GLB_colcat = chooser_cancels ? QString() : chooser_answer;
            ++chooser_shown;
        });
        Load_mdiform()->show();
    }

    void TearDown() override {
        Close_all_windows();
        Close_all_windows();
        for (const char* name : {"f_calendar", "f_tree", "f_pad", "f_list", "f_global_find", "f_file_search"}) {
            Unload_single_window(name);
        }
        GLB_mdi_rebuilding = true;
        if (MDIForm1* main = Mdiform()) main->close();
        GLB_mdi_rebuilding = false;
        Settle();
        Clear_window_factories();
        Set_map_chooser(nullptr);
        Clear_shell_commands();
        Resource_window_services() = {};
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
        GLB_sql.clear();
        GLB_colcat.clear();
        GLB_find_text.clear();
        GLB_filter_cat.clear();
        GLB_filter_title.clear();
        GLB_add_on_open = false;
        GLB_deadlines_mode = false;
        GLB_start_item = 0;
        GLB_item_to_select = 0;
        GLB_collection_idx = 0;
        GLB_random_item_none_found = false;
        Reset_general_prefs_state();
        Reset_edition_state();
        db.close_glb();
    }

    // A single window (calendar, tree, ...) made of a fake view.
    Fake_view* Open_single(const QString& name) {
        Set_single_window_factory(
            name, [this, name] { return new Fake_view(name, name, &log); }, true);
        return dynamic_cast<Fake_view*>(Show_single_window(name, false));
    }

    Fake_view* Map_in(int slot) { return dynamic_cast<Fake_view*>(Slot_window(View_kind::tag_map, slot)); }
    Fake_view* Table_in(int slot) { return dynamic_cast<Fake_view*>(Slot_window(View_kind::table, slot)); }

    struct Table_request_seen {
        int slot;
        int collection_idx;
        QString find_text;
        QString filter_cat;
        bool add_on_open;
    };

    Temp_program_env env;
    Temp_database db;
    Scripted_answerer answers;
    std::vector<QString> log;
    std::vector<Map_open_request> map_requests;
    std::vector<Table_request_seen> table_requests;
    std::vector<QString> random_sql;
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
    ~Hurried_clock() override { Set_clock(nullptr); }
    QDateTime now() const override { return QDateTime(QDate(2005, 1, 8), QTime(12, 0)); }
    qint64 elapsed_ms() const override { return elapsed_ += 1000; }

private:
    mutable qint64 elapsed_ = 0;
};
