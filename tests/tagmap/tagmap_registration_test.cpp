/*
 * Runs tag map windows through the shell's own functions: the fixture registers the map views,
 * Open_map gives a map a slot, and Slot_window hands back the real window. The tests follow a map
 * from opening to closing, a tag from its drag record to the drop on the background, and the map
 * list's size against its controls. Answers to questions are queued before the step that asks
 * them.
 */
#include "tagmap/tagmap_registration.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMimeData>
#include <QPushButton>

#include "shell/frame_fixture.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"
#include "tagmap/f_map_list.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/tag_drag.h"

namespace {

class Tagmap_wiring : public Frame_test {
protected:
    void SetUp() override {
        Frame_test::SetUp();
        Register_tagmap_views();
    }
    void TearDown() override {
        Frame_test::TearDown();
        Set_tagmap_host(nullptr);
    }
    // Null when the slot holds no window or one of another class, so the tests assert the result
    // before they use it.
    f_tagmap* Map(int slot) { return qobject_cast<f_tagmap*>(Slot_window(View_kind::tag_map, slot)); }
};

TEST_F(Tagmap_wiring, ARealMapOpensInItsSlotIsNeverOpenTwiceAndFreesItsSlotWhenClosed) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Novels", "Emma")});
    Open_map("Books: Novels");
    f_tagmap* map = Map(1);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->VL_slot, 1);
    EXPECT_TRUE(map->isVisible());
    // The new map takes slot 2 while the first still holds slot 1, then the first one goes. The
    // pointer in map must not be used after this.
    Open_map("Books: Novels");
    Settle();
    EXPECT_EQ(Count_open_maps(), 1);
    ASSERT_NE(Map(2), nullptr);
    Map(2)->Close_window();
    EXPECT_FALSE(Slot_in_use(View_kind::tag_map, 2));
    EXPECT_EQ(Count_open_maps(), 0);
}

TEST_F(Tagmap_wiring, AMapOfNoCollectionIsRefusedAndLeavesNoSlotInUse) {
    Open_map("Nowhere: nothing");
    Settle();
    EXPECT_EQ(Count_open_maps(), 0);
    // A count of open maps would not show a window left behind in the area without a slot.
    EXPECT_EQ(Mdiform()->mdi_area()->subWindowList().size(), 0);
}

TEST_F(Tagmap_wiring, TheBroadcastReachesRealMapsAndATagDragCanBeDroppedOnTheBackground) {
    const qint64 nr = db.add_item(Test_item("Books", "Novels", "Dune"));
    db.add_item(Test_item("Books", "Novels", "Emma"));
    Open_map("Books: Novels");
    ASSERT_NE(Map(1), nullptr);
    Tag_drag tag;
    tag.slot = 1;
    tag.colcat = "Books: Novels";
    tag.item_nr = nr;
    tag.title = "Dune";
    // The tag passes through its MIME form and back, as in a real drag, so a field lost on the way
    // would show at the drop.
    std::unique_ptr<QMimeData> mime(Tag_drag_mime(tag));
    const auto record = Drag_record_from_mime(mime.get());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->drag_item_nr, nr);
    answers.answer_msg(Mb::yes);
    MDIForm_DragDrop(*record, 100, 100);
    Recordset_ptr rs;
    EXPECT_EQ(Query_count("select * from repos", rs), 1);
    ASSERT_NE(Map(1), nullptr);
    // The map started with two items and was not told of the deletion by the test, so the lower
    // count shows that the broadcast arrived.
    EXPECT_EQ(Map(1)->model.VL_nr_items, 1);
}

// The tag drag of a real map carries the whole item number to the drop: with 32 bits, item 2^32 + 7 would be
// taken for item 7 and the wrong row deleted.
TEST_F(Tagmap_wiring, ADraggedTagBeyond32BitsDeletesOnlyItsOwnItem) {
    // This is 4294967303, whose low 32 bits are 7, the number of the other row.
    const qint64 big = (qint64(1) << 32) + 7;
    db.execute("insert into repos (item_nr, collection, cat, item_title) values (7, 'Books', 'Novels', 'Near')");
    db.execute("insert into repos (item_nr, collection, cat, item_title) values (?, 'Books', 'Novels', 'Away')", {big});
    Open_map("Books: Novels");
    f_tagmap* map = Map(1);
    ASSERT_NE(map, nullptr);
    int away = 0;
    // Looks the tag up by title, since the test does not rely on the order of tags. Tags count
    // from 1, so 0 means not found.
    for (int i = 1; i <= map->model.VL_nr_items; ++i) {
        if (map->model.tag(i).title == "Away") away = i;
    }
    ASSERT_GT(away, 0);
    std::unique_ptr<QMimeData> mime(Tag_drag_mime(map->Tag_drag_payload(away)));
    const auto record = Drag_record_from_mime(mime.get());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->drag_item_nr, big);
    answers.answer_msg(Mb::yes);
    MDIForm_DragDrop(*record, 100, 100);
    Recordset_ptr rs;
    ASSERT_EQ(Query_count("select * from repos", rs), 1);
    // The count of one would also hold if the wrong row had gone, so the survivor's number
    // decides.
    EXPECT_EQ(rs->Field("item_nr").toLongLong(), 7);
}

// The map list in the main window's area is never narrower than its own controls need, whatever width was stored
// (a list saved too narrow by an earlier run included).
TEST_F(Tagmap_wiring, TheMapListOpensNoNarrowerThanItsControlsNeed) {
    // The small size has to be stored before the list opens, as it is meant to be taken up at
    // opening.
    db.add_gen_param("f_list_width", "1000");
    db.add_gen_param("f_list_height", "800");
    Open_map_list(Map_list_request{});
    Settle();
    QWidget* list = Single_window(Single_kind::map_list);
    ASSERT_NE(list, nullptr);
    EXPECT_GE(list->width(), list->minimumWidth());
    EXPECT_GE(list->height(), list->minimumHeight());
    auto* map_list = qobject_cast<f_list*>(list);
    ASSERT_NE(map_list, nullptr);
    EXPECT_LE(map_list->lab_filter->geometry().right(), list->width());
    EXPECT_LE(map_list->b_cancel->geometry().right(), list->width());
    // Every caption whole at the font in use.
    EXPECT_GE(map_list->lab_filter->width(), map_list->lab_filter->sizeHint().width());
    for (const QPushButton* b : list->findChildren<QPushButton*>())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
}

}  // namespace
