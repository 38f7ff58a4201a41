/*
 * Drives real random map windows inside the main window of the frame fixture. Open sends a request
 * and runs the event loop until the map reports that it has loaded; the tests then act on it
 * through keys, mouse, menu entries and timer handlers and read the result from map->storm().
 * Closing takes Close_view or the map's own way out, with Settle to let pending events finish
 * before the window's end is checked. Slots, stored parameters and several flags are shared
 * between maps, so the fixture resets the run state around each test. Positions inside a map are
 * in twips, mouse points in pixels.
 */
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <cmath>

#include "core/geometry.h"
#include "core/params.h"
#include "platform/twips.h"
#include "random/f_storm.h"
#include "random/random_registration.h"
#include "random/storm_settings.h"
#include "shell/drag_record.h"
#include "shell/frame_fixture.h"
#include "shell/mdi_geometry.h"
#include "shell/view_frame.h"
#include "storm_fixture.h"
#include "support/help_f1.h"
#include "support/recording_player.h"

namespace {

// Real random map windows inside the main window.
class Storm_window : public Frame_test {
protected:
    void SetUp() override {
        Frame_test::SetUp();
        // The test's program folder holds no icons: the windows go without theirs instead of saying so.
        Set_icon_source(nullptr);
        // The run state of random maps outlives their windows, so it is reset here and again in
        // TearDown, to keep one test from leaking into the next.
        Reset_random_map_run_state();
        Register_random_windows();
        // A fixed seed makes the random choices the same on each run.
        Random().seed(7);
    }
    void TearDown() override {
        Frame_test::TearDown();
        // Comes after the base tear-down, because the windows closed there still reach for the
        // viewer's services.
        Set_viewer_services(nullptr);
        Reset_random_map_run_state();
    }
    // Gives null for an empty slot as well as for a window of another class.
    f_storm* Map_in_slot(int slot) { return dynamic_cast<f_storm*>(Slot_window(View_kind::random_map, slot)); }
    // The slot is looked up before the window is made, since a new map takes the lowest free one
    // and is found again by that number. With no slot free the result is null.
    f_storm* Open(const Random_map_request& request) {
        const int slot = Lowest_free_slot(View_kind::random_map);
        New_random_map_window(request);
        f_storm* map = slot ? Map_in_slot(slot) : nullptr;
        // Loading goes on in the event loop. The limit of 1000 rounds keeps a map that never
        // finishes from hanging the test; it is then returned unloaded, so a test that depends on
        // loading should check loaded().
        for (int n = 0; map && !map->loaded() && n < 1000; ++n) QCoreApplication::processEvents();
        return map;
    }
    // The caption does not narrow the query: the map holds the whole Books collection whatever
    // title it is given.
    Random_map_request Books(const QString& caption = "Novels") {
        Random_map_request r;
        r.collection_idx = 7;
        r.caption = caption;
        r.sql = "select * from repos where collection='Books' order by item_nr";
        return r;
    }
    QString Picture(const QString& name, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = env.file(name);
        EXPECT_TRUE(image.save(path, "JPG"));
        return path;
    }
    // The centre of tag i in pixels of the window.
    QPoint Centre_of(f_storm* map, int i) {
        // The position is read at the moment of the call. With the motion timer running it would
        // soon be out of date, so a test stops the timers first.
        const Storm_label& l = map->storm().lab(i);
        return QPoint(Twips_to_px(l.left + l.width / 2), Twips_to_px(l.top + l.height / 2));
    }
};

TEST_F(Storm_window, AMapOpensOverItsItemsAndAnswersTheViewInterface) {
    const qint64 dune = db.add_item(Test_item("Books", "Novels", "Dune"));
    db.add_item(Test_item("Books", "Novels", "Emma"));
    f_storm* map = Open(Books());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->windowTitle(), "Novels");
    EXPECT_EQ(map->storm().state.tag_count, 2);
    EXPECT_EQ(map->storm().state.focused_tag, 1);
    // The map answers with the item of its focused tag, here the first.
    EXPECT_EQ(map->Get_item_nr(), dune);
    qint64 item = 0;
    QString sql, cat;
    int idx = 0;
    map->form_attributes(item, sql, idx, cat);
    EXPECT_EQ(item, dune);
    EXPECT_EQ(sql, Books().sql);
    EXPECT_EQ(idx, 7);
    EXPECT_EQ(cat, "Novels");

