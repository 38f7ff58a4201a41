/*
 * Opens tag maps over a test database and checks what they show, select, store and pass on to the
 * rest of the program. A test usually adds items and parameters, opens a map by its key, and then
 * drives it with clicks, keys, menu entries or a call to Rinfresca. Results are read from the map
 * itself, from the database, and from the fixture's host, which notes requests such as "editor" or
 * "focus" as text. The fixture's clock decides what counts as a double click and when a resize is
 * acted on, so tests move it by hand.
 */
#include "tagmap/f_tagmap.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "core/geometry.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/window_frame.h"
#include "shell/folder_picker.h"
#include "shell/start.h"
#include "support/during_long_work.h"
#include "tagmap/map_params.h"
#include "tagmap_fixture.h"

namespace {

class Tagmap_window : public Tagmap_window_test {
protected:
    // Clicks tag i with the left button (or another) after the clock moved on by ms.
    void Click(f_tagmap* map, int i, qint64 ms = 1000, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        // The clock moves before the press. With the default second two clicks stay single; tests
        // that want a double click pass between 50 and 250 ms for the second one.
        clock.advance_ms(ms);
        QTest::mouseClick(map->pan_pan(), button, mods, map->Tag_rect(i).center());
    }
    void Key(f_tagmap* map, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(map->pan_pan(), Qt::Key(key), mods);
    }
    // filter keeps the noted calls that contain the text, in their order, so an empty list means
    // that no editor was asked for.
    QStringList Editors() const { return host.calls.filter("editor "); }
    // A category map of seven items, the fourth with a link, shown in three columns.
    f_tagmap* Seven_in_three() {
        for (int i = 1; i <= 7; ++i) {
            // The numbers are kept in the order of the titles, so tag i shows item nrs[i - 1].
            nrs.push_back(add("Books", "Art", "t" + QString::number(i), i == 4 ? "LINK=/tmp/picture.jpg" : "text"));
        }
        // Stored before the map opens, so the first layout already has three columns: seven items
        // then need three rows, which leaves two of the nine places for fillers.
        db.add_map_param("Books: Art", "#nr_columns", "3");
        return Open("Books: Art");
    }
    std::vector<qint64> nrs;
};

// Counts the requests to stop and plays nothing. It registers itself for as long as it lives and
// takes the registration back at its end, so no pointer to a dead player remains; a test must
// create it before the key press it wants to observe.
class Recording_player : public Sound_player {
public:
    Recording_player() { Set_sound_player(this); }
    ~Recording_player() override { Set_sound_player(nullptr); }
    void play(const QString&, Sound_mode) override {}
    void stop() override { ++stops; }
    int stops = 0;
};

TEST_F(Tagmap_window, CategoryMapFillsItsGridWithFillers) {
    add("Books", "Smart", "not here");
    f_tagmap* map = Seven_in_three();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->windowTitle(), "Art");
    EXPECT_EQ(map->Loaded_slot(), 1);
    EXPECT_EQ(map->VL_layout_rows, 3);
    EXPECT_EQ(map->VL_layout_columns, 3);
    EXPECT_EQ(map->model.VL_nr_panels(), 9);
    // The fillers are counted too: 9, not the 7 items of the database. What tells them apart is
    // their item number, 0.
    EXPECT_EQ(map->model.VL_nr_items, 9);
    // The sign behind a title comes from the content: ~ for plain text, ^ for the tag whose
    // content is a link.
    EXPECT_EQ(Captions(map), QStringList({"t1~", "t2~", "t3~", "t4^", "t5~", "t6~", "t7~", "-", "-"}));
    EXPECT_EQ(map->model.tag(8).item_nr, 0);
    EXPECT_EQ(map->model.tag(9).item_nr, 0);
    EXPECT_EQ(Highlighted(map), QList<int>({1}));
    EXPECT_EQ(map->Get_item_nr(), nrs[0]);
    EXPECT_EQ(map->Tag_back_color(2), Tag_color::category_map);
    // Column 2, row 1 holds tag 4.
    EXPECT_EQ(map->Tag_rect(4).left(), map->Tag_rect(1).right() + 1);
    EXPECT_EQ(map->Tag_rect(4).top(), map->Tag_rect(1).top());
    // The parameter was stored before the map opened, and opening it must neither drop the row nor
    // add a second one.
    EXPECT_EQ(Count("select * from map_params where colcat='Books: Art' and param='#nr_columns' and value='3'"), 1);
}

TEST_F(Tagmap_window, TopAndCollectionMapsShowTheirKindOfTags) {
    add("Books", "Art", "a");
    add("Books", "Music", "m");
    db.add_map_param("Top map", "#nr_columns", "4");
    // The key is found whatever its letter case, and the title does not repeat the case it was
    // typed in.
    f_tagmap* top = Open("top MAP");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->windowTitle(), "TOP MAP");
    EXPECT_EQ(top->model.map.VL_collection_idx, 45);
    EXPECT_TRUE(Captions(top).contains("Books"));
    EXPECT_EQ(top->Tag_back_color(2), Tag_color::top_map);

    f_tagmap* books = Open("Books");
    ASSERT_NE(books, nullptr);
    EXPECT_EQ(books->windowTitle(), "Books");
    EXPECT_EQ(Captions(books), QStringList({"Art", "Music"}));
    EXPECT_EQ(books->Tag_back_color(2), Tag_color::collection_map);
}

TEST_F(Tagmap_window, MapWithTooManyTagsDoesNotOpen) {
    std::vector<Test_item> rows;
    // The map's items: those filed under "Art" alone or among other names; "Smart" holds none of them.
    for (int i = 0; i < 150; ++i) rows.emplace_back("Books", "Art, Home", "h" + QString::number(i));
    // Together with the 150 above this makes the 210 of the message; counting "Smart" as well
    // would give 310.
    for (int i = 0; i < 60; ++i) rows.emplace_back("Books", "Art", "a" + QString::number(i));
    for (int i = 0; i < 100; ++i) rows.emplace_back("Books", "Smart", "s" + QString::number(i));
    db.add_items(rows);
    EXPECT_EQ(Open("Books: Art"), nullptr);
    EXPECT_EQ(answers.messages,
              QStringList({"This map has too many tags (210) and will not be open. You can still open it in table "
                           "view."}));
    // The slot given to the map is returned although no window came of it.
    EXPECT_EQ(host.freed, QList<int>({1}));
}

