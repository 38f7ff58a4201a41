#include "tagmap/tag_drop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QSignalBlocker>
#include <memory>

#include "map_window_fixture.h"
#include "shell/drag_record.h"
#include "support/help_pages.h"

namespace {

class Tag_drop_test : public Map_operations_test {
protected:
    // What a drag of tag i of a map carries (SHIFT held when copy).
    Tag_drop Drag(f_tagmap* map, int i, bool copy = false) {
        Tag_drag d;
        d.slot = map->VL_slot;
        d.index = i;
        d.colcat = map->model.map.VL_colcat;
        d.item_nr = map->model.tag(i).item_nr;
        d.title = map->model.tag(i).title;
        d.copy = copy;
        return Tag_drop{d, 0};
    }
    qint64 Rows(const QString& where, const QVariantList& params = {}) {
        Recordset_ptr rs = GLB_database->OpenRecordset("select item_nr from repos where " + where, params);
        return rs->RecordCount();
    }
};

TEST_F(Tag_drop_test, DropWithinTheMapMovesTheTagAndWritesThreeDigitPositions) {
    for (const char* t : {"a", "b", "c", "d"}) add("Books", "Art", t);
    f_tagmap* map = Open_map_window("Books: Art");
    ASSERT_NE(map, nullptr);
    const Tag_drop d = Drag(map, Find(map, "a"));
    pan_DragDrop(*map, Find(map, "c"), d);
    EXPECT_EQ(Titles("Books", "Art"), QStringList({"b", "c", "a", "d"}));
    EXPECT_EQ(Rows("collection='Books' and cat='Art' and length(seq)=3"), 4);
    EXPECT_EQ(map->model.tag(3).title, "a");
}

TEST_F(Tag_drop_test, DropsThatMustChangeNothing) {
    for (const char* t : {"a", "b", "c"}) add("Books", "Art", t);
    const qint64 other = add("Books", "Poems", "x");
    f_tagmap* map = Open_map_window("Books: Art");
    f_tagmap* top = Open_map_window("Top map");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(top, nullptr);
    // onto itself
    pan_DragDrop(*map, 2, Drag(map, 2));
    // a stale drag: the tag at the dragged index is another one now
    Tag_drop stale = Drag(map, 1);
    stale.tag->title = "not a";
    pan_DragDrop(*map, 3, stale);
    // onto the top map, a tag or a calendar item
    pan_DragDrop(*top, 1, Drag(map, 1));
    pan_DragDrop(*top, 1, Tag_drop{std::nullopt, other});
    // a drop with nothing in it
    pan_DragDrop(*map, 1, Tag_drop{});
    EXPECT_EQ(Titles("Books", "Art"), QStringList({"a", "b", "c"}));
    EXPECT_EQ(Field(other, "cat"), "Poems");
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(" | ").toStdString();
}

TEST_F(Tag_drop_test, MoveToAnotherCategoryMapReplacesItsFillerAndLeavesTheSource) {
    const qint64 a = add("Books", "Art", "a");
    add("Books", "Art", "b");
    add("Books", "Poems", "-");
    Counted_map* source = Open_counted_map_window("Books: Art");
    f_tagmap* target = Open_map_window("Books: Poems");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    Refresh_maps_on_broadcast();
    source->refreshes = 0;
    {
        // Nothing but the broadcast reloads the source map.
        const QSignalBlocker held(View_events::instance());
        pan_DragDrop(*target, 1, Drag(source, Find(source, "a")));
    }
    EXPECT_EQ(Titles("Books", "Poems"), QStringList({"a"}));
    EXPECT_EQ(Field(a, "seq"), "001");
    EXPECT_NE(Find(source, "a"), 0);
    Announce_items_changed(target->model.map.VL_colcat);
    EXPECT_EQ(Find(source, "a"), 0) << "the source map was reloaded";
    EXPECT_EQ(source->refreshes, 1);
    EXPECT_NE(Find(target, "a"), 0);
}

TEST_F(Tag_drop_test, MovedItemLandsRightAfterTheTagItWasDroppedOn) {
    const qint64 x = add("Books", "Art", "x");
    int seq = 0;
    for (const char* t : {"p", "q", "r"}) {
        Test_item item("Books", "Poems", t);
        item.seq = QString::number(++seq).rightJustified(3, '0');
        db.add_item(item);
    }
    f_tagmap* source = Open_map_window("Books: Art");
    f_tagmap* target = Open_map_window("Books: Poems");
    ASSERT_NE(target, nullptr);
    pan_DragDrop(*target, Find(target, "p"), Drag(source, 1));
    EXPECT_EQ(Titles("Books", "Poems"), QStringList({"p", "x", "q", "r"}));
    EXPECT_EQ(Field(x, "seq"), "002");
    EXPECT_EQ(target->idx(), 2) << "the dropped title is the current tag";
}

// As the help of tag maps says in both editions: a tag dropped on a tag of another map moves its item there, with
// Shift held as the drag begins it copies it (the move is the test above).
TEST_F(Tag_drop_test, ShiftCopyKeepsTheSourceAndTheFillerAndDropsTheId) {
    const QStringList topics = Help_topic_in_pages("topic53");
    ASSERT_EQ(topics.size(), 2);
    for (const QString& topic : topics)
        EXPECT_TRUE(
            topic.contains("Drag a tag onto a tag of another map to move its item there (hold Shift as the "
                           "drag begins to copy it instead)"))
            << topic.toStdString();
    Test_item item("Books", "Art", "a", "content");
    item.item_id = "+7";
    item.mark = "m";
    const qint64 a = db.add_item(item);
    add("Books", "Poems", "-");
    f_tagmap* source = Open_map_window("Books: Art");
    f_tagmap* target = Open_map_window("Books: Poems");
    ASSERT_NE(target, nullptr);
    pan_DragDrop(*target, 1, Drag(source, 1, true));
    EXPECT_EQ(Field(a, "cat"), "Art");
    EXPECT_EQ(Rows("cat='Poems' and item_title='-'"), 1);
    Recordset_ptr copy = GLB_database->OpenRecordset(
        "select item_content, item_id, mark from repos where cat='Poems' and item_title='a'");
    ASSERT_FALSE(copy->Eof());
    EXPECT_EQ(copy->Field(0).toString(), "content");
    EXPECT_TRUE(copy->Field(1).toString().isEmpty());
    EXPECT_EQ(copy->Field(2).toString(), "m");
}

TEST_F(Tag_drop_test, DuplicateTitleIsRefusedAndNothingChanges) {
    const qint64 a = add("Books", "Art", "same");
    add("Books", "Poems", "-");
    add("Books", "Poems", "same");
    f_tagmap* source = Open_map_window("Books: Art");
    f_tagmap* target = Open_map_window("Books: Poems");
    ASSERT_NE(target, nullptr);
    pan_DragDrop(*target, 1, Drag(source, 1));
    EXPECT_EQ(answers.messages, QStringList({kDuplicate_item_title}));
    EXPECT_EQ(Field(a, "cat"), "Art");
    EXPECT_EQ(Rows("cat='Poems' and item_title='-'"), 1) << "the filler delete was rolled back";
}

TEST_F(Tag_drop_test, ItemOntoCollectionMapAsksAndCancelKeepsIt) {
    const qint64 a = add("Books", "Art", "a");
    add("Media", "Films", "f");
    f_tagmap* source = Open_map_window("Books: Art");
    f_tagmap* media = Open_map_window("Media");
    ASSERT_NE(media, nullptr);
    const int films = Find(media, "Films");
    ASSERT_NE(films, 0);
    answers.answer_msg(Mb::cancel);
    pan_DragDrop(*media, films, Drag(source, 1));
    EXPECT_EQ(answers.messages,
              QStringList({"Do you want to move item \"a\" to category 'Films' of collection 'Media'?"}));
    EXPECT_EQ(Field(a, "collection"), "Books");
    answers.answer_msg(Mb::ok);
    pan_DragDrop(*media, films, Drag(source, 1, true));
    EXPECT_TRUE(answers.messages.last().startsWith("Do you want to copy item"));
    EXPECT_EQ(Titles("Media", "Films"), QStringList({"a", "f"}));
}

TEST_F(Tag_drop_test, CategoryTagMovesToAnotherCollectionMapOnlyThere) {
    add("Books", "Art", "a");
    add("Books", "Art", "b");
    add("Media", "Films", "f");
    f_tagmap* books = Open_map_window("Books");
    f_tagmap* media = Open_map_window("Media");
    f_tagmap* films = Open_map_window("Media: Films");
    ASSERT_NE(films, nullptr);
    const Tag_drop art = Drag(books, Find(books, "Art"));
    ASSERT_EQ(art.tag->item_nr, 0);
    pan_DragDrop(*films, 1, art);
    EXPECT_EQ(answers.messages, QStringList({kCategory_drop_refused}));
    EXPECT_EQ(Rows("collection='Books' and cat='Art'"), 2);
    pan_DragDrop(*media, 1, art);
    EXPECT_EQ(answers.messages.size(), 1) << "no question for a category";
    EXPECT_EQ(Rows("collection='Media' and cat='Art'"), 2);
    EXPECT_NE(Find(media, "Art"), 0);
}

TEST_F(Tag_drop_test, CalendarItemMovesAndSourceClosedDuringTheDragDoesNoHarm) {
    const qint64 dated = add("Agenda", "Work", "meeting");
    const qint64 a = add("Books", "Art", "a");
    add("Books", "Poems", "p");
    f_tagmap* source = Open_map_window("Books: Art");
    f_tagmap* target = Open_map_window("Books: Poems");
    ASSERT_NE(target, nullptr);
    pan_DragDrop(*target, 1, Tag_drop{std::nullopt, dated});
    EXPECT_EQ(Field(dated, "cat"), "Poems");
    EXPECT_EQ(Field(dated, "collection"), "Books");

    const Tag_drop d = Drag(source, 1, true);
    source->Close_window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    pan_DragDrop(*target, 1, d);
    EXPECT_EQ(Field(a, "cat"), "Art") << "a copy";
    EXPECT_EQ(Rows("cat='Poems' and item_title='a'"), 1);
}

TEST_F(Tag_drop_test, ItemGoneSinceTheDragStartedChangesNothing) {
    const qint64 a = add("Books", "Art", "a");
    add("Books", "Art", "b");
    add("Books", "Poems", "-");
    f_tagmap* source = Open_map_window("Books: Art");
    f_tagmap* target = Open_map_window("Books: Poems");
    ASSERT_NE(target, nullptr);
    const Tag_drop d = Drag(source, 1);
    GLB_database->Execute("delete from repos where item_nr=?", {a});
    pan_DragDrop(*target, 1, d);
    EXPECT_EQ(answers.messages, QStringList({kDragged_item_missing}));
    EXPECT_EQ(Rows("cat='Poems' and item_title='-'"), 1);
}

TEST_F(Tag_drop_test, PanelTakesTheDropAndRunsItOnceTheDragHasEnded) {
    const qint64 a = add("Books", "Art", "a");
    add("Books", "Poems", "p");
    f_tagmap* source = Open_map_window("Books: Art");
    f_tagmap* target = Open_map_window("Books: Poems");
    f_tagmap* top = Open_map_window("Top map");
    ASSERT_NE(top, nullptr);
    std::unique_ptr<QMimeData> mime(Tag_drag_mime(*Drag(source, 1).tag));
    QDragEnterEvent enter_top(top->Tag_rect(1).center(), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top->pan_pan(), &enter_top);
    EXPECT_FALSE(enter_top.isAccepted()) << "the top map takes no drop";
    QDragEnterEvent enter(target->Tag_rect(1).center(), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->pan_pan(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(target->Tag_rect(1).center()), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target->pan_pan(), &drop);
    EXPECT_EQ(Field(a, "cat"), "Art") << "nothing happens inside the drag's own loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(Field(a, "cat"), "Poems");
}

TEST(Tag_drop_mime, EachDragIsReadFromItsOwnData) {
    std::unique_ptr<QMimeData> calendar(Calendar_item_mime(42));
    ASSERT_TRUE(Tag_drop_from_mime(calendar.get()));
    EXPECT_EQ(Tag_drop_from_mime(calendar.get())->calendar_item_nr, 42);
    EXPECT_EQ(Drag_record_from_mime(calendar.get())->dragged_item_nr, 42) << "the main window reads it too";

    Tag_drag tag;
    tag.item_nr = 7;
    tag.title = "t";
    std::unique_ptr<QMimeData> from_map(Tag_drag_mime(tag));
    ASSERT_TRUE(Tag_drop_from_mime(from_map.get()));
    EXPECT_EQ(Tag_drop_from_mime(from_map.get())->tag->item_nr, 7);

    QMimeData text;
    text.setText("123");
    EXPECT_FALSE(Tag_drop_from_mime(&text));
    QMimeData bad;
    bad.setData(kCalendar_item_mime_type, "-5");
    EXPECT_FALSE(Tag_drop_from_mime(&bad));
    EXPECT_FALSE(Tag_drop_from_mime(nullptr));
}

}  // namespace