    // Without a collection the map is one of "All collections".
    Random_map_request top;
    f_storm* all = Open(top);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->windowTitle(), "TOP MAP");
    EXPECT_EQ(all->storm().state.collection_idx, kAll_collections);
    EXPECT_EQ(all->storm().state.tag_count, 44);
    EXPECT_EQ(all->Get_item_nr(), 0);
}

// The map takes every key before the program's hot keys, F1 aside: it opens the map's own help topic.
TEST_F(Storm_window, F1OpensTheTopicOfRandomMaps) {
    db.add_item(Test_item("Books", "Novels", "Dune"));
    f_storm* map = Open(Books());
    ASSERT_NE(map, nullptr);
    Use_shipped_help();
    EXPECT_EQ(Heading_after_f1(map), "Random maps");
    Close_help();
}

TEST_F(Storm_window, TwentyFiveMapsAtMost) {
    for (int i = 0; i < kRandom_map_slots; ++i) ASSERT_NE(Open({}), nullptr) << i;
    // The loop has filled the slots, so this request makes no window and leaves a message.
    New_random_map_window({});
    EXPECT_EQ(answers.messages.last(), "No more random map forms loadable");
    Close_view(Map_in_slot(7));
    // Lets the close run to its end; the slot counts as free after that.
    Settle();
    EXPECT_FALSE(Slot_in_use(View_kind::random_map, 7));
    // Slot 7 is the one gap, so the new map has to land there.
    ASSERT_NE(Open({}), nullptr);
    EXPECT_NE(Map_in_slot(7), nullptr);
}

TEST_F(Storm_window, AnSqlTextTheDatabaseRejectsClosesTheMapWithTheError) {
    Random_map_request r = Books();
    r.sql = "select * from nowhere";
    // Called directly and without running events: when the call returns, the map must already be
    // gone and its slot free, with the error turned into a message.
    New_random_map_window(r);
    EXPECT_EQ(Map_in_slot(1), nullptr);
    EXPECT_FALSE(Slot_in_use(View_kind::random_map, 1));
    ASSERT_FALSE(answers.messages.isEmpty());
    EXPECT_TRUE(answers.messages.last().startsWith("Error ")) << answers.messages.last().toStdString();
}

TEST_F(Storm_window, TheGeometryIsKeptPerCollectionAndTitle) {
    db.add_item(Test_item("Books", "Novels", "Dune"));
    f_storm* map = Open(Books());
    ASSERT_NE(map, nullptr);
    EXPECT_DOUBLE_EQ(Form_left(map), 0);
    EXPECT_DOUBLE_EQ(Form_top(map), 0);
    // The 15 twips are one pixel of leeway for rounding.
    EXPECT_LE(Form_width(map), Random_map_width() + 15);
    // These values are multiples of 15 twips, so they become whole pixels (1500 is 100) and come
    // back unchanged.
    Move_form(map, 1500, 900);
    Resize_form(map, 6000, 4500);
    Close_view(map);
    Settle();
    // The geometry is written on closing. The key is made of "storm_", the collection, a colon and
    // blank, the title and the side, so two maps with the same title in different collections do
    // not share a place.
    EXPECT_EQ(Get_gen_param("storm_Books: Novels_left"), "1500");
    EXPECT_EQ(Get_gen_param("storm_Books: Novels_top"), "900");
    EXPECT_EQ(Get_gen_param("storm_Books: Novels_width"), "6000");
    EXPECT_EQ(Get_gen_param("storm_Books: Novels_height"), "4500");

    map = Open(Books());
    ASSERT_NE(map, nullptr);
    EXPECT_DOUBLE_EQ(Form_left(map), 1500);
    EXPECT_DOUBLE_EQ(Form_width(map), 6000);

    // A stored left below 0 reads as 0; a map without title keeps its own keys.
    Set_gen_param("storm_Books: _left", "-300");
    f_storm* untitled = Open(Books(""));
    ASSERT_NE(untitled, nullptr);
    EXPECT_DOUBLE_EQ(Form_left(untitled), 0);
}