TEST_F(Tagmap_window, StartSelectionByItemPartOrStartItem) {
    f_tagmap* map = Seven_in_three();
    map->Close_window();
    // The part behind the point names an item by its title, without regard to letter case: T5
    // finds t5.
    f_tagmap* by_title = Open("Books: Art.T5");
    ASSERT_NE(by_title, nullptr);
    EXPECT_EQ(by_title->Get_item_nr(), nrs[4]);
    EXPECT_FALSE(by_title->start_item_taken());

    f_tagmap* by_item = Open("Books: Art", nrs[5]);
    ASSERT_NE(by_item, nullptr);
    EXPECT_EQ(by_item->Get_item_nr(), nrs[5]);
    EXPECT_TRUE(by_item->start_item_taken());

    // With an item part the start item is left for whoever comes next, and the item part chooses.
    f_tagmap* both = Open("Books: Art.T5", qint32(nrs[1]));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->Get_item_nr(), nrs[4]);
    EXPECT_FALSE(both->start_item_taken());

    f_tagmap* missing = Open("Books: Art", 999999);
    EXPECT_TRUE(missing->start_item_taken()) << "taken even when no tag has the item";
    // With no tag for the number the selection falls back to the first tag.
    EXPECT_EQ(missing->Get_item_nr(), nrs[0]);
}

// Item numbers are 64-bit: one whose low 32 bits are those of another item must never stand for that item.
TEST_F(Tagmap_window, ItemNumbersBeyond32BitsReachTheSelectionTheEditorAndTheDrag) {
    // This is 4294967303. Cut to 32 bits it becomes 7, the number of the item "Near", so a
    // narrowing anywhere on the way would pick the wrong item.
    const qint64 big = (qint64(1) << 32) + 7;
    db.execute("insert into repos (item_nr, collection, cat, item_title) values (7, 'Books', 'Far', 'Near')");
    db.execute("insert into repos (item_nr, collection, cat, item_title) values (?, 'Books', 'Far', 'Away')", {big});
    f_tagmap* map = Open("Books: Far", big);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->start_item_taken());
    const int i = map->idx();
    EXPECT_EQ(map->model.tag(i).title, "Away");
    EXPECT_EQ(map->model.tag(i).item_nr, big);
    EXPECT_EQ(map->Get_item_nr(), big);
    qint64 attr_nr = 0;
    QString sql, cat;
    int collection_idx = 0;
    map->form_attributes(attr_nr, sql, collection_idx, cat);
    EXPECT_EQ(attr_nr, big);

    map->edit_content();
    EXPECT_EQ(Editors(), QStringList({"editor " + QString::number(big)}));

    const Tag_drag payload = map->Tag_drag_payload(i);
    EXPECT_EQ(payload.item_nr, big);
    // The test owns the mime object here and has to free it. Reading the payload back from it
    // shows that the number also survives being written out for a drag.
    std::unique_ptr<QMimeData> mime(Tag_drag_mime(payload));
    const std::optional<Tag_drag> dropped = Tag_drag_from_mime(mime.get());
    ASSERT_TRUE(dropped.has_value());
    EXPECT_EQ(dropped->item_nr, big);
    EXPECT_EQ(dropped->title, "Away");
}

TEST_F(Tagmap_window, CaptionMarksReferringItems) {
    add("Books", "Art", "a");
    add("Books", "Other", "points", "> Books: Art");
    EXPECT_EQ(Open("Books: Art")->windowTitle(), "Art<");
    // Each referring item adds one "<" to the title. This one is in another collection and writes
    // the key without the blank after the colon, and it counts all the same.
    add("Misc", "x", "also", "> Books:Art");
    EXPECT_EQ(Open("Books: Art")->windowTitle(), "Art<<");
    // Another window's connection (or another instance) takes a reference away.
    db.open()->Execute("update repos set item_content='no longer' where item_title='points'");
    EXPECT_EQ(Open("Books: Art")->windowTitle(), "Art<");
}

TEST_F(Tagmap_window, UnchangedRefreshLeavesTheButtonsAlone) {
    f_tagmap* map = Seven_in_three();
    // The Ctrl press leaves tag 2 highlighted beside the next selection. A rebuild would keep only
    // the current tag, so two highlights after the refresh prove that none took place.
    Click(map, 2, 1000, Qt::ControlModifier);
    Click(map, 3);
    ASSERT_EQ(Highlighted(map), QList<int>({2, 3}));
    map->Rinfresca();
    EXPECT_EQ(Highlighted(map), QList<int>({2, 3})) << "nothing changed: no rebuild";

    db.execute("update repos set item_title='t2 renamed' where item_nr=" + QString::number(nrs[1]));
    map->Rinfresca();
    EXPECT_EQ(Captions(map)[1], "t2 renamed~");
    EXPECT_EQ(Highlighted(map), QList<int>({3})) << "the rebuild keeps the current tag only";
}

TEST_F(Tagmap_window, ChangesByAnotherConnectionAreShownAtTheNextRefresh) {
    f_tagmap* map = Seven_in_three();
    {
        // The second connection lives only inside this block, so it is closed again before the map
        // refreshes. The new link changes no title, yet the sign of t1 has to turn from ~ to ^.
        std::unique_ptr<Database> other = db.open();
        other->Execute("update repos set item_content='LINK=http://x' where item_nr=" + QString::number(nrs[0]));
        other->Execute("delete from repos where item_nr=" + QString::number(nrs[6]));
    }
    map->Rinfresca();
    // Six tags fill two rows of three.
    EXPECT_EQ(Captions(map), QStringList({"t1^", "t2~", "t3~", "t4^", "t5~", "t6~"}));
    EXPECT_EQ(map->model.VL_nr_items, 6);
    EXPECT_EQ(map->VL_layout_rows, 2);
}

