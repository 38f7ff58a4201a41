/*
 * Test support for map commands: a recorder that logs what a command asks to open or close, and a
 * fixture that carries those requests out on real map windows. A request reaches the recorder, is
 * logged, and is then passed to a callback that the fixture's setup installs. The windows are kept
 * by slot in one table, which the callbacks, the refresh handler and the query helpers share.
 * Change signals come back through a connection that refreshes the open windows and notes what was
 * broadcast.
 */
#pragma once

#include <QPointer>
#include <QTest>
#include <functional>
#include <map>

#include "core/maps.h"
#include "core/utils.h"
#include "shell/shell_state.h"
#include "tagmap/auto_selection.h"
#include "tagmap/map_navigation.h"
#include "tagmap/tag_editing.h"
#include "tagmap_fixture.h"

// What the map commands open, recorded; maps open for real in the test's area through `opener`.
class Recording_views : public Map_views {
public:
    // The call is logged before the opener runs, so maps opened from within it appear later in the
    // list. A start item of 0 means none: "map Books: Novels", against "map Books: Novels @42" for
    // item 42.
    void open_map(const QString& reference, qint64 start_item) override {
        calls << "map " + reference + (start_item ? " @" + QString::number(start_item) : QString());
        if (opener) opener(reference, start_item);
    }
    void open_top_map() override { calls << "top map"; }
    void open_table(const Table_request& r) override {
        tables.push_back(r);
        calls << "table " + QString::number(r.collection_idx);
    }
    void open_random_map(const Random_map_request& r) override {
        random_maps.push_back(r);
        calls << "random map";
    }
    void open_random_items(const Random_item_request& r) override {
        random_items.push_back(r);
        calls << "random items";
    }
    void open_sticky_note(qint64 item_nr) override { calls << "sticky " + QString::number(item_nr); }
    // Without a callback the answer is an empty list, so the recorder also works with no windows
    // behind it.
    QList<std::pair<int, QString>> open_maps() const override {
        return maps ? maps() : QList<std::pair<int, QString>>();
    }
    void close_map(int slot) override {
        calls << "close " + QString::number(slot);
        if (closer) closer(slot);
    }

    QStringList calls;
    std::vector<Table_request> tables;
    std::vector<Random_map_request> random_maps;
    std::vector<Random_item_request> random_items;
    std::function<void(const QString&, qint64)> opener;
    std::function<QList<std::pair<int, QString>>()> maps;
    std::function<void(int)> closer;
};