TEST_F(Storm_window, TheMenusCarryTheirEntriesAndCheckMarks) {
    // The parameters are stored before the map opens, so that it starts out with them.
    Set_gen_param("use_pictures", "y");
    Set_gen_param("random_map_picture_size", "150.9");
    GLB_random_map_transparent = -1;
    f_storm* map = Open({});
    ASSERT_NE(map, nullptr);
    QStringList names;
    for (QAction* a : map->m_popup()->actions()) names << a->objectName();
    // The comparison covers the order as well as the names: an entry that is added or moved in the
    // menu has to be changed here too.
    EXPECT_EQ(names, QStringList({"m_insert_item", "m999", "m_arrange_sorted", "m_arrange_unsorted", "m111",
                                  "m_auto_mode", "m_position_change", "m_color_change", "m_focus_mode", "m_sound",
                                  "m_use_pictures", "m_change_picture_size", "m_change_back_color",
                                  "m_transparent_tags", "m_find_item", "m_show_content", "m_exit"}));
    names.clear();
    for (QAction* a : map->m_popup_tag()->actions()) names << a->objectName();
    EXPECT_EQ(names, QStringList({"m_insert_map", "m_rename_tag", "m_del_tag", "m_table_view_of_tag",
                                  "m_map_view_of_tag", "m_sticky_note_of_tag", "m_show_image"}));
    // Each handle reaches the entry of its name.
    using E = Storm_menu_entry;
    const std::pair<E, const char*> handles[] = {
        {E::insert_item, "m_insert_item"},
        {E::arrange_sorted, "m_arrange_sorted"},
        {E::arrange_unsorted, "m_arrange_unsorted"},
        {E::auto_mode, "m_auto_mode"},
        {E::position_change, "m_position_change"},
        {E::color_change, "m_color_change"},
        {E::focus_mode, "m_focus_mode"},
        {E::sound, "m_sound"},
        {E::use_pictures, "m_use_pictures"},
        {E::change_picture_size, "m_change_picture_size"},
        {E::change_back_color, "m_change_back_color"},
        {E::transparent_tags, "m_transparent_tags"},
        {E::find_item, "m_find_item"},
        {E::show_content, "m_show_content"},
        {E::exit, "m_exit"},
        {E::insert_map, "m_insert_map"},
        {E::rename_tag, "m_rename_tag"},
        {E::del_tag, "m_del_tag"},
        {E::table_view_of_tag, "m_table_view_of_tag"},
        {E::map_view_of_tag, "m_map_view_of_tag"},
        {E::sticky_note_of_tag, "m_sticky_note_of_tag"},
        {E::show_image, "m_show_image"},
    };
    for (const auto& [entry, name] : handles) {
        // ASSERT ends the test with the entry's name if a handle is null, before the next line
        // would use it.
        ASSERT_NE(map->menu_action(entry), nullptr) << name;
        EXPECT_EQ(map->menu_action(entry)->objectName(), name);
    }
    // The argument changes two entries of the tag menu. With false, showing the image is disabled
    // and the table view carries the hint "(double click)"; with true, the image is on offer and
    // the hint is gone.
    map->Update_menus(false);
    for (const E on :
         {E::auto_mode, E::position_change, E::color_change, E::focus_mode, E::use_pictures, E::transparent_tags}) {
        EXPECT_TRUE(map->menu_action(on)->isChecked()) << map->menu_action(on)->objectName().toStdString();
    }
    EXPECT_FALSE(map->menu_action(E::sound)->isChecked());
    // The stored 150.9 loses its fraction and is not rounded up to 151.
    EXPECT_EQ(map->menu_action(E::change_picture_size)->text(), "Change picture size (now 150 pixels)");
    EXPECT_FALSE(map->menu_action(E::show_image)->isEnabled());
    EXPECT_EQ(map->menu_action(E::table_view_of_tag)->text(), "Table view of tag (double click)");
    map->Update_menus(true);
    EXPECT_TRUE(map->menu_action(E::show_image)->isEnabled());
    EXPECT_EQ(map->menu_action(E::table_view_of_tag)->text(), "Table view of tag");

    // Auto mode is the opposite of the paused state: choosing the checked entry pauses the map,
    // and after the update its check mark is off.
    map->menu_action(E::auto_mode)->trigger();
    map->Update_menus(false);
    EXPECT_TRUE(map->storm().state.paused);
    EXPECT_FALSE(map->menu_action(E::auto_mode)->isChecked());
    map->menu_action(E::exit)->trigger();
    Settle();
    EXPECT_FALSE(Slot_in_use(View_kind::random_map, 1));
}

