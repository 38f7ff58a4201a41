/*
 * Supplies the bases for tests of tag map windows. A recording host writes what the maps ask of it
 * into lists, a database base resets the program-wide state around a test, and a window base adds
 * the MDI area in which Open places maps. A test fills the database with add, opens a map and
 * compares the recorded calls or the button captions. The host is registered globally while it
 * lives, so the one constructed last is in force. Windows have to go before the state and the
 * database are torn down, which sets the order in TearDown.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMenu>
#include <QStringList>
#include <memory>
#include <set>

#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/items.h"
#include "core/view_events.h"
#include "core/view_hooks.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_operations.h"
#include "tagmap/tagmap_host.h"

// A window manager stand-in that records what the maps ask of it.
class Recording_host : public Tagmap_host {
public:
    Recording_host() {
        Set_tagmap_host(this);
        // The refresh broadcast that a map sends after it changed items.
        refresh_ = QObject::connect(&View_events::instance(), &View_events::items_changed,
                                    [this](const QString& colcat) { calls << "refresh all but " + colcat; });
    }
    // Leaves no host registered, even when another one was in force before this one. A test that
    // creates a second host in an inner scope has to register the fixture's host again afterwards.
    ~Recording_host() override {
        // The lambda captures this and was connected without a receiver object, so Qt would not
        // drop the connection when the host dies.
        QObject::disconnect(refresh_);
        Set_tagmap_host(nullptr);
    }

    void open_top_map() override { calls << "top map"; }
    void open_map_view(const QString& key, bool alt) override { calls << "map view " + key + (alt ? " alt" : ""); }
    // Flags that are off leave no trace: index 3 with alt and add_request gives "collection 3 alt
    // add", without them "collection 3". force_table and new_item are not recorded.
    void open_collection(int idx, bool alt, bool add_request, bool force_table, bool new_item) override {
        calls << QString("collection %1%2%3").arg(idx).arg(alt ? " alt" : "").arg(add_request ? " add" : "");
    }
    void open_item_editor(qint64 item_nr) override { calls << "editor " + QString::number(item_nr); }
    bool global_hot_keys(Qt::KeyboardModifiers, int key) override {
        hot_keys << key;
        return false;
    }
    // Returns a plain field, not the size of open_slots. Open sets both, and a freed slot is noted
    // in freed without changing either.
    int map_count() const override { return count; }
    bool map_open(int slot) const override { return open_slots.count(slot) > 0; }
    void focus_map(int slot) override { calls << "focus " + QString::number(slot); }
    void map_activated(int slot, const QString& colcat) override { activated << colcat; }
    void free_map_slot(int slot) override { freed << slot; }
    void map_window_closed() override { ++closed; }
    bool deleting_category() const override { return deleting; }
    Main_window_metrics main_window() const override { return main; }
    // Stores the size, so that a later main_window() reports it back to the maps.
    void set_main_window_size(double w, double h) override {
        main.width = w;
        main.height = h;
    }
    void restore_main_window() override { main.minimized = false; }
    void popup_menu(QMenu* menu, const QPoint&) override { popups << menu->objectName(); }

    QStringList calls;
    QStringList activated;
    QStringList popups;
    QList<int> hot_keys;
    QList<int> freed;
    int closed = 0;
    int count = 0;
    std::set<int> open_slots;
    bool deleting = false;
    Main_window_metrics main{12000, 8500, 11880, 8000, 0, false, false};

private:
    QMetaObject::Connection refresh_;
};

// A temporary database opened as the shared connection, the collection table reset, all collections shown.
class Tagmap_db_test : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_edition_state(true);
        Reset_general_prefs_state();
        Set_mind_management(true);
        Reset_collections_state();
        Reset_tagmap_state();
        db.open_as_glb();
    }
    // Runs before the members are destroyed, so the state is reset while the database object still
    // exists.
    void TearDown() override {
        Set_core_shell_services(nullptr);
        Reset_tagmap_state();
    }

    qint64 add(const QString& collection, const QString& cat, const QString& title, const QString& content = {}) {
        return db.add_item(Test_item(collection, cat, title, content));
    }
    qint64 Count(const QString& sql) {
        Recordset_ptr rs;
        return Query_count(sql, rs);
    }

    Temp_program_env env;
    Temp_database db;
};

// Map windows inside an MDI area, with a recording host and a scripted answerer.
class Tagmap_window_test : public Tagmap_db_test {
protected:
    void SetUp() override {
        Tagmap_db_test::SetUp();
        area = std::make_unique<QMdiArea>();
        area->resize(790, 560);
        area->show();
    }
    void TearDown() override {
        area.reset();
        // No event loop runs here, so pending deleteLater calls have to be delivered by hand. They
        // go before the base teardown, while the state and the database are still in place.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Tagmap_db_test::TearDown();
    }

    // Opens a map in the next slot; null when it did not open.
    f_tagmap* Open(const QString& key, qint64 start_item = 0) {
        // Slots start at 1 and a number is not handed out again, even when the map did not open.
        ++next_slot;
        host.count = next_slot;
        // Marked before loading, so the host already reports the slot as open while the window is
        // being built.
        host.open_slots.insert(next_slot);
        f_tagmap* map = Load_tagmap_window(Map_request{next_slot, key, start_item}, area.get());
        if (!map) host.open_slots.erase(next_slot);
        return map;
    }

    // The captions of the buttons, 1..n.
    static QStringList Captions(const f_tagmap* map) {
        QStringList out;
        for (int i = 1; i <= map->model.VL_nr_panels(); ++i) out << map->model.VL_button_captions[size_t(i)];
        return out;
    }
    // Gives button numbers from 1, not list positions: with only the second button highlighted the
    // result is {2}.
    static QList<int> Highlighted(const f_tagmap* map) {
        QList<int> out;
        for (int i = 1; i <= map->model.VL_nr_panels(); ++i) {
            if (map->Tag_back_color(i) == Tag_color::highlight) out << i;
        }
        return out;
    }

    Recording_host host;
    Scripted_answerer answers;
    Fake_clock clock{QDateTime(QDate(2005, 1, 8), QTime(10, 0))};
    std::unique_ptr<QMdiArea> area;
    int next_slot = 0;
};