// Map windows with the map commands registered, a window manager stand-in that opens, closes and refreshes them as
// the shell does, and an automatic selection that sees a map as the active window.
class Map_command_test : public Tagmap_window_test {
protected:
    void SetUp() override {
        Tagmap_window_test::SetUp();
        Set_map_views(&views);
        // The lambdas read the fields when they are called, so a test can flip map_active or
        // user_asked halfway through.
        env.map_window_active = [this] { return map_active; };
        env.user_is_asked = [this] { return user_asked; };
        Set_auto_selection_env(&env);
        views.opener = [this](const QString& reference, qint64 start_item) { Open_replacing(reference, start_item); };
        views.maps = [this] {
            QList<std::pair<int, QString>> out;
            for (const auto& [slot, w] : windows) {
                // A closed window stays in the table, either as a null pointer or with slot 0, so
                // both are checked here and in the other loops.
                if (w && w->VL_slot != 0) out.append({slot, w->model.map.VL_colcat});
            }
            return out;
        };
        views.closer = [this](int slot) {
            // Looking up with find keeps an unknown slot from adding an empty entry; such a
            // request is logged but closes nothing.
            if (auto it = windows.find(slot); it != windows.end() && it->second) it->second->Close_window();
        };
        // The window manager refreshes every open map but the one that changed.
        refresh_ = QObject::connect(&View_events::instance(), &View_events::items_changed,
                                    [this](const QString& except, const Map_rename& rename) {
                                        ++broadcasts;
                                        renames.push_back(rename);
                                        // The host sees the global deletion flag as it stands at
                                        // the broadcast, and only while the windows refresh; it is
                                        // set back to false after the loop.
                                        host.deleting = GLB_deleting_category;
                                        // The loop runs over a copy because a refresh may open
                                        // maps, which adds to the table; those are not visited in
                                        // this round. The QPointer copies turn null if an earlier
                                        // refresh destroys a window.
                                        std::vector<QPointer<f_tagmap>> open;
                                        for (const auto& [slot, w] : windows) open.push_back(w);
                                        for (const QPointer<f_tagmap>& w : open) {
                                            if (!w || w->VL_slot == 0) continue;
                                            // An empty exception leaves no map out. Otherwise the
                                            // map with that key is skipped.
                                            if (!except.isEmpty() && Same_text(w->model.map.VL_colcat, except))
                                                continue;
                                            if (rename.empty()) {
                                                w->Rinfresca();
                                            } else {
                                                w->Refresh_renamed(rename);
                                            }
                                        }
                                        host.deleting = false;
                                    });
    }
    void TearDown() override {
        // The handler captures this fixture, so it is cut off before the base class takes the
        // windows down. The views and the environment are members too, hence the null pointers
        // that follow.
        QObject::disconnect(refresh_);
        Set_map_views(nullptr);
        Set_auto_selection_env(nullptr);
        // These globals outlive the test. They get fixed values, not the ones found at setup, so
        // the next test starts from the same state.
        GLB_deleting_category = false;
        GLB_input_box_open = false;
        GLB_automatic_changes = true;
        Tagmap_window_test::TearDown();
    }

    // Opens a map as the window manager does: a window of the same key is closed first.
    f_tagmap* Open_replacing(const QString& reference, qint64 start_item = 0) {
        QString item_part;
        // Only the key is compared with the open windows; the item part that is split off is not
        // used here, and the full reference goes on to Open_window.
        const QString key = Split_map_reference(reference, item_part);
        for (const auto& [slot, w] : windows) {
            if (w && w->VL_slot != 0 && Same_text(w->model.map.VL_colcat, key)) w->Close_window();
        }
        return Open_window(reference, start_item);
    }
    f_tagmap* Open_window(const QString& reference, qint64 start_item = 0) {
        // Maps that open their child maps open others before this call returns.
        const int slot = next_slot + 1;
        f_tagmap* map = Open(reference, start_item);
        if (map) windows[slot] = map;
        return map;
    }
    // The argument is compared but not read through, so a pointer kept from before a close can
    // still be asked about.
    bool Is_open(const f_tagmap* map) const {
        for (const auto& [slot, w] : windows) {
            if (w == map && w->VL_slot != 0) return true;
        }
        return false;
    }
    // Counts windows by key, which shows duplicates: Open_window, unlike Open_replacing, does not
    // close a map of the same key first.
    int Open_count(const QString& key) const {
        int n = 0;
        for (const auto& [slot, w] : windows) {
            if (w && w->VL_slot != 0 && Same_text(w->model.map.VL_colcat, key)) ++n;
        }
        return n;
    }
    QString Text(const QString& sql) {
        Recordset_ptr rs;
        if (Query_count(sql, rs) == 0) return "<none>";
        return Text_or_empty(rs->Field(0));
    }
    // The key goes to the map's inner panel, not to the window itself.
    void Key(f_tagmap* map, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(map->pan_pan(), Qt::Key(key), mods);
    }

    Recording_views views;
    Auto_selection_env env;
    bool map_active = true;
    bool user_asked = false;
    int broadcasts = 0;
    // The rename that each broadcast carried (empty for none).
    std::vector<Map_rename> renames;
    std::map<int, QPointer<f_tagmap>> windows;

private:
    QMetaObject::Connection refresh_;
};
