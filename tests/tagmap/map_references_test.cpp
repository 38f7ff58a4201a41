/*
 * Tests the two armed modes in which one map waits for another, either to insert a reference to it
 * or to copy its items. Arming stores the waiting window's slot in a global, where 0 means that
 * nothing waits; activating or clicking another map completes the mode, writes rows to the waiting
 * map and sets the global back to 0. Several tests set the global by hand and call the completing
 * function directly. Others cover clipboard references, building a map from an item's content and
 * finding the same item in other maps.
 */
#include "tagmap/map_references.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <functional>

#include "core/items_from_content.h"
#include "core/view_hooks.h"
#include "map_window_fixture.h"
#include "shell/map_chooser.h"

namespace {

class Map_references_test : public Map_operations_test {
protected:
    // Takes the chooser away before the base class cleans up, since a chooser installed by a test
    // refers to that test's local variables.
    void TearDown() override {
        Set_map_chooser(nullptr);
        Map_operations_test::TearDown();
    }
    // Counts rows whose title and content are both the given text, because an inserted reference
    // is stored in both fields. Comparing the count with 1 reveals a duplicate as well as a
    // missing row.
    qint64 Rows(const QString& collection, const QString& cat, const QString& title) {
        Recordset_ptr rs = GLB_database->OpenRecordset(
            "select item_nr from repos where collection=? and cat=? and item_title=? and item_content=?",
            {collection, cat, title, title});
        return rs->RecordCount();
    }
};

TEST_F(Map_references_test, ArmingIsRefusedOnTheTopMapAndCancelKeepsTheMode) {
    add("Books", "Art", "a");
    f_tagmap* top = Open_map_window("Top map");
    f_tagmap* art = Open_map_window("Books: Art");
    ASSERT_NE(art, nullptr);
    m_insert_reference_to_another_map_Click(*top);
    m_copy_items_from_another_map_Click(*top);
    EXPECT_EQ(answers.messages,
              QStringList({"Operation not allowed in top map.", "Operation not allowed in top map."}));
    EXPECT_EQ(GLB_reference_waiting_map, 0);
    m_insert_reference_to_another_map_Click(*art);
    EXPECT_EQ(GLB_reference_waiting_map, art->VL_slot);
    // Arming again while the mode is on asks first, so the answer has to be queued before the
    // click.
    answers.answer_msg(Mb::cancel);
    m_insert_reference_to_another_map_Click(*art);
    EXPECT_EQ(GLB_reference_waiting_map, art->VL_slot) << "Cancel leaves the armed mode";
    EXPECT_EQ(answers.captions.last(), "Inserting reference to another map");
}

TEST_F(Map_references_test, ReferenceTitlesByWhatWasActivatedOrClicked) {
    add("Books", "Art", "a");
    add("Books", "Poems", "ode");
    f_tagmap* art = Open_map_window("Books: Art");
    f_tagmap* books = Open_map_window("Books");
    f_tagmap* poems = Open_map_window("Books: Poems");
    f_tagmap* top = Open_map_window("Top map");
    ASSERT_NE(top, nullptr);
    struct Case {
        f_tagmap* waiting;
        f_tagmap* completing;
        QString text;
        QString collection, cat, title;
    };
    // The text says what was activated or clicked: a map key, or a map key with an item after the
    // point. In the third case the reference names the top map and not its Books tag. A waiting
    // collection map has no category of its own, so in the last case the new row gets the
    // reference as its category too.
    const Case cases[] = {
        {art, poems, "Books: Poems", "Books", "Art", "> Books: Poems"},
        {art, poems, "Books: Poems.ode", "Books", "Art", "> Books: Poems.ode"},
        {art, top, "Books", "Books", "Art", "> Top map"},
        {books, poems, "Books: Poems", "Books", "> Books: Poems", "> Books: Poems"},
    };
    for (const Case& c : cases) {
        GLB_reference_waiting_map = c.waiting->VL_slot;
        EXPECT_TRUE(Complete_insert_reference(*c.completing, c.text)) << c.title.toStdString();
        EXPECT_EQ(GLB_reference_waiting_map, 0);
        EXPECT_EQ(Rows(c.collection, c.cat, c.title), 1) << c.title.toStdString();
    }
    EXPECT_TRUE(answers.messages.isEmpty());
    // The first case has already stored this reference in Art, so the second attempt must report
    // it and add no row.
    GLB_reference_waiting_map = art->VL_slot;
    EXPECT_FALSE(Complete_insert_reference(*poems, "Books: Poems"));
    EXPECT_EQ(answers.messages, QStringList({"Reference already present."}));
    EXPECT_EQ(Rows("Books", "Art", "> Books: Poems"), 1);
}

TEST_F(Map_references_test, WaitingMapItselfOrClosedEndsTheModeSilently) {
    add("Books", "Art", "a");
    add("Books", "Poems", "p");
    f_tagmap* art = Open_map_window("Books: Art");
    f_tagmap* poems = Open_map_window("Books: Poems");
    ASSERT_NE(poems, nullptr);
    GLB_reference_waiting_map = art->VL_slot;
    // Completing on the waiting map itself fails but still clears the mode, so a later activation
    // of another map adds nothing.
    EXPECT_FALSE(Complete_insert_reference(*art, "Books: Art"));
    EXPECT_EQ(GLB_reference_waiting_map, 0);
    GLB_reference_waiting_map = art->VL_slot;
    // Both modes now hold the slot number of a window that is about to close, so completing has to
    // cope with a slot that no longer has its map.
    GLB_copy_waiting_map = art->VL_slot;
    art->Close_window();
    // Deferred deletions are posted events; sending them here carries them out before the
    // completing calls run, without an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Complete_insert_reference(*poems, "Books: Poems"));
    EXPECT_FALSE(Complete_copy_items(*poems));
    EXPECT_EQ(GLB_copy_waiting_map, 0);
    Recordset_ptr rs = GLB_database->OpenRecordset("select item_nr from repos where item_title like '> *'");
    EXPECT_TRUE(rs->Eof());
}

TEST_F(Map_references_test, ActivatingAnotherMapCompletesTheArmedMode) {
    add("Books", "Art", "a");
    add("Books", "Poems", "p");
    f_tagmap* art = Open_map_window("Books: Art");
    f_tagmap* poems = Open_map_window("Books: Poems");
    ASSERT_NE(poems, nullptr);
    Refresh_maps_on_broadcast();
    GLB_reference_waiting_map = art->VL_slot;
    poems->Form_Activate();
    EXPECT_EQ(Rows("Books", "Art", "> Books: Poems"), 1);
    EXPECT_NE(Find(art, "> Books: Poems"), 0) << "the waiting map shows the new reference";
    // The request for focus may still be in the event queue, so events have to run before it is
    // looked for.
    QCoreApplication::processEvents();
    EXPECT_TRUE(opening_host.calls.contains("focus " + QString::number(art->VL_slot)));
}

// A click on a tag of another map activates that map before the press reaches the tag: the reference is to the
// item clicked, not to the map, and the waiting map gets the focus back once the click is over.
TEST_F(Map_references_test, AClickOnATagOfAnotherMapRefersToItsItem) {
    add("Books", "Art", "a");
    add("Books", "Poems", "ode");
    f_tagmap* art = Open_map_window("Books: Art");
    f_tagmap* poems = Open_map_window("Books: Poems");
    ASSERT_NE(poems, nullptr);
    GLB_reference_waiting_map = art->VL_slot;
    opening_host.calls.clear();
    // The button is down: the window system activates the map, then the press reaches the tag.
    QWidget pressed;
    // Form_Activate is told nothing about the mouse, so a press on a helper widget makes
    // QGuiApplication report a held button, as it would during a click on a tag.
    pressed.resize(20, 20);
    pressed.show();
    QTest::mousePress(&pressed, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_NE(QGuiApplication::mouseButtons(), Qt::NoButton);
    // With the button held, activation must leave the mode armed; otherwise the reference would be
    // to the map, > Books: Poems, and the press on tag 1 would find nothing waiting.
    poems->Form_Activate();
    poems->pan_MouseDown(1, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(opening_host.calls.filter("focus").isEmpty()) << "not while the click is handled";
    QTest::mouseRelease(&pressed, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows("Books", "Art", "> Books: Poems.ode"), 1);
    EXPECT_EQ(Rows("Books", "Art", "> Books: Poems"), 0);
    EXPECT_EQ(GLB_reference_waiting_map, 0);
    EXPECT_EQ(opening_host.calls.filter("focus").value(0), "focus " + QString::number(art->VL_slot));
}

TEST_F(Map_references_test, CopyItemsAddsOnlyMissingTitlesWithEmptyContent) {
    // Each source row tests one rule: ode is missing from Art and is copied, shared is already
    // there by title despite its other content, and listed already belongs to Art through its
    // category list.
    add("Books", "Art", "shared");
    Test_item item("Books", "Poems", "ode", "long text");
    item.item_id = "17";
    item.mark = "m";
    item.seq = "004";
    db.add_item(item);
    add("Books", "Poems", "shared", "other");
    add("Books", "Poems, Art", "listed");
    f_tagmap* art = Open_map_window("Books: Art");
    f_tagmap* poems = Open_map_window("Books: Poems");
    ASSERT_NE(poems, nullptr);
    GLB_copy_waiting_map = art->VL_slot;
    EXPECT_TRUE(Complete_copy_items(*poems));
    EXPECT_EQ(Titles("Books", "Art"), QStringList({"shared", "ode"}));
    // The copy takes over item_id, mark and seq but not the long text, which stays with the source
    // row.
    Recordset_ptr rs = GLB_database->OpenRecordset(
        "select item_content, item_id, mark, seq from repos where cat='Art' and item_title='ode'");
    ASSERT_FALSE(rs->Eof());
    EXPECT_TRUE(rs->Field(0).toString().isEmpty());
    EXPECT_EQ(rs->Field(1).toString(), "17");
    EXPECT_EQ(rs->Field(2).toString(), "m");
    EXPECT_EQ(rs->Field(3).toString(), "004");
}

TEST_F(Map_references_test, TheMapThatReceivesRowsRefreshesOnceThroughTheBroadcast) {
    add("Books", "Art", "a");
    add("Books", "Poems", "ode");
    f_tagmap* poems = Open_map_window("Books: Poems");
    ASSERT_NE(poems, nullptr);
    Refresh_maps_on_broadcast();
    struct Case {
        const char* name;
        int* armed;
        std::function<bool()> complete;
        QString shown;
    };
    const Case cases[] = {
        {"reference", &GLB_reference_waiting_map, [poems] { return Complete_insert_reference(*poems, "Books: Poems"); },
         "> Books: Poems"},
        {"copy", &GLB_copy_waiting_map, [poems] { return Complete_copy_items(*poems); }, "ode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what an earlier case added, so that Art starts with only its item a and the row
        // shown comes from this case.
        db.execute("delete from repos where cat = 'Art' and item_title <> 'a'");
        QPointer<Counted_map> art = Open_counted_map_window("Books: Art");
        ASSERT_NE(art, nullptr);
        // Opening the window may already have refreshed it. Counting from here leaves the
        // refreshes caused by completing the mode, and a second one would mean that the map is
        // refreshed by another route besides the broadcast.
        art->refreshes = 0;
        *c.armed = art->VL_slot;
        EXPECT_TRUE(c.complete());
        EXPECT_EQ(art->refreshes, 1);
        EXPECT_NE(Find(art, c.shown), 0);
        art->Close_window();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Map_references_test, ClipboardReferences) {
    add("Books", "Art", "a");
    f_tagmap* art = Open_map_window("Books: Art");
    f_tagmap* books = Open_map_window("Books");
    ASSERT_NE(books, nullptr);
    art->Select_tag(1);
    m_build_reference_to_this_item_and_copy_it_to_clipboard_Click(*art);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "> Books: Art.a");
    m_build_reference_to_this_map_and_copy_it_to_clipboard_Click(*books);
    // A reference to a collection map ends in a colon and a blank, with no category after it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "> Books: ");
}

TEST(Content_pieces, LinesCommasAndBullets) {
    EXPECT_EQ(Content_pieces("a\r\nb, c\r\nd"), QStringList({"a", "b", "c", "d"}));
    // Bullets are removed repeatedly, so -- - third loses both markers, but a hyphen counts only
    // with a blank after it and -x stays whole.
    EXPECT_EQ(Content_pieces("-- first\r\n- second\r\n-- - third\r\n-x"),
              QStringList({"first", "second", "third", "-x"}));
    // The bullet takes one blank with it; of the two here the second stays in the piece.
    EXPECT_EQ(Content_pieces("--  x"), QStringList({" x"}));
    EXPECT_EQ(Content_pieces(" , \r\n\r\n,"), QStringList());
    EXPECT_EQ(Content_pieces("one\ntwo"), QStringList({"one", "two"}));
}

TEST_F(Map_references_test, CreateReferencedMapFromContentAndPointTheTagToIt) {
    // The content splits into x, y and z; y already exists in the target map Media: Poems, so only
    // two rows are to be added.
    const qint64 nr = add("Books", "Art", "list", "x\r\ny, z");
    add("Media", "Poems", "y");
    QStringList asked;
    Set_map_chooser([&asked](const Map_choice_request& r) -> std::optional<QString> {
        asked << r.preset + (r.collection_only ? " only" : "");
        return QString("Media");
    });
    // The core asks through the shell, which uses the map chooser and opens the map as the tag-map host does.
    struct Shell : Core_shell_services {
        Tagmap_host* host = nullptr;
        std::optional<QString> choose_map(const QString& preset, bool collection_only) override {
            return Choose_map(Map_choice_request{preset, collection_only});
        }
        bool open_map_view(const QString& key, bool) override {
            host->open_map(key);
            return true;
        }
    } shell;
    shell.host = &opening_host;
    Set_core_shell_services(&shell);
    f_tagmap* art = Open_map_window("Books: Art");
    ASSERT_NE(art, nullptr);
    art->Select_tag(1);
    // Answers are queued in advance because the command asks while it runs: the category name for
    // the prompt and yes for the message box.
    answers.answer_input(QString("Poems"));
    answers.answer_msg(Mb::yes);
    m_Create_items_from_content_Click(*art);
    EXPECT_EQ(asked, QStringList({"Books only"}));
    EXPECT_EQ(answers.prompts, QStringList({"Name of category in collection \"Media\"?"}));
    QStringList made = Titles("Media", "Poems");
    made.sort();
    EXPECT_EQ(made, QStringList({"x", "y", "z"})) << "the existing y is skipped";
    EXPECT_TRUE(opening_host.calls.contains("open map Media: Poems"));
    EXPECT_EQ(Field(nr, "item_content"), "> Media: Poems");

    // Giving up at the category leaves the tag alone.
    answers.answer_input(std::nullopt);
    m_Create_items_from_content_Click(*art);
    EXPECT_EQ(Field(nr, "item_content"), "> Media: Poems");
    // The shell is local to this test, so its pointer is withdrawn before it goes out of scope.
    Set_core_shell_services(nullptr);
}

TEST_F(Map_references_test, OtherMapsWithTheSameTitleFeedTheMapList) {
    add("Books", "Art", "Dune");
    add("Books", "Art, Poems", "Dune");
    add("Media", "Films", "dune");
    add("Books", "Art", "alone");
    f_tagmap* art = Open_map_window("Books: Art");
    ASSERT_NE(art, nullptr);
    // Both other rows count: the title is compared without regard to case, and a category list
    // makes a map of its own. The selected tag's own row is left out.
    art->Select_tag(Find(art, "Dune"));
    m_show_other_topics_with_similar_item_Click(*art);
    EXPECT_EQ(opening_host.calls.filter("map list").size(), 1);
    QStringList preset = opening_host.preset;
    preset.sort();
    EXPECT_EQ(preset, QStringList({"Books: Art, Poems.Dune", "Media: Films.dune"}));
    art->Select_tag(Find(art, "alone"));
    m_show_other_topics_with_similar_item_Click(*art);
    EXPECT_EQ(answers.messages, QStringList({"No other maps exist with same item."}));
}

}  // namespace