TEST_F(Tagmap_window, LastItemDeletedElsewhereLeavesTheFillerItem) {
    const qint64 nr = add("Books", "Art", "only");
    f_tagmap* map = Open("Books: Art");
    db.execute("delete from repos where item_nr=" + QString::number(nr));
    // The refresh finds the category empty, writes an item titled "-" to the database and has the
    // other windows refreshed. Unlike the fillers of the layout, which have number 0, this one has
    // a real item number.
    map->Rinfresca();
    EXPECT_EQ(Captions(map), QStringList({"-"}));
    EXPECT_EQ(Count("select * from repos where collection='Books' and cat='Art' and item_title='-'"), 1);
    EXPECT_NE(map->model.tag(1).item_nr, 0) << "the filler is a row of the database";
    EXPECT_TRUE(host.calls.contains("refresh all but Books: Art"));
}

TEST_F(Tagmap_window, MapOfADeletedCategoryCloses) {
    add("Books", "Art", "-");
    f_tagmap* map = Open("Books: Art");
    ASSERT_NE(map, nullptr);
    db.execute("delete from repos where cat='Art'");
    // This flag makes the difference from the test above: while a deletion is under way, an
    // emptied map closes. Writing a filler item here would bring the deleted category back.
    host.deleting = true;
    map->Rinfresca();
    EXPECT_EQ(host.freed, QList<int>({1}));
    EXPECT_EQ(Count("select * from repos where cat='Art'"), 0);
}

TEST_F(Tagmap_window, MapOfACategoryDeletedWithItsItemsClosesWithoutAFiller) {
    add("Books", "Art", "one");
    add("Books", "Art", "two");
    f_tagmap* map = Open("Books: Art");
    ASSERT_NE(map, nullptr);
    db.execute("delete from repos where cat='Art'");
    // The same rule for a category that held real items and not just the filler.
    host.deleting = true;
    map->Rinfresca();
    EXPECT_EQ(host.freed, QList<int>({1}));
    EXPECT_EQ(Count("select * from repos where cat='Art'"), 0);
}

TEST_F(Tagmap_window, EmptyTopMapAddsNoRows) {
    // Collections count from 1. With all of them hidden the top map has nothing to show, and its
    // "-" must exist on the screen only.
    for (int i = 1; i <= kCollection_count; ++i) GLB_collection_visible[i] = false;
    f_tagmap* top = Open("Top map");
    ASSERT_NE(top, nullptr);
    top->Rinfresca();
    EXPECT_EQ(Captions(top), QStringList({"-"}));
    EXPECT_EQ(Count("select * from repos"), 0);
}

TEST_F(Tagmap_window, RenameInProgressFollowsTheNewKey) {
    add("Books", "Art", "a");
    f_tagmap* map = Open("Books: Art");
    // The database is changed first. At this point the old key names no items, so a plain
    // Rinfresca would take the category for an emptied one; Refresh_renamed gets the old and the
    // new key and moves the map over.
    db.execute("update repos set cat='Painting' where cat='Art'");
    // The old key comes first and matches the map in spite of its different letter case.
    map->Refresh_renamed({"books: art", "Books: Painting"});
    EXPECT_EQ(map->windowTitle(), "Painting");
    EXPECT_EQ(map->model.map.VL_colcat, "Books: Painting");
    EXPECT_EQ(Captions(map), QStringList({"a"}));
}

TEST_F(Tagmap_window, KeysNamingNoCollectionOrADisabledOne) {
    EXPECT_EQ(Open("Nowhere: x"), nullptr);
    EXPECT_EQ(answers.messages, QStringList({"Map \"Nowhere: x\" not found."}));

    const QString disabled = GLB_collection_name[20];
    // The rest of the test means something only if collection 20 is disabled at the start.
    ASSERT_FALSE(GLB_collection_enabled[20]);
    f_tagmap* empty = Open(disabled + ": stuff");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Captions(empty), QStringList({"-"}));
    f_tagmap* collection = Open(disabled);
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(Count("select * from repos"), 0) << "nothing is written into a disabled collection";

    // The open map picks up an item added to the disabled collection, and the filler on the screen
    // gives way to it.
    add(disabled, "stuff", "kept");
    empty->Rinfresca();
    EXPECT_EQ(Captions(empty), QStringList({"kept"}));
}

TEST_F(Tagmap_window, OddTitlesOpenAndRunTheRightItem) {
    add("Books", "Odd", "");
    add("Books", "Odd", QString(5000, 'w'));
    const qint64 wild = add("Books", "Odd", "It's \"*?#[a-z]&%_", "plain");
    f_tagmap* map = Open("Books: Odd");
    ASSERT_NE(map, nullptr);
    int wild_tag = 0;
    // The tag is looked up by its item number, so the test does not depend on how such titles are
    // sorted.
    for (int i = 1; i <= map->model.VL_nr_items; ++i) {
        if (map->model.tag(i).item_nr == wild) wild_tag = i;
    }
    ASSERT_GT(wild_tag, 0);
    // The "&" is doubled because Qt takes a single one in a button text as the mark of a shortcut
    // letter and does not show it.
    EXPECT_EQ(map->model.VL_button_captions[size_t(wild_tag)], "It's \"*?#[a-z]&&%_~");
    Click(map, wild_tag);
    Click(map, wild_tag, 100);
    EXPECT_EQ(Editors(), QStringList({"editor " + QString::number(wild)}));
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Tagmap_window, DoubleClickOnOneTagOpensItsEditor) {
    f_tagmap* map = Seven_in_three();
    Click(map, 2);
    Click(map, 2, 200);
    EXPECT_EQ(Editors(), QStringList({"editor " + QString::number(nrs[1])}));
    EXPECT_EQ(map->idx(), 2);
    EXPECT_FALSE(Highlighted(map).contains(2)) << "the second press took the highlight away";
}

