/*
 * Gives the calendar tests a common ground: a fresh program state, a temporary database, a fixed
 * clock and scripted dialog answers. SetUp resets the shared state, opens the database and
 * attaches the vectors that collect view requests; TearDown clears the factories while those
 * vectors still exist. Tests put items straight into the database and read single columns back, so
 * their checks do not rely on the windows under test.
 */
#pragma once

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <vector>

#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "shell/view_registry.h"
#include "shell/window_slots.h"
#include "support/noted_views.h"
#include "support/test_db.h"
#include "support/test_env.h"

// Without a time this is midnight, which is also how the tests write a date that carries no time.
inline QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return Wall_clock(QDate(y, m, d), QTime(h, min));
}

// A database open as the shared connection, a fake clock, scripted dialogs, and view factories that only record
// what they were asked to open.
// The calendar popup's entries, in their order.
inline QStringList Calendar_popup_entry_names() {
    // The tests compare this with all actions of the popup, so an entry added, removed, renamed or
    // moved there needs the same change here.
    return {"m_run",
            "m_delete_item",
            "m_sticky_note",
            "m_random_map_of_expired_items",
            "m_random_item_of_expired_items",
            "m876",
            "set_expired_items_exp_date_today",
            "m_set_today_selected_item",
            "m_set_all_today",
            "m944",
            "m_zoom",
            "m_bar_before_set_recurrence",
            "m_set_recurrence",
            "m09",
            "m_hide_expired_today",
            "m1010",
            "m_next_occ",
            "m_prev_occ",
            "m_next_free",
            "m_prev_free",
            "m999",
            "m_calendar_start_day",
            "m90909",
            "m_print_calendar",
            "m8334",
            "m_select_today"};
}

class Calendar_test : public ::testing::Test {
protected:
    // The window tables are reset before the recorders are attached, so that the reset cannot
    // remove them.
    void SetUp() override {
        Reset_edition_state(true);
        Reset_collections_state();
        Reset_general_prefs_state();
        Reset_window_tables();
        db.open_as_glb();
        Note_view_requests(tables);
        Note_view_requests(editors);
        Note_view_requests(maps);
        Note_view_requests(random_maps);
        Note_view_requests(random_items);
    }
    void TearDown() override {
        Clear_window_factories();
        Reset_window_tables();
    }

    // Stores an item in the "Agenda" collection and returns its number, which the other helpers
    // take. A reminder left out is an invalid QDateTime.
    qint64 Add(const QString& title, const QDateTime& expiry, const QDateTime& remind = {}, const QString& mark = {},
               const QString& cat = "work", const QString& content = {}) {
        Test_item it{"Agenda", cat, title, content};
        it.date_expiry = expiry;
        it.date_remind = remind;
        it.mark = mark;
        return db.add_item(it);
    }
    // Queries the table on each call, so it sees changes made since the item was added. An unknown
    // number gives an invalid QVariant.
    QVariant Field(qint64 nr, const char* name) {
        const auto rs = GLB_database->OpenRecordset("select * from repos where item_nr = ?", {nr});
        return rs->Eof() ? QVariant() : rs->Field(name);
    }
    // A missing item and a null column both give an invalid QDateTime. Other values pass through
    // Wall_clock, as in At, so the two can be compared directly.
    QDateTime Date(qint64 nr, const char* name) {
        const QVariant v = Field(nr, name);
        return v.isValid() && !v.isNull() ? Wall_clock(v.toDateTime()) : QDateTime();
    }
    // A column name cannot be a bound parameter, so it is joined into the statement; the value and
    // the number are bound.
    void Set(qint64 nr, const QString& column, const QVariant& value) {
        GLB_database->Execute("update repos set " + column + " = ? where item_nr = ?", {value, nr});
    }

    // Members are destroyed in reverse order, so the environment, declared first, outlasts the
    // database and the clock.
    Temp_program_env env;
    // "Today" in the tests is therefore 8 January 2005, and the hour is 10:00.
    Fake_clock clock{At(2005, 1, 8, 10)};
    Scripted_answerer answers;
    Temp_database db;
    QSignalSpy changed{&View_events::instance(), &View_events::items_changed};
    std::vector<Table_request> tables;
    std::vector<Edit_request> editors;
    std::vector<Map_request> maps;
    std::vector<Random_map_request> random_maps;
    std::vector<Random_item_request> random_items;
};