TEST_F(Storm_window, KeysArrangePauseAndClose) {
    for (int i = 0; i < 5; ++i) db.add_item(Test_item("Books", "Novels", "item " + QString::number(i)));
    f_storm* map = Open(Books());
    ASSERT_NE(map, nullptr);
    // A QPointer turns null when its object is destroyed, so it can tell the map's end after the
    // second Escape, when the plain pointer must no longer be used.
    QPointer<f_storm> guard(map);
    QTest::keyClick(map, Qt::Key_F8);
    // The first F8 asks the user to place a label; the second does the arranging and switches
    // position changes off, which would otherwise scatter the array again.
    EXPECT_EQ(answers.messages.last(),
              "move any label to the leftmost and topmost position wished for the array, then try again");
    QTest::keyClick(map, Qt::Key_F8);
    EXPECT_FALSE(map->storm().state.position_change);

    // Escape works in two steps: the first pauses the map and leaves it open, the second closes
    // it.
    QTest::keyClick(map, Qt::Key_Escape);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(map->storm().state.paused);
    QTest::keyClick(map, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(guard);
    EXPECT_FALSE(Slot_in_use(View_kind::random_map, 1));
}

TEST_F(Storm_window, ClosingStopsTheSoundsAndTheTimers) {
    Recording_player player;
    f_storm* map = Open({});
    ASSERT_NE(map, nullptr);
    map->Form_Activate();
    EXPECT_TRUE(map->Timer1().isActive());
    EXPECT_TRUE(map->Timer_focus().isActive());
    // The flags are raised by hand, to put the map in the state of one whose sound is playing.
    GLB_random_map_sound_playing = true;
    g_program.GLB_sound_playing = true;
    map->storm().state.sound_on = true;
    Close_view(map);
    // Checked before Settle, so the flags have to be cleared by the close itself and not by a
    // later event.
    EXPECT_FALSE(GLB_random_map_sound_playing);
    EXPECT_FALSE(GLB_sound_playing);
    Settle();
}

TEST_F(Storm_window, ActivationLeavesTheMotionTimerOffWithoutColourChange) {
    f_storm* map = Open({});
    ASSERT_NE(map, nullptr);
    // Opening may have started the timer already. It is stopped here so that an active timer
    // afterwards can come from Form_Activate alone.
    map->Timer1().stop();
    map->storm().state.color_change = false;
    map->Form_Activate();
    EXPECT_FALSE(map->Timer1().isActive());
    map->storm().state.color_change = true;
    map->Form_Activate();
    ASSERT_TRUE(map->Timer1().isActive());
    // Every motion step sets the interval anew; it never runs faster than the tags were made to move.
    map->Timer1_Timer();
    // The interval depends on the number of tags: the 44 collections give 100 - 44 + 1 = 57
    // milliseconds.
    EXPECT_EQ(map->Timer1().interval(), 100 - 44 + 1);
}

TEST_F(Storm_window, APictureMapShowsThePicturesOfItsFolderArranged) {
    // The folder has to exist first, because saving an image does not create it.
    QDir(env.folder()).mkdir("pics");
    for (int i = 0; i < 3; ++i) Picture(QString("pics/p%1.jpg").arg(i), 200, 100 + 50 * i);
    Random_map_request r;
    r.collection_idx = kAll_collections;
    r.picture_folder = env.file("pics");
    f_storm* map = Open(r);
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->loaded());
    EXPECT_EQ(map->windowTitle(), "Random map of pictures in " + env.file("pics"));
    const Storm_state& s = map->storm().state;
    EXPECT_TRUE(s.picture_tags);
    EXPECT_EQ(s.tag_count, 3);
    EXPECT_FALSE(s.focus_mode);
    EXPECT_FALSE(s.position_change);
    // Counts the pictures standing at the start of the array, 100 twips from the left and the top.
    // One must be there, but which of the three is left open; more than one would mean that
    // pictures lie on top of each other.
    int at_start = 0;
    for (int i = 1; i <= 3; ++i) at_start += map->storm().picx(i).left == 100 && map->storm().picx(i).top == 100;
    EXPECT_EQ(at_start, 1);
    EXPECT_TRUE(map->Timer1().isActive());
    EXPECT_EQ(answers.messages, QStringList());
}