TEST_F(Tagmap_window, DoubleClickOverTwoTagsRunsLinksButOpensNoEditor) {
    f_tagmap* map = Seven_in_three();
    // The fourth tag links to a picture that exists, so running the link opens a picture window.
    const QString picture = env.write_file("picture.jpg", {});
    db.execute("update repos set item_content=? where item_nr=?", {"LINK=" + picture, nrs[3]});
    map->Rinfresca();
    // Receives the request to open a picture and keeps the path, so the test can tell that the
    // link was run without a picture window appearing.
    struct Recorded_pictures : Core_shell_services {
        void open_picture_window(const QString& path) override { pictures << path; }
        QStringList pictures;
    } views;
    QStringList& pictures = views.pictures;
    Set_core_shell_services(&views);
    Click(map, 2);
    // The second press lands on another tag within the double click time. The link of the tag
    // pressed last is run, but no editor opens.
    Click(map, 4, 200);
    EXPECT_TRUE(Editors().isEmpty());
    EXPECT_EQ(pictures, QStringList({picture}));

    // Clears the earlier notes, so the emptiness checked below concerns only the presses on tags 3
    // and 5, both with plain text.
    host.calls.clear();
    Click(map, 3);
    Click(map, 5, 200);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(pictures.size(), 1);
}

TEST_F(Tagmap_window, PressesAcrossMidnightAreNoDoubleClick) {
    f_tagmap* map = Seven_in_three();
    // The two presses are 200 ms apart, which would do for a double click on a single day, but the
    // time of day falls from 23:59:59.900 to 00:00:00.100. Click gets 0 so as not to move the
    // clock set here.
    clock.set(QDateTime(QDate(2005, 1, 8), QTime(23, 59, 59, 900)));
    Click(map, 2, 0);
    clock.set(QDateTime(QDate(2005, 1, 9), QTime(0, 0, 0, 100)));
    Click(map, 2, 0);
    EXPECT_TRUE(Editors().isEmpty());
    Click(map, 2, 250);
    EXPECT_EQ(Editors().size(), 1) << "the next quick press completes a double click again";
}

TEST_F(Tagmap_window, CtrlPressKeepsTheOtherHighlightForTheNextSelection) {
    f_tagmap* map = Seven_in_three();
    // The highlight of a Ctrl press stays while plain presses move the other one: first 3, then 3
    // and 5, then 3 and 6. Tag 1, highlighted since the opening, loses its highlight at once.
    Click(map, 3, 1000, Qt::ControlModifier);
    EXPECT_EQ(Highlighted(map), QList<int>({3}));
    Click(map, 5);
    EXPECT_EQ(Highlighted(map), QList<int>({3, 5}));
    Click(map, 6);
    EXPECT_EQ(Highlighted(map), QList<int>({3, 6}));
}

TEST_F(Tagmap_window, HomeEndAndArrows) {
    f_tagmap* map = Seven_in_three();
    Key(map, Qt::Key_Home);
    EXPECT_TRUE(Highlighted(map).isEmpty()) << "HOME on the highlighted first tag takes its highlight";
    EXPECT_EQ(map->idx(), 1);
    // END goes to the last place of the grid, even though it is a filler.
    Key(map, Qt::Key_End);
    EXPECT_EQ(map->idx(), 9);
    EXPECT_EQ(map->model.tag(9).title, "-");
    EXPECT_EQ(host.hot_keys, QList<int>({Qt::Key_Home, Qt::Key_End})) << "both go on to the global hot keys";

    Key(map, Qt::Key_Home);
    Key(map, Qt::Key_Down);
    EXPECT_EQ(map->idx(), 2);
    // The first UP goes from 2 to 1; the second wraps within the column to its last row, tag 3.
    Key(map, Qt::Key_Up);
    Key(map, Qt::Key_Up);
    EXPECT_EQ(map->idx(), 3) << "UP from the first row goes to the last";
    // Tags run down the columns, so a step to the right adds the three rows: from 3 to 6, then to
    // 9. One more has no column left and wraps to 3.
    Key(map, Qt::Key_Right);
    Key(map, Qt::Key_Right);
    EXPECT_EQ(map->idx(), 9);
    Key(map, Qt::Key_Right);
    EXPECT_EQ(map->idx(), 3) << "with one map open, RIGHT from the last column wraps";
    EXPECT_EQ(Highlighted(map), QList<int>({3}));
    EXPECT_EQ(map->Get_item_nr(), nrs[2]);
}

TEST_F(Tagmap_window, ArrowsAndTabMoveToTheNextMap) {
    f_tagmap* map = Seven_in_three();
    add("Books", "Music", "m");
    f_tagmap* other = Open("Books: Music");
    ASSERT_NE(other, nullptr);
    // Tag 7 is the top of the last column. With a second map open, RIGHT from there passes the
    // focus on, where it would wrap with a single map.
    map->X_y_from_idx(7);
    Key(map, Qt::Key_Right);
    EXPECT_EQ(host.calls.filter("focus"), QStringList({"focus 2"}));
    EXPECT_EQ(map->idx(), 7) << "this map's current tag stays";
    Key(other, Qt::Key_Tab);
    EXPECT_EQ(host.calls.filter("focus").last(), "focus 1");
    Key(other, Qt::Key_Left);
    EXPECT_EQ(host.calls.filter("focus").last(), "focus 1") << "one column: LEFT switches maps";
}

TEST_F(Tagmap_window, EnterFollowsAReferenceAndCreatesAMissingCategory) {
    add("Books", "Refs", "> Books: NewCat");
    add("Books", "Refs", "> Nowhere: cat");
    f_tagmap* map = Open("Books: Refs");
    // The "!" marks a reference whose target does not exist, here a missing category and an
    // unknown collection.
    ASSERT_EQ(Captions(map), QStringList({"> Books: NewCat !", "> Nowhere: cat !"}));
    // ENTER on the first tag creates the category by writing its "-" item, asks for its map and
    // refreshes this one, which removes the "!".
    Key(map, Qt::Key_Return);
    EXPECT_EQ(Count("select * from repos where collection='Books' and cat='NewCat' and item_title='-'"), 1);
    EXPECT_TRUE(host.calls.contains("map view Books: NewCat"));
    EXPECT_EQ(Captions(map)[0], "> Books: NewCat") << "the map of the tag was refreshed";

    Key(map, Qt::Key_Down);
    // The second reference names no known collection, so there is nothing to create the category
    // in: a message is shown and no row is written.
    Key(map, Qt::Key_Return);
    EXPECT_EQ(answers.messages.last(), "Invalid reference.");
    EXPECT_EQ(Count("select * from repos where collection='Nowhere'"), 0);
}

