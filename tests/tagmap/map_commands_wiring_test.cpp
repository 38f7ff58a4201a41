/*
 * Runs map commands from key presses through the shell's own windows and checks the outcome there:
 * which maps are open, under which key, and what the table was asked to show. A test adds items,
 * opens maps, queues the answer a prompt will need and then sends the key. Windows are looked up
 * again afterwards, by slot or by key, since a command may close or replace them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "core/maps.h"
#include "shell/frame_fixture.h"
#include "tagmap/auto_selection.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/tagmap_registration.h"

namespace {

// The map commands in the running program: the shell's window manager, slots and broadcast.
class Map_commands_wiring : public Frame_test {
protected:
    void SetUp() override {
        Frame_test::SetUp();
        Register_tagmap_views();
    }
    void TearDown() override {
        // The host is cleared last, so it is still set while the base class tears the frame down.
        Frame_test::TearDown();
        Set_tagmap_host(nullptr);
    }
    // Gives null when the slot has no window or one of another class, so tests assert the result
    // before using it.
    f_tagmap* Map(int slot) { return qobject_cast<f_tagmap*>(Slot_window(View_kind::tag_map, slot)); }
    f_tagmap* Map_of(const QString& key) {
        // Slots count from 1 up to and including GLB_map_count. Searching by key finds a map
        // whichever slot it was reopened in.
        for (int slot = 1; slot <= GLB_map_count; ++slot) {
            if (f_tagmap* m = Map(slot); m && Same_text(m->model.map.VL_colcat, key)) return m;
        }
        return nullptr;
    }
    void Key(f_tagmap* map, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(map->pan_pan(), Qt::Key(key), mods);
        // Settling here lets the tests check the result right after a key press.
        Settle();
    }
};

TEST_F(Map_commands_wiring, ARenamedMapReopensInItsNewSlotUnderItsNewKey) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Novels", "Emma")});
    Open_map("Books: Novels");
    f_tagmap* old = Map(1);
    ASSERT_NE(old, nullptr);
    // The answer is queued first because the prompt comes up during the key press. Renaming the
    // map takes a full reference, whereas the category rename in the next test takes the bare
    // name.
    answers.answer_input("Books: Stories");
    Key(old, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(Count_open_maps(), 1);
    f_tagmap* renamed = Map_of("Books: Stories");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->model.VL_nr_items >= 2, true);
    // The global list of keys has to agree with the slot the new window holds.
    EXPECT_EQ(GLB_map_colcat[renamed->VL_slot], "Books: Stories");
    EXPECT_EQ(Map_of("Books: Novels"), nullptr);
}

TEST_F(Map_commands_wiring, ACategoryRenameReachesTheOpenMapOfIt) {
    db.add_items({Test_item("Books", "Art", "a"), Test_item("Books", "Zoo", "z")});
    Open_map("Books: Art");
    Open_map("Books");
    f_tagmap* books = Map_of("Books");
    ASSERT_NE(books, nullptr);
    // No key moves the selection before F2, so the rename reaches Art only if Art is the first
    // tag.
    ASSERT_EQ(books->model.tag(1).title, "Art");
    answers.answer_input("Paintings");
    Key(books, Qt::Key_F2);
    // Art was opened first and so sits in slot 1; looking there finds it whatever its key has
    // become.
    f_tagmap* art = Map(1);
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->model.map.VL_colcat, "Books: Paintings");
    EXPECT_EQ(art->windowTitle(), "Paintings");
}

TEST_F(Map_commands_wiring, DeletingAMapClosesItAndRefreshesTheCollectionMap) {
    db.add_items({Test_item("Books", "Art", "a"), Test_item("Books", "Zoo", "z")});
    Open_map("Books");
    Open_map("Books: Art");
    f_tagmap* art = Map_of("Books: Art");
    ASSERT_NE(art, nullptr);
    answers.answer_msg(Mb::yes);
    Key(art, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Map_of("Books: Art"), nullptr);
    EXPECT_EQ(Count_open_maps(), 1);
    f_tagmap* books = Map_of("Books");
    ASSERT_NE(books, nullptr);
    // Art sorted before Zoo, so with Art gone Zoo moves from tag 2 to tag 1. A collection map that
    // had not been refreshed would still show Art here.
    EXPECT_EQ(books->model.tag(1).title, "Zoo");
}

TEST_F(Map_commands_wiring, SpaceOpensTheTableOfTheMapWithItsItemSelected) {
    // The number of the new item is kept, to be compared with the item the table is asked to
    // select.
    const qint64 dune = db.add_item(Test_item("Books", "Novels", "Dune"));
    Open_map("Books: Novels");
    ASSERT_NE(Map(1), nullptr);
    Key(Map(1), Qt::Key_Space);
    ASSERT_EQ(table_requests.size(), 1u);
    EXPECT_EQ(table_requests[0].collection_idx, 7);
    EXPECT_EQ(table_requests[0].filter_cat, "Novels");
    EXPECT_EQ(table_requests[0].item_to_select, dune);
}

TEST_F(Map_commands_wiring, AutomaticSelectionRunsOnlyWhileAMapIsTheActiveWindow) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Novels", "Emma")});
    // The parameter is stored before the map is opened, so it is already there when the map loads.
    db.add_map_param("Books: Novels", "#autom", "-1");
    Open_map("Books: Novels");
    f_tagmap* map = Map(1);
    ASSERT_NE(map, nullptr);
    // A default QDateTime is invalid, so the map carries no last click when the timer is tried.
    map->VL_last_click_time = QDateTime();
    QMdiArea* area = Mdiform()->mdi_area();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(map->Placed_window()));
    ASSERT_EQ(area->activeSubWindow(), map->Placed_window());
    EXPECT_TRUE(Timer_autom(*map).timer_autom_Timer());
    EXPECT_EQ(map->idx(), 2);

    Open_table(7);
    Settle();
    // Confirms that the table really took over as the active window; otherwise the refused tick
    // below would prove nothing.
    ASSERT_NE(area->activeSubWindow(), map->Placed_window());
    EXPECT_FALSE(Timer_autom(*map).timer_autom_Timer()) << "a table is the active window";
    // The index is still where the first tick left it, so the refused tick did not move the
    // selection.
    EXPECT_EQ(map->idx(), 2);
}

}  // namespace