TEST_F(Storm_window, APictureMapOfTheImageViewersList) {
    // It outlives the test: the tear-down closes every window through the viewer's services.
    static struct Listing_viewer : Viewer_services {
        QStringList list;
        QStringList Viewer_result_list() override { return list; }
    } viewer;
    // The empty text in the middle is dropped, so three entries make two tags.
    viewer.list = {Picture("a.jpg", 50, 50), QString(), Picture("b.gif.jpg", 60, 40)};
    Set_viewer_services(&viewer);
    Random_map_request r;
    // This value in the folder field is a marker: the paths come from the viewer's list instead of
    // a folder on disk.
    r.picture_folder = kFrom_viewer_list;
    f_storm* map = Open(r);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->windowTitle(), "Random map of pictures from image viewer list");
    EXPECT_EQ(map->storm().state.tag_count, 2);
    EXPECT_EQ(ended, 0);

    // An empty list leaves an empty map, without a word.
    viewer.list.clear();
    // The same request gives another result, since the list is asked for anew when a map opens.
    f_storm* empty = Open(r);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->storm().state.tag_count, 0);
    EXPECT_EQ(answers.messages, QStringList());
}

TEST_F(Storm_window, ARandomItemWindowDroppedOnTheBackgroundMovesThere) {
    f_storm* map = Open({});
    ASSERT_NE(map, nullptr);
    auto* item = new Fake_view("f_random_item", "item", &log);
    Place_view(item, View_kind::random_item, 3);
    Drag_record drag;
    drag.dragging_window = true;
    // Names the slot of the dragged window, the 3 it was placed in above.
    drag.random_item_dragged = 3;
    // The offset, in twips, is subtracted from the drop point, so the window's corner lands that
    // far left of and above the mouse.
    drag.drag_offset_x = 500;
    drag.drag_offset_y = 300;
    // The point is taken in the main window's area, where the window stands (the map's frame lies around it).
    Move_form(map, 600, 900);
    const QPoint drop(200, 133);
    const QPoint in_area = Frame_of(item)->parentWidget()->mapFromGlobal(map->mapToGlobal(drop));
    // The map stands 600 twips, or 40 pixels, to the right, so a drop at x = 200 must lie beyond
    // 239 in the main area. This makes sure that the two coordinate systems differ before the
    // result is compared.
    ASSERT_GT(in_area.x(), 200 + 600 / 15 - 1);
    ASSERT_TRUE(map->Drop_window(drag, drop));
    // Placed to the nearest pixel.
    EXPECT_NEAR(Form_left(item), in_area.x() * 15 - 500, 7.5);
    EXPECT_NEAR(Form_top(item), in_area.y() * 15 - 300, 7.5);

    // Anything else dragged is not a window; a window that has closed is not looked for.
    EXPECT_FALSE(map->Drop_window(Drag_record{}, QPoint(10, 10)));
    drag.random_item_dragged = 4;
    // Slot 4 is empty, yet the drop counts as dealt with: the result tells whether a window was
    // being dragged, not whether one was moved.
    EXPECT_TRUE(map->Drop_window(drag, QPoint(10, 10)));
}