TEST_F(Tagmap_window, CtrlAltDoubleClickDoesWhatAltDoubleClickDoes) {
    add("Books", "Art", "a");
    f_tagmap* books = Open("Books");
    const int art = Captions(books).indexOf("Art") + 1;
    const Qt::KeyboardModifiers cases[] = {Qt::AltModifier, Qt::ControlModifier | Qt::AltModifier, Qt::NoModifier};
    for (const Qt::KeyboardModifiers mods : cases) {
        // A pause of a second separates the pairs, so the first press of a pair does not complete
        // a double click with the last one.
        Click(books, art, 1000, mods);
        Click(books, art, 50, mods);
    }
    EXPECT_EQ(host.calls.filter("map view"),
              QStringList({"map view Books: Art alt", "map view Books: Art alt", "map view Books: Art"}));
}

TEST_F(Tagmap_window, EnterOnTopAndCollectionMaps) {
    add("Books", "Art", "a");
    f_tagmap* top = Open("Top map");
    top->Select_tag(Captions(top).indexOf("Books") + 1);
    // On the top map the modifier travels with the request: Ctrl is noted as "add" and Alt as
    // "alt".
    Key(top, Qt::Key_Return, Qt::ControlModifier);
    Key(top, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(host.calls.filter("collection"), QStringList({"collection 7 add", "collection 7 alt"}));

    f_tagmap* books = Open("Books");
    Key(books, Qt::Key_Return);
    Key(books, Qt::Key_Return, Qt::AltModifier);
    EXPECT_EQ(host.calls.filter("map view"), QStringList({"map view Books: Art", "map view Books: Art alt"}));

    // A title may also refer to the top map, which has no collection and category of its own;
    // ENTER then goes to the top map.
    db.execute("update repos set item_title='> Top map' where item_title='a'");
    f_tagmap* art = Open("Books: Art");
    Key(art, Qt::Key_Return);
    EXPECT_TRUE(host.calls.contains("top map"));
}

TEST_F(Tagmap_window, ItemEditorOnlyForItemsOfCategoryMaps) {
    add("Books", "Art", "a");
    f_tagmap* top = Open("Top map");
    Key(top, Qt::Key_F10);
    EXPECT_EQ(answers.messages.last(),
              "The content of this item cannot be edited (the item is a pointer to a collection).");
    f_tagmap* books = Open("Books");
    Key(books, Qt::Key_F10);
    EXPECT_EQ(answers.messages.last(),
              "The content of this item cannot be edited (the item is a pointer to a category).");

    // One item in two columns leaves a second place, which the layout fills. END lands on that
    // filler, and F10 there must not ask for an editor.
    db.add_map_param("Books: Art", "#nr_columns", "2");
    f_tagmap* art = Open("Books: Art");
    ASSERT_EQ(art->model.VL_nr_panels(), 2);
    Key(art, Qt::Key_End);
    Key(art, Qt::Key_F10);
    EXPECT_TRUE(Editors().isEmpty()) << "a filler added by the layout has no item";
    Key(art, Qt::Key_Home);
    Key(art, Qt::Key_F10);
    EXPECT_EQ(Editors().size(), 1);
}

TEST_F(Tagmap_window, RightPressOffersWhatTheTagRuns) {
    f_tagmap* map = Seven_in_three();
    QAction* open = map->menu_action(Map_entry::open_item);
    // A right press also selects the tag. The fourth tag has a link, so the menu offers to run it;
    // the second has plain text and gets no such entry.
    Click(map, 4, 1000, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(host.popups, QStringList({"m_popup"}));
    EXPECT_TRUE(open->isVisible());
    EXPECT_EQ(open->text(), "Run current item (ENTER or double click)");
    EXPECT_TRUE(map->menu_action(Map_entry::open_item_separator)->isVisible());
    EXPECT_EQ(map->idx(), 4);

    Click(map, 2, 1000, Qt::NoModifier, Qt::RightButton);
    EXPECT_FALSE(open->isVisible());
    EXPECT_FALSE(map->menu_action(Map_entry::open_item_separator)->isVisible());

    // The background's menu has no tag to run: no entry for it, and never a blank one.
    Click(map, 4, 1000, Qt::NoModifier, Qt::RightButton);
    ASSERT_TRUE(open->isVisible());
    // Calls the handler of the background directly. The press on tag 4 just before has made the
    // entry visible, so finding it hidden now is the work of this call. The four popups are those
    // for tags 4, 2 and 4 and this one.
    map->Form_MouseDown(Qt::RightButton);
    EXPECT_EQ(host.popups.size(), 4);
    EXPECT_FALSE(open->isVisible());
    EXPECT_FALSE(map->menu_action(Map_entry::open_item_separator)->isVisible());
}

// The rows of the map's menus (the test suite below takes the function's name).
const std::vector<Menu_row>& Rows() {
    return Map_menu_rows();
}

class Map_menu_rows : public Tagmap_window {};

// Each handle reaches one row and that row's entry in the window, under the row's own object name; no row has a
// name without a handle, and no name is used twice.
TEST_F(Map_menu_rows, EveryEntryHandleHasExactlyOneRowAndItsOwnName) {
    f_tagmap* map = Seven_in_three();
    QSet<QString> names;
    for (const Menu_row& row : Rows()) {
        // A row has either both a handle and a name or neither.
        EXPECT_EQ(row.entry.has_value(), !row.name.isEmpty()) << row.name.toStdString();
        if (row.name.isEmpty()) continue;
        EXPECT_FALSE(names.contains(row.name)) << row.name.toStdString();
        names.insert(row.name);
    }
    for (int i = 0; i < kMap_entry_count; ++i) {
        const auto entry = Map_entry(i);
        const auto has_entry = [entry](const Menu_row& row) { return row.entry == entry; };
        // Exactly one match must be established first, and the test stops otherwise: the find_if
        // below is dereferenced without a check for the end.
        ASSERT_EQ(std::count_if(Rows().begin(), Rows().end(), has_entry), 1) << "handle " << i;
        const Menu_row& row = *std::find_if(Rows().begin(), Rows().end(), has_entry);
        QAction* a = map->menu_action(entry);
        ASSERT_NE(a, nullptr) << row.name.toStdString();
        EXPECT_EQ(a->objectName(), row.name);
        EXPECT_EQ(a->isSeparator(), row.kind == Menu_row_kind::separator) << row.name.toStdString();
        // Searches the whole window, so a second action created under the same name would be
        // noticed too.
        EXPECT_EQ(map->findChildren<QAction*>(row.name).size(), 1) << row.name.toStdString();
    }
}

TEST_F(Tagmap_window, FreshMapsBackgroundMenuHasNoBlankFirstEntry) {
    f_tagmap* map = Seven_in_three();
    map->Form_MouseDown(Qt::RightButton);
    for (QAction* a : map->findChild<QMenu*>("m_popup")->actions()) {
        // Only the first entry the user would see matters; the loop ends after checking it.
        if (!a->isVisible() || a->isSeparator()) continue;
        EXPECT_FALSE(a->text().trimmed().isEmpty());
        break;
    }
    EXPECT_FALSE(map->menu_action(Map_entry::open_item)->isVisible());
}

TEST_F(Tagmap_window, MenusFollowTheMapKind) {
    add("Books", "Art", "a");
    f_tagmap* top = Open("Top map");
    f_tagmap* art = Open("Books: Art");
    // The menu brings its entries up to date when it is about to show. Sending the signal by hand
    // does this without opening a menu, which would wait for the user.
    Q_EMIT top->m_popup()->aboutToShow();
    Q_EMIT art->m_popup()->aboutToShow();
    EXPECT_FALSE(top->menu_action(Map_entry::open_parent_map)->isEnabled());
    EXPECT_TRUE(art->menu_action(Map_entry::open_parent_map)->isEnabled());
    EXPECT_FALSE(top->menu_action(Map_entry::edit_tag_content)->isEnabled());
    EXPECT_TRUE(art->menu_action(Map_entry::edit_tag_content)->isEnabled());
    EXPECT_TRUE(art->menu_action(Map_entry::sort)->isEnabled());
    EXPECT_EQ(art->menu_action(Map_entry::insert_tag)->text(),
              "Insert item into map  (INS)                               ");
}

TEST_F(Tagmap_window, KeysAndMenuEntriesRunTheCommandsOtherPartsProvide) {
    using C = Map_command;
    struct Ran {
        C command;
        QVariant argument;
        // Lets whole lists be compared below, so a key that runs a second command, or the right
        // one with a wrong argument, fails as well.
        bool operator==(const Ran&) const = default;
    };
    std::vector<Ran> ran;
    Set_map_command_hook([&ran](C command, f_tagmap&, const QVariant& argument) {
        ran.push_back({command, argument});
        return true;
    });
    // The hook refers to ran, so it has to be removed before ran is destroyed. Locals are
    // destroyed in reverse order, and the guard is declared after ran, so it acts first, even when
    // an ASSERT leaves the test early.
    const auto unhook = qScopeGuard([] { Set_map_command_hook(nullptr); });

    f_tagmap* map = Seven_in_three();
    ASSERT_NE(map, nullptr);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        Ran ran;
    };
    // A digit key passes its value as the argument: 4 asks for four columns. The other commands
    // take none.
    const Case cases[] = {
        {Qt::Key_4, Qt::NoModifier, {C::set_nr_columns, 4}},
        {Qt::Key_I, Qt::NoModifier, {C::random_item_view_of_selected_tag, {}}},
        {Qt::Key_R, Qt::NoModifier, {C::random_map_of_cat, {}}},
        {Qt::Key_Space, Qt::NoModifier, {C::table_view_of_this_map, {}}},
        {Qt::Key_Up, Qt::ControlModifier, {C::open_parent_map, {}}},
        {Qt::Key_F8, Qt::NoModifier, {C::insert_reference, {}}},
        {Qt::Key_F2, Qt::ControlModifier, {C::rename_map, {}}},
        {Qt::Key_F2, Qt::NoModifier, {C::rename_tag, {}}},
        {Qt::Key_F7, Qt::NoModifier, {C::sort, {}}},
        {Qt::Key_F3, Qt::NoModifier, {C::search_in_collection, {}}},
        {Qt::Key_Insert, Qt::NoModifier, {C::insert_tag, {}}},
        {Qt::Key_Delete, Qt::NoModifier, {C::remove_tag, {}}},
        {Qt::Key_Delete, Qt::ControlModifier, {C::delete_map, {}}},
    };
    for (const Case& c : cases) {
        ran.clear();
        Key(map, c.key, c.mods);
        EXPECT_EQ(ran, std::vector<Ran>({c.ran})) << "key " << c.key << ", modifiers " << c.mods.toInt();
    }
    EXPECT_TRUE(host.hot_keys.isEmpty()) << "the keys the map uses stay with it";

    ran.clear();
    // Brings the entries up to date first, because triggering a disabled QAction does nothing.
    Q_EMIT map->m_popup()->aboutToShow();
    for (const Map_entry entry :
         {Map_entry::sort, Map_entry::rename_tag, Map_entry::table_view_of_tag, Map_entry::delete_map}) {
        map->menu_action(entry)->trigger();
    }
    // The table view entry for a tag ends in the same command as the space key, so
    // table_view_of_this_map is expected for it.
    EXPECT_EQ(ran, std::vector<Ran>(
                       {{C::sort, {}}, {C::rename_tag, {}}, {C::table_view_of_this_map, {}}, {C::delete_map, {}}}));
}

TEST_F(Tagmap_window, EscapeStopsTheSoundAndCloses) {
    Recording_player player;
    f_tagmap* map = Seven_in_three();
    g_program.GLB_sound_playing = true;
    Key(map, Qt::Key_Escape);
    EXPECT_EQ(player.stops, 1);
    EXPECT_FALSE(GLB_sound_playing);
    EXPECT_EQ(host.freed, QList<int>({1}));
    EXPECT_EQ(host.closed, 1);

    add("Books", "Music", "m");
    f_tagmap* other = Open("Books: Music");
    g_program.GLB_sound_playing = true;
    other->menu_action(Map_entry::close_map)->trigger();
    EXPECT_EQ(host.freed, QList<int>({1, 2}));
    EXPECT_TRUE(GLB_sound_playing) << "the menu entry leaves the sound playing";
    // The flag lives in the program's global state, so it is cleared for the tests that follow.
    g_program.GLB_sound_playing = false;
}

TEST_F(Tagmap_window, KeysAreDiscardedWhileATagIsInserted) {
    f_tagmap* map = Seven_in_three();
    // While this flag is set a key is neither used by the map nor passed on to the global hot
    // keys, so ESC does not close the window either. Once it is cleared, Q gets through again.
    GLB_inserting_tag = true;
    Key(map, Qt::Key_Escape);
    Key(map, Qt::Key_Q);
    EXPECT_TRUE(host.freed.isEmpty());
    EXPECT_TRUE(host.hot_keys.isEmpty());
    GLB_inserting_tag = false;
    Key(map, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(host.hot_keys, QList<int>({Qt::Key_Q}));
}

TEST_F(Tagmap_window, PreviewShowsContentAndStaysReadOnly) {
    f_tagmap* map = Seven_in_three();
    const double height = Form_height(map);
    Key(map, Qt::Key_F9);
    ASSERT_FALSE(map->fra_edit()->isHidden());
    EXPECT_EQ(map->Edit_box()->toPlainText(), "text");
    // The preview makes the window 1020 higher, of which the stored height further down leaves out
    // only the 990.
    EXPECT_EQ(Form_height(map) - height, 990 + 30);
    Click(map, 4);
    EXPECT_EQ(map->Edit_box()->toPlainText(), "LINK=/tmp/picture.jpg");
    EXPECT_EQ(map->Edit_box()->textCursor().position(), 0);

    map->Edit_box()->setFocus();
    // The typed letter is taken back and answered with a message, so the text afterwards is the
    // stored one.
    QTest::keyClicks(map->Edit_box(), "x");
    EXPECT_EQ(map->Edit_box()->toPlainText(), "LINK=/tmp/picture.jpg");
    EXPECT_EQ(answers.messages.last(), "Press F10 for editing.");
    const int shown = int(answers.messages.size());
    map->Edit_box()->setPlainText("link=/TMP/PICTURE.JPG");
    EXPECT_EQ(answers.messages.size(), shown) << "a change of letter case alone is let through";

    // The stored height leaves the preview out.
    map->Save_parameters();
    EXPECT_EQ(Get_map_param("Books: Art", "#height").toDouble(), Form_height(map) - 990);

    Key(map, Qt::Key_F9);
    EXPECT_TRUE(map->fra_edit()->isHidden());
    EXPECT_EQ(Form_height(map), height);
}

TEST_F(Tagmap_window, PreviewListsWhatLiesBehindMapTags) {
    add("Contacts", "Home", "h");
    add("Contacts", "Work", "w");
    // A separator item is not listed in the preview of its category, and the two rows filed under
    // Work still give one line in the list of categories.
    add("Contacts", "Work", Separator_title("Work"));
    f_tagmap* top = Open("Top map");
    top->Select_tag(Captions(top).indexOf("Contacts") + 1);
    top->M_popup_view_edit_item_content2_Click();
    EXPECT_EQ(top->Edit_box()->toPlainText(), "1) Home\n2) Work\n");
    QTest::keyClicks(top->Edit_box(), "z");
    EXPECT_EQ(answers.messages.last(), "this item cannot be edited");

    f_tagmap* contacts = Open("Contacts");
    contacts->M_popup_view_edit_item_content2_Click();
    contacts->Select_tag(2);
    EXPECT_EQ(contacts->Edit_box()->toPlainText(), "1) w\n");
}

TEST_F(Tagmap_window, UserResizeSwitchesAutoSizeOffAndRebuildsLater) {
    f_tagmap* map = Seven_in_three();
    ASSERT_TRUE(map->VL_auto_size);
    QWidget* frame = map->Placed_window();
    // A size change that the map did not make itself counts as the user's. Automatic sizing goes
    // off and is stored at once, while the new layout waits for Timer1_Timer.
    frame->resize(frame->width() + 120, frame->height() + 90);
    EXPECT_FALSE(map->VL_auto_size);
    EXPECT_TRUE(map->VL_resize_pending);
    EXPECT_EQ(Get_map_param("Books: Art", "#auto_size"), "0");

    const double width = Form_width(map);
    clock.advance_ms(50);
    map->Timer1_Timer();
    EXPECT_TRUE(map->VL_resize_pending) << "0.1 s have not passed yet";
    // Now 50 + 60 = 110 ms have passed since the resize, more than the 0.1 s the rebuild waits
    // for.
    clock.advance_ms(60);
    map->Timer1_Timer();
    EXPECT_FALSE(map->VL_resize_pending);
    // The width less 170 is split among three columns, and each share is cut down to a multiple of
    // 15. A width of 5000 gives 4830 / 3 = 1610, and from that 107 * 15 = 1605.
    EXPECT_EQ(map->Last_layout().tag_width, std::floor(std::floor((width - 170) / 3) / 15) * 15);

    Key(map, Qt::Key_F5);
    EXPECT_TRUE(map->VL_auto_size);
    EXPECT_EQ(Get_map_param("Books: Art", "#auto_size"), "-1");
}

// What a resize does reads and writes through the program's connection: a resize while long work holds it (an
// export) is taken up once the work is over.
TEST_F(Tagmap_window, AResizeDuringLongWorkIsTakenUpWhenItIsOver) {
    f_tagmap* map = Seven_in_three();
    ASSERT_TRUE(map->VL_auto_size);
    const QString auto_size = Get_map_param("Books: Art", "#auto_size");
    QWidget* frame = map->Placed_window();
    During_long_work([&] {
        frame->resize(frame->width() + 120, frame->height() + 90);
        // Far more than the 0.1 s delay, so it is the long work alone that keeps the timer from
        // acting.
        clock.advance_ms(500);
        map->Timer1_Timer();
    });
    EXPECT_TRUE(map->VL_auto_size);
    EXPECT_FALSE(map->VL_resize_pending);
    EXPECT_EQ(Get_map_param("Books: Art", "#auto_size"), auto_size);

    const double width = Form_width(map);
    // The first tick after the work notices the changed size and switches automatic sizing off.
    // The tick 110 ms later finds the delay over, and the layout has been rebuilt.
    map->Timer1_Timer();
    EXPECT_FALSE(map->VL_auto_size);
    EXPECT_EQ(Get_map_param("Books: Art", "#auto_size"), "0");
    clock.advance_ms(110);
    map->Timer1_Timer();
    EXPECT_FALSE(map->VL_resize_pending);
    EXPECT_EQ(map->Last_layout().tag_width, std::floor(std::floor((width - 170) / 3) / 15) * 15);
}

TEST_F(Tagmap_window, AutomaticChangesOffKeepTheRebuildPending) {
    f_tagmap* map = Seven_in_three();
    map->Placed_window()->resize(map->Placed_window()->width() + 60, map->Placed_window()->height());
    GLB_automatic_changes = false;
    // The delay is long over here, so the switched-off changes are the only thing holding the
    // rebuild. Once they are allowed, the next tick does it without any more waiting.
    clock.advance_ms(500);
    map->Timer1_Timer();
    EXPECT_TRUE(map->VL_resize_pending);
    GLB_automatic_changes = true;
    map->Timer1_Timer();
    EXPECT_FALSE(map->VL_resize_pending);
}

TEST_F(Tagmap_window, TitleBarShowsTheWholeCaptionWhenTheMainWindowHasRoom) {
    const QString cat = "A category whose name is rather long for a title bar";
    add("Books", cat, "one");
    f_tagmap* map = Open("Books: " + cat);
    ASSERT_NE(map, nullptr);
    map->Rinfresca();
    QWidget* frame = map->Placed_window();
    EXPECT_GE(frame->width(), Caption_bar_text_px(map->windowTitle()) + Caption_allowance_px(frame));
}

TEST(Caption_allowance, CoversTheIconAndThreeButtonsOfTheTitleBar) {
    const QStyle* style = QApplication::style();
    const int button = style->pixelMetric(QStyle::PM_TitleBarButtonSize);
    // The icon is reckoned as wide as a button, so with the three buttons it takes at least four
    // button widths.
    EXPECT_GE(Caption_allowance_px(), 4 * button);
}

TEST_F(Tagmap_window, MapReopensWithItsSizePositionAndColumns) {
    f_tagmap* map = Seven_in_three();
    Move_form(map, 1500, 900);
    map->VL_nr_columns = 2;
    map->Rinfresca();
    // Measured after the refresh, because seven items in two columns need four rows and the window
    // may change its size for them.
    const QRectF before = Form_rect_twips(map);
    map->Close_window();
    // Qt deletes the closed window only when the deferred deletion is processed. Doing it here
    // makes sure the old window is gone before the map opens again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Get_map_param("Books: Art", "#top"), "900");
    EXPECT_EQ(Get_map_param("Books: Art", "#left"), "1500");

    f_tagmap* again = Open("Books: Art");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->VL_nr_columns, 2);
    EXPECT_EQ(again->VL_layout_columns, 2);
    EXPECT_EQ(Form_rect_twips(again), before);
}

TEST_F(Tagmap_window, OpenedFirstAndPlacedLater) {
    f_tagmap* map = Seven_in_three();
    Move_form(map, 600, 450);
    map->Close_window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Opens the map without a place in the main window. The QPointer turns null should the map
    // delete itself, which the next check would show.
    QPointer<f_tagmap> later = Open_tagmap_window(Map_request{5, "Books: Art", 0});
    ASSERT_TRUE(later);
    EXPECT_FALSE(later->isVisible());
    // The stored position has to wait for this step, as the map has no frame to move before it is
    // placed.
    QMdiSubWindow* sub = area->addSubWindow(later);
    sub->show();
    EXPECT_EQ(Form_left(later), 600);
    EXPECT_EQ(Form_top(later), 450);
    EXPECT_EQ(later->model.VL_nr_panels(), 9);
}

TEST_F(Tagmap_window, ActivationIsRecorded) {
    f_tagmap* art = Seven_in_three();
    add("Books", "Music", "m");
    f_tagmap* music = Open("Books: Music");
    // Drops what was noted while the two maps opened, so only the two activations below are
    // compared.
    host.activated.clear();
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(art->Placed_window()));
    area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(music->Placed_window()));
    EXPECT_EQ(host.activated, QStringList({"Books: Art", "Books: Music"}));
}

TEST_F(Tagmap_window, FormAttributesAndThePictureFolderOfTheSelectedTag) {
    // The folder must exist during the whole test, since a tag that names a missing folder yields
    // an empty text. QTemporaryDir removes it at the end.
    QTemporaryDir pictures;
    add("Books", "Art", "pics", "picdir=" + pictures.path());
    add("Books", "Art", "none", "PICDIR=/no/such/folder");
    f_tagmap* map = Open("Books: Art");
    qint64 item = 0;
    QString sql, cat;
    int idx = 0;
    // Tags are in the order of their titles, so "none" is tag 1 although it was added after
    // "pics".
    map->Select_tag(1);
    EXPECT_EQ(map->picture_folder(), "");
    map->Select_tag(2);
    EXPECT_EQ(map->picture_folder(), pictures.path());
    map->form_attributes(item, sql, idx, cat);
    EXPECT_EQ(item, map->model.tag(2).item_nr);
    EXPECT_EQ(sql, map->model.VL_sql);
    EXPECT_EQ(idx, 7);
    EXPECT_EQ(cat, "Art");
}

}  // namespace