TEST_F(Storm_window, TheMouseFreezesAndDragsTagsAndTheWindowPaintsThem) {
    db.add_item(Test_item("Books", "Novels", "Dune"));
    db.add_item(Test_item("Books", "Novels", "Emma"));
    f_storm* map = Open(Books());
    ASSERT_NE(map, nullptr);
    // With both timers stopped the tags stay where the test puts them, and the focus does not
    // change colours or sizes in between.
    map->Timer1().stop();
    map->Timer_focus().stop();
    Storm& storm = map->storm();
    storm.Clear_focus();
    // The two tags are set well apart, so that a click on one cannot meet the other.
    storm.lab(1).left = 600;
    storm.lab(1).top = 600;
    storm.lab(2).left = 4500;
    storm.lab(2).top = 3000;
    const QPoint dune = Centre_of(map, 1);
    // A press and release without movement toggles the freeze, and the release ends the drag that
    // the press began.
    QTest::mouseClick(map, Qt::LeftButton, {}, dune);
    EXPECT_TRUE(storm.state.tag_frozen[1]);
    EXPECT_EQ(storm.state.drag_tag, 0);
    QTest::mouseClick(map, Qt::LeftButton, {}, dune);
    EXPECT_FALSE(storm.state.tag_frozen[1]);

    QTest::mousePress(map, Qt::LeftButton, {}, dune);
    QTest::mouseMove(map, dune + QPoint(100, 60));
    QTest::mouseRelease(map, Qt::LeftButton, {}, dune + QPoint(100, 60));
    // 100 x 60 pixels of mouse travel are 1500 x 900 twips at 15 to the pixel.
    EXPECT_DOUBLE_EQ(storm.lab(1).left, 600 + 1500);
    EXPECT_DOUBLE_EQ(storm.lab(1).top, 600 + 900);
    // A drag leaves the tag frozen at its new place, whereas a second plain click had released it.
    // The dragged tag also becomes the anchor.
    EXPECT_TRUE(storm.state.tag_frozen[1]);
    EXPECT_EQ(storm.state.anchor_tag, 1);

    const QImage shot = map->grab().toImage();
    const QRgb back = Color_from_long(storm.state.back_color).rgb();
    // The point lies close to the lower left corner, away from both tags, so it must show the bare
    // background.
    EXPECT_EQ(shot.pixel(2, shot.height() - 3), back);
    // One pixel inside the left edge at half height. The caption " Emma " starts with a blank, so
    // no letter covers the tag's own colour there.
    const QPoint inside = Centre_of(map, 2) - QPoint(Twips_to_px(storm.lab(2).width / 2) - 1, 0);
    EXPECT_EQ(shot.pixel(inside), Color_from_long(storm.lab(2).back_color).rgb());
}

// A caption is as wide summed from its characters' kept advances as measured whole in the font the tag is drawn in,
// for Latin text with pairs other fonts kern or join, and for text measured whole (Greek, a combining accent, a
// surrogate pair, a tab); a label of the window takes that width.
TEST_F(Storm_window, ACaptionMeasuresFromItsCharactersAsWhole) {
    const QStringList captions = {
        " Dune ",
        " AVATAR Wave To Yo fi ffl ",
        " café crème, naïve Ærø ",
        " 1,234.50 (x) [y] {z} ",
        " Ωμέγα αβγ ",
        " e\u0301te\u0301 ",
        " smile \U0001F600 ",
        " a\tb ",
        "",
    };
    db.add_item(Test_item("Books", "Novels", "AVATAR Wave"));
    f_storm* map = Open(Books());
    ASSERT_NE(map, nullptr);
    Storm& storm = map->storm();
    // The width follows the caption only in a label that sizes itself, so the checks below depend
    // on this.
    ASSERT_TRUE(storm.lab(1).auto_size);
    storm.set_font_size(1, 10);
    for (const bool bold : {false, true}) {
        const QFont font = Tag_caption_font(map->font(), 10, bold);
        const QFontMetricsF metrics(font);
        // The kept advances belong to one font. They start empty for each weight, because bold
        // characters have other widths.
        QHash<char16_t, qreal> advances;
        storm.set_bold(1, bold);
        // The first pass fills the table of advances and the second reads from it; both have to
        // give the same widths.
        for (int pass = 0; pass < 2; ++pass) {
            for (const QString& caption : captions) {
                EXPECT_DOUBLE_EQ(Tag_caption_width(metrics, advances, caption), metrics.horizontalAdvance(caption))
                    << caption.toStdString() << " bold " << bold;
                storm.set_caption(1, caption);
                // The label takes whole pixels, rounded up so that the text is not cut: 41.2
                // pixels become 42, which is 630 twips.
                EXPECT_DOUBLE_EQ(storm.lab(1).width,
                                 Px_to_twips(static_cast<int>(std::ceil(metrics.horizontalAdvance(caption)))))
                    << caption.toStdString();
            }
        }
    }
}

}  // namespace
