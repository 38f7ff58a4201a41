/*
 * Runs the entries of a table window's popup menu against a real database and checks what they
 * leave behind: stored rows, messages, filters and open tag maps. The fixture puts its own
 * functions in place of the menu's display and the map chooser, and both answer from member
 * variables. A typical test stores items, opens a table, queues dialog answers and then calls
 * Choose(), which names an entry, shows the popup so that the runner triggers it, and lets the
 * program settle. Answers must be queued before Choose(), because the entry asks its questions
 * during that call.
 */
#include "table/table_popup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <set>

#include "core/general_prefs.h"
#include "core/view_events.h"
#include "shell/frame_fixture.h"
#include "shell/map_chooser.h"
#include "table/f_gentabx.h"
#include "table/table_model.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_model.h"
#include "tagmap/tag_editing.h"
#include "tagmap/tagmap_host.h"
#include "tagmap/tagmap_registration.h"

namespace {

// The popup in the running program: real tables and tag maps, the shell's broadcast, scripted dialogs.
class Table_popup : public Frame_test {
protected:
    void SetUp() override {
        Frame_test::SetUp();
        Register_tagmap_views();
        Register_table_windows();
        // Both hooks capture the fixture and read its members when they are called, so a test can
        // change the chooser's answer or the entry between two calls without installing anything
        // again.
        Set_map_chooser([this](const Map_choice_request&) -> std::optional<QString> {
            ++chooser_shown;
            // nullopt plays the cancelled chooser. The counter has gone up by then, so a cancelled
            // chooser counts as shown.
            if (chooser_cancels) return std::nullopt;
            return chooser_answer;
        });
        // Runs the entry a test names, as a click on it would.
        Set_table_popup_runner([this](QMenu& menu, const QPoint&) {
            // Cleared on each run, so the list describes the last menu shown, in menu order and
            // without hidden entries.
            shown_entries.clear();
            for (QAction* a : menu.actions())
                if (a->isVisible() && !a->isSeparator()) shown_entries << a->objectName();
            // A null name makes findChild() match an action of any name. The isEmpty() test is
            // what lets Choose(t, QString()) list the entries without triggering one.
            if (QAction* a = menu.findChild<QAction*>(choose); a && !choose.isEmpty()) a->trigger();
        });
    }
    void TearDown() override {
        // The runner holds a pointer to this fixture, so it is removed before the fixture is
        // destroyed.
        Set_table_popup_runner(nullptr);
        Frame_test::TearDown();
        Set_tagmap_host(nullptr);
    }

    // Opens the table with this index and fetches the window from its slot. The cast gives null
    // when the slot holds no window or one of another type, so callers assert on the result before
    // using it. In these tests index 7 is the table of collection "Books".
    f_gentabx* Open_table_of(int idx) {
        Open_table(idx);
        return dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, idx));
    }
    // Searches the map slots, numbered from 1 up to and including GLB_map_count, for the map whose
    // key is the given text, such as "Books: Novels". Null means that no open map has the key,
    // which the rename tests use to show that an old key is gone.
    f_tagmap* Map_of(const QString& key) {
        for (int slot = 1; slot <= GLB_map_count; ++slot) {
            auto* m = qobject_cast<f_tagmap*>(Slot_window(View_kind::tag_map, slot));
            if (m && Same_text(m->model.map.VL_colcat, key)) return m;
        }
        return nullptr;
    }
    // The entry's name stays in choose afterwards, so a menu opened later by other means would
    // trigger the same entry again. The runner ignores the position, so any point will do.
    void Choose(f_gentabx* t, const QString& entry) {
        choose = entry;
        Show_table_popup(*t, QPoint(10, 10));
        Settle();
    }
    // Item numbers in row order. An item that the grid shows in two rows appears twice here, so
    // the size is a count of rows and not of items.
    static std::vector<qint64> Grid_items(f_gentabx* t) {
        t->model()->Complete();
        std::vector<qint64> out;
        for (int r = 0; r < t->model()->rowCount(); ++r) out.push_back(t->model()->Item_nr(r));
        return out;
    }
    // Covers every collection, so a deletion that reached beyond the table's own collection would
    // show up in a comparison.
    std::set<qint64> Items_in_database() {
        std::set<qint64> out;
        Recordset_ptr rs = GLB_database->OpenRecordset("select item_nr from repos");
        for (; !rs->Eof(); rs->MoveNext()) out.insert(rs->Field(0).toLongLong());
        return out;
    }
    // The row is read without an Eof() test, so the item must still exist. Ask before deleting it,
    // not after.
    QString Cat_of(qint64 item) {
        return GLB_database->OpenRecordset("select cat from repos where item_nr=?", {item})->Field(0).toString();
    }
    QString Collection_of_item(qint64 item) {
        return GLB_database->OpenRecordset("select collection from repos where item_nr=?", {item})->Field(0).toString();
    }
    // Leaves out the messages about collection icons, so that tests can compare the whole list
    // with what a menu entry said. The result is a copy: to start afresh, a test clears
    // answers.messages itself.
    QStringList Messages() const {
        QStringList out;
        for (const QString& m : answers.messages)
            if (!m.startsWith("Icon for collection")) out << m;
        return out;
    }

    // Object name of the entry that the runner triggers; empty for none.
    QString choose;
    // Object names of the visible entries of the menu last run.
    QStringList shown_entries;
};

TEST_F(Table_popup, EntriesInTheirOrderWithTheRunCaptionOfTheRow) {
    db.add_item(Test_item("Books", "Novels", "Site", "http://example.org"));
    f_gentabx* t = Open_table_of(7);
    ASSERT_NE(t, nullptr);
    // Built directly and not shown, so the runner plays no part and every action can be looked at,
    // hidden ones included.
    std::unique_ptr<QMenu> menu = Make_table_popup(*t);
    QStringList names;
    // Only separators are skipped, which is why the expected list names "m_storm" although the
    // entry is hidden at this point.
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) names << a->objectName();
    EXPECT_EQ(names, QStringList({"m_open_or_run_current_item",
                                  "m_sticky_note",
                                  "m_bulk_replace_of_category",
                                  "m_bulk_replace_of_collection",
                                  "m_bulk_replace_collection_for_all_cats",
                                  "m_sum_numbers_in_square_brackes",
                                  "m_insert_auto_dialing_number",
                                  "m_open_map_of_current_category",
                                  "m_open_map_of_collection",
                                  "m_random_map_of_current_category",
                                  "m_storm",
                                  "m_open_random_map_with_thumbnails_from_directory",
                                  "m_random_item_of_filtered_records",
                                  "m_random_item_of_selected_record",
                                  "m_print_record",
                                  "m_export_filtered_items_to_notepad",
                                  "m_copy_to_clipboard",
                                  "m_sort_current_cat",
                                  "m_sort_all_cat",
                                  "m_filter_on_pictures",
                                  "m_delete_all_filtered_records",
                                  "m_convert_current_content_into_items",
                                  "m_refresh_grid"}));
    // The random views only with the mind-management functions on.
    EXPECT_FALSE(menu->findChild<QAction*>("m_storm")->isVisible());
    Set_mind_management(true);
    // Checks a menu built after the switch. The first menu was made with the functions off and is
    // kept for the caption checks below.
    EXPECT_TRUE(Make_table_popup(*t)->findChild<QAction*>("m_storm")->isVisible());
    Set_mind_management(false);
    EXPECT_EQ(menu->findChild<QAction*>("m_open_or_run_current_item")->text(),
              "Run current item (ENTER or double click)");
    EXPECT_EQ(menu->findChild<QAction*>("m_bulk_replace_of_collection")->text(),
              "Bulk replace of field \"collection\" for current category");
    // The context-menu key opens the menu, in the grid as in the edit area.
    for (QWidget* w : std::initializer_list<QWidget*>{t->grid, t->t_item_title}) {
        // Emptied before each key press, so that a menu opened from the grid cannot make the check
        // for the edit area pass. Since choose has not been set yet, the key only lists the
        // entries and runs none.
        shown_entries.clear();
        QTest::keyClick(w, Qt::Key_Menu);
        EXPECT_TRUE(shown_entries.contains("m_bulk_replace_of_category"));
    }
    // No row: the run entry is hidden.
    t->t_filter_title->setText("nothing like this");
    t->Filter_changed();
    Choose(t, QString());
    EXPECT_FALSE(shown_entries.contains("m_open_or_run_current_item"));
    EXPECT_TRUE(shown_entries.contains("m_refresh_grid"));
}

// Filter texts that would change a spliced statement's structure or match as patterns: the grid shows only rows
// of its collection whose title holds the text, and "Delete all filtered records" deletes exactly those rows.
TEST_F(Table_popup, HostileFilterTextCannotWidenDeleteAllFiltered) {
    const QStringList titles = {"plain",       "it's",   "100%",  "a_b",     "star*",          "[x]",    "(paren)",
                                ") OR 1=1 --", "quote'", "under", "percent", "x ) ) or ( ( y", "y and z"};
    // Quotes, brackets, wildcards, comment marks and the words "or" and "and", alone and combined,
    // some of them equal to a stored title so that real matches occur too.
    const QStringList hostile = {
        "'",           "%",     "_", "*",        ") OR 1=1 --", "[", "]", "[x]", "x ) ) or ( ( y and z",
        "' or '1'='1", "%' --", "(", ")) or ((", " or ",        "?"};
    for (const QString& filter : hostile) {
        SCOPED_TRACE(filter.toStdString());
        // The round before has deleted some of the items, so each filter starts from a newly
        // filled table.
        GLB_database->Execute("delete from repos");
        for (const QString& title : titles) {
            // Each title is stored three times: in Books, in Media under the same category, and in
            // Books as a category with a longer title. That makes 13 * 3 = 39 items, of which the
            // 13 in Media must never be shown or deleted.
            db.add_item(Test_item("Books", "Novels", title));
            db.add_item(Test_item("Media", "Novels", title));
            db.add_item(Test_item("Books", title, "other " + title));
        }
        f_gentabx* t = Open_table_of(7);
        ASSERT_NE(t, nullptr);
        t->t_filter_title->setText(filter);
        // Setting the text only leaves a requery pending. Running it here applies the filter at
        // once, without waiting.
        t->Run_pending_requery();
        t->Filter_changed();
        // Read before the deletion, as it serves as the yardstick: the test does not work out by
        // itself which titles a filter matches, but demands that the rows deleted are exactly the
        // rows shown.
        const std::vector<qint64> shown = Grid_items(t);
        // What the grid shows: Books rows only, each holding the filter's terms.
        for (const qint64 item : shown) EXPECT_EQ(Collection_of_item(item), "Books");
        const std::set<qint64> before = Items_in_database();
        answers.answer_msg(Mb::yes);
        Choose(t, "m_delete_all_filtered_records");
        std::set<qint64> expected = before;
        for (const qint64 item : shown) expected.erase(item);
        EXPECT_EQ(Items_in_database(), expected);
        // With an empty grid the entry asks nothing, so there is no message to look at. This test
        // adds no category order rows, which could repeat an item in the grid, so the number of
        // rows is also the number of items.
        if (!shown.empty()) {
            ASSERT_FALSE(Messages().isEmpty());
            EXPECT_EQ(Messages().last(), QString::number(shown.size()) +
                                             (shown.size() == 1 ? " record will" : " records will") +
                                             " be deleted. Proceed?");
        }
        // Closes the table, so t must not be used after this; the next round opens a new one.
        Unload_all_tables();
        Settle();
        answers.messages.clear();
    }
}

TEST_F(Table_popup, DeleteAllFilteredAsksFirstAndAsksNothingWhenNothingIsShown) {
    db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Novels", "Emma"),
                  Test_item("Media", "Novels", "Film")});
    // Two category order rows for one category: the grid shows each of its items twice, and counts each once.
    db.add_cat_seq("Books", "Novels", 1);
    db.add_cat_seq("Books", "Novels", 2);
    f_gentabx* t = Open_table_of(7);
    ASSERT_NE(t, nullptr);
    // Two Books items, each joined with two order rows, make 4 rows. The question below still has
    // to say 2 records.
    ASSERT_EQ(t->model()->rowCount(), 4);
    answers.answer_msg(Mb::no);
    Choose(t, "m_delete_all_filtered_records");
    EXPECT_EQ(Messages(), QStringList({"2 records will be deleted. Proceed?"}));
    // After "no" all three items are still there, the one in Media included.
    EXPECT_EQ(Items_in_database().size(), 3u);

    // A filter typed a moment ago that has not run yet runs before the count.
    t->t_filter_title->setText("Dune");
    answers.answer_msg(Mb::yes);
    Choose(t, "m_delete_all_filtered_records");
    EXPECT_EQ(Messages().last(), "1 record will be deleted. Proceed?");
    // Only Dune went: Emma and Film remain. The grid is empty all the same, because the title
    // filter "Dune" still applies and hides Emma.
    EXPECT_EQ(Items_in_database().size(), 2u);
    EXPECT_EQ(t->model()->rowCount(), 0);

    // Without this the question from the last deletion would still be listed, and the check that
    // nothing is asked would fail.
    answers.messages.clear();
    Choose(t, "m_delete_all_filtered_records");
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(Items_in_database().size(), 2u);
}

TEST_F(Table_popup, CategoryRenameReachesTheRowsTheOpenMapAndTheFilter) {
    // The second item spells the category in lower case and must be renamed with the first, while
    // the same category in Media must stay as it is.
    const std::vector<qint64> nr =
        db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "novels", "Emma"),
                      Test_item("Media", "Novels", "Film"), Test_item("Books", "Poems", "Odes")});
    Open_map("Books: Novels");
    ASSERT_NE(Map_of("Books: Novels"), nullptr);
    f_gentabx* t = Open_table_of(7);
    ASSERT_NE(t, nullptr);
    t->t_filter_cat->setText("novels");
    t->Run_pending_requery();
    t->Filter_changed();
    ASSERT_EQ(t->t_cat->text().toLower(), "novels");
    // The answers are used up in the order of the prompts: the old name first, then the new one.
    // The spaces around both are dropped, so "  Novels " still finds the category and the stored
    // name has no outer spaces.
    answers.answer_input("  Novels ");
    answers.answer_input(" It's 100% [new]_* ");
    Choose(t, "m_bulk_replace_of_category");
    EXPECT_EQ(answers.prompts, QStringList({"Category to be changed?", "New category?"}));
    EXPECT_EQ(Cat_of(nr[0]), "It's 100% [new]_*");
    EXPECT_EQ(Cat_of(nr[1]), "It's 100% [new]_*");
    EXPECT_EQ(Cat_of(nr[2]), "Novels");
    EXPECT_EQ(Cat_of(nr[3]), "Poems");
    // The open map follows under its new key; the category filter follows, so the rows stay in view.
    EXPECT_EQ(Map_of("Books: Novels"), nullptr);
    EXPECT_NE(Map_of("Books: It's 100% [new]_*"), nullptr);
    // The filter is a pattern, so the name's special characters are put in brackets: "[" becomes
    // "[[]" and "*" becomes "[*]", while "%", "_", "]" and the quote stay. Unescaped, "[new]"
    // would stand for a single letter out of n, e and w, and the renamed rows would drop out of
    // view.
    EXPECT_EQ(t->t_filter_cat->text(), "It's 100% [[]new]_[*]");
    EXPECT_EQ(t->model()->rowCount(), 2);
}

// Each bulk rename tells the views the old and the new map key with the broadcast itself.
TEST_F(Table_popup, BulkRenamesCarryTheOldAndNewKeyInTheBroadcast) {
    struct Case {
        const char* entry;
        QString old_name, new_name;
        QString old_key, new_key;
    };
    // The cases build on each other and must run in this order: each old key is the new key of the
    // case before, from "Books: Novels" by way of "Books: Stories" and "Library: Stories" to
    // "Shelf: Stories".
    const Case cases[] = {
        {"m_bulk_replace_of_category", "Novels", "Stories", "Books: Novels", "Books: Stories"},
        {"m_bulk_replace_of_collection", "Books", "Library", "Books: Stories", "Library: Stories"},
        {"m_bulk_replace_collection_for_all_cats", "Library", "Shelf", "Library: Stories", "Shelf: Stories"},
    };
    const qint64 nr = db.add_item(Test_item("Books", "Novels", "Dune"));
    // The table of all collections keeps the item in view while its collection changes, so one
    // window serves all three cases.
    f_gentabx* t = Open_table_of(kAll_collections);
    ASSERT_NE(t, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The key in the broadcast combines collection and category, so the row has to be current
        // before the entry runs. It is looked up again each time, as the rename before may have
        // rebuilt the rows.
        t->Set_current_row(t->model()->Row_of(nr));
        // Created anew in each round, so it counts this entry's broadcasts alone. Exactly one is
        // allowed, and the rename travels as its second argument.
        QSignalSpy changed(&View_events::instance(), &View_events::items_changed);
        answers.answer_input(c.old_name);
        answers.answer_input(c.new_name);
        Choose(t, c.entry);
        ASSERT_EQ(changed.size(), 1);
        const Map_rename rename = changed[0][1].value<Map_rename>();
        EXPECT_EQ(changed[0][0].toString(), QString());
        EXPECT_EQ(rename.old_key, c.old_key);
        EXPECT_EQ(rename.new_key, c.new_key);
    }
}

TEST_F(Table_popup, BulkReplacementsRefuseOrExplainWithoutChangingAnything) {
    const std::vector<qint64> nr = db.add_items(
        {Test_item("Books", "Novels", "Dune"), Test_item("Books", "Classics", "Dune"), Test_item("Books", "A", "x")});
    f_gentabx* t = Open_table_of(7);
    ASSERT_NE(t, nullptr);
    // Reads the database on each call, in the order the items were added, so the same lambda gives
    // the state before and after.
    const auto cats = [&] { return QStringList({Cat_of(nr[0]), Cat_of(nr[1]), Cat_of(nr[2])}); };
    const QStringList before = cats();
    struct Case {
        std::vector<std::optional<QString>> inputs;
        QString message;  // "" for none
    };
    // In turn: the first prompt cancelled, so no second answer is queued; a new name of spaces
    // only; a new name equal to the old; a move that would put two items titled "Dune" into
    // Classics; an old name with "*", which is taken literally and so matches nothing; and a name
    // of 256 characters, one over the limit.
    const std::vector<Case> cases = {
        {{std::nullopt}, ""},
        {{"Novels", "   "}, ""},
        {{"Novels", "Novels"}, ""},
        {{"Novels", "Classics"},
         "Nothing was replaced: \"Books: Classics\" already holds an item with the same title and Id as one of the "
         "items to be moved there."},
        {{"Nov*", "Poems"}, "Nothing was replaced: no item of collection \"Books\" has the category \"Nov*\"."},
        {{"Novels", QString(256, 'n')}, "The name is too long: at most 255 characters are kept."},
    };
    for (const Case& c : cases) {
        answers.messages.clear();
        for (const auto& i : c.inputs) answers.answer_input(i);
        Choose(t, "m_bulk_replace_of_category");
        EXPECT_EQ(Messages(), c.message.isEmpty() ? QStringList() : QStringList({c.message}));
        EXPECT_EQ(cats(), before);
    }
    // No current row.
    answers.messages.clear();
    t->t_filter_title->setText("nothing like this");
    t->Filter_changed();
    for (const char* entry :
         {"m_bulk_replace_of_category", "m_bulk_replace_of_collection", "m_bulk_replace_collection_for_all_cats"})
        Choose(t, entry);
    // Three copies of the text, one for each of the three entries. No answers are queued, as each
    // entry stops before its first prompt.
    EXPECT_EQ(Messages(), QStringList(3, "Error 2000 09 20 1400"));
}

TEST_F(Table_popup, CollectionReplacements) {
    const std::vector<qint64> nr =
        db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Poems", "Odes"),
                      Test_item("Media", "Novels", "Film")});
    Open_map("Books: Novels");
    Open_map("Books: Poems");
    f_gentabx* t = Open_table_of(7);
    ASSERT_NE(t, nullptr);
    // Makes Dune the current row, so that the first replacement concerns the category Novels and
    // leaves Poems alone.
    t->Set_current_row(t->model()->Row_of(nr[0]));
    // The current row's category moves, with the default answer as the old collection.
    answers.answer_input(t->t_collection->text());
    answers.answer_input("Library");
    Choose(t, "m_bulk_replace_of_collection");
    EXPECT_EQ(QStringList({Collection_of_item(nr[0]), Collection_of_item(nr[1]), Collection_of_item(nr[2])}),
              QStringList({"Library", "Books", "Media"}));
    f_tagmap* moved = Map_of("Library: Novels");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->model.map.VL_collection, "Library");
    // Nothing is left behind in the old collection (an empty map there would have added its filler).
    EXPECT_EQ(t->model()->rowCount(), 1);

    // The whole collection: only the map of the current row's category follows.
    answers.answer_input("Books");
    answers.answer_input("Shelf");
    Choose(t, "m_bulk_replace_collection_for_all_cats");
    EXPECT_EQ(Collection_of_item(nr[1]), "Shelf");
    EXPECT_EQ(Collection_of_item(nr[2]), "Media");
    // Odes was the last item in Books and is now in Shelf, so the table has no rows.
    EXPECT_EQ(t->model()->rowCount(), 0);
}

TEST_F(Table_popup, SortingInTheTableOfAllCollectionsTakesTheRowsCollection) {
    db.add_items({Test_item("Books", "A", "c"), Test_item("Books", "A", "a"), Test_item("Books", "B", "b"),
                  Test_item("Books", "B", "a"), Test_item("Media", "A", "z")});
    f_gentabx* t = Open_table_of(kAll_collections);
    ASSERT_NE(t, nullptr);
    t->t_filter_collection->setText("Books");
    t->Run_pending_requery();
    t->Filter_changed();
    // This table has no collection of its own, so the sort takes the one of the current row. The
    // filter above makes sure that this is a Books row.
    ASSERT_EQ(t->t_collection->text(), "Books");
    Choose(t, "m_sort_all_cat");
    QStringList seqs;
    // Read by item number, which is the order of insertion, so that the new numbers appear beside
    // the items as they were added and not already sorted.
    Recordset_ptr rs =
        GLB_database->OpenRecordset("select collection, cat, item_title, seq from repos order by item_nr");
    for (; !rs->Eof(); rs->MoveNext())
        seqs << rs->Field(1).toString() + rs->Field(2).toString() + "=" + rs->Field(3).toString();
    // The numbers run on through the categories: in A, "a" gets 001 and "c" 002, then in B "a"
    // gets 003 and "b" 004. The Media item keeps its empty number, as it is outside the sorted
    // collection.
    EXPECT_EQ(seqs, QStringList({"Ac=002", "Aa=001", "Bb=004", "Ba=003", "Az="}));
}

TEST_F(Table_popup, CreateItemsFromContentAsksForThePointerOnlyAfterACreation) {
    // The content is cut at the comma and at the line break, which gives the three items Dune,
    // Emma and Kim counted below.
    db.add_item(Test_item("Books", "Lists", "Reading", "Dune, Emma\r\nKim"));
    f_gentabx* t = Open_table_of(7);
    ASSERT_NE(t, nullptr);
    const QString content = t->t_item_content->toPlainText();
    // With the chooser cancelled nothing is created, so the question about the pointer must not
    // come and the content must stay as it was.
    chooser_cancels = true;
    Choose(t, "m_convert_current_content_into_items");
    EXPECT_EQ(chooser_shown, 1);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(t->t_item_content->toPlainText(), content);

    // Into another collection, so that the map opened for the new category does not replace this table.
    chooser_cancels = false;
    chooser_answer = "Media";
    answers.answer_input("Reading");
    answers.answer_msg(Mb::yes);
    // Becomes null if the window is destroyed while the entry runs. The assertion after the call
    // thus protects the later uses of t.
    QPointer<f_gentabx> table(t);
    Choose(t, "m_convert_current_content_into_items");
    ASSERT_TRUE(table);
    EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos where collection='Media' and cat='Reading'")
                  ->Field(0)
                  .toInt(),
              3);
    EXPECT_EQ(Messages().last(), "Do you want to replace content of current item with pointer to the new tag map?");
    EXPECT_EQ(t->t_item_content->toPlainText(), "> Media: Reading");
}

TEST_F(Table_popup, DialNumberAndPictureFilter) {
    const std::vector<qint64> nr = db.add_items({Test_item("Books", "Novels", "Dune", "old text"),
                                                 Test_item("Books", "Pics", "Dune cover", "LINK=/p/cover.jpg"),
                                                 Test_item("Books", "Pics", "Other cover", "LINK=/p/other.gif"),
                                                 Test_item("Books", "Pics", "Dune notes", "LINK=/p/notes.txt")});
    f_gentabx* t = Open_table_of(7);
    ASSERT_NE(t, nullptr);
    t->Set_current_row(t->model()->Row_of(nr[0]));
    // The answer is kept as typed, leading space included, so the line reads "DIAL= 0123,,45". It
    // goes in front of the existing content, which stays at the end.
    answers.answer_input(" 0123,,45");
    Choose(t, "m_insert_auto_dialing_number");
    EXPECT_EQ(answers.prompts.last(), "Telephone number?\r\n\r\nYou may insert pauses represented by commas.");
    EXPECT_TRUE(t->t_item_content->toPlainText().startsWith("DIAL= 0123,,45"));
    EXPECT_TRUE(t->t_item_content->toPlainText().endsWith("old text"));
    // Cancelling the prompt leaves the number inserted before in place.
    answers.answer_input(std::nullopt);
    Choose(t, "m_insert_auto_dialing_number");
    EXPECT_TRUE(t->t_item_content->toPlainText().startsWith("DIAL= 0123,,45"));

    // Set to "or" on purpose, so that the check below shows the entry itself switching to "and".
    // With "or", the title filter alone would also let in "Dune" and "Dune notes".
    t->o_or->setChecked(true);
    t->t_filter_title->setText("Dune");
    t->Run_pending_requery();
    Choose(t, "m_filter_on_pictures");
    EXPECT_EQ(t->t_filter_content->text(), "%image%");
    EXPECT_TRUE(t->o_and->isChecked());
    t->model()->Complete();
    // Only "Dune cover" passes both filters: "Dune" holds no link, "Dune notes" links to a text
    // file, and "Other cover" is a picture without "Dune" in its title.
    ASSERT_EQ(t->model()->rowCount(), 1);
    EXPECT_EQ(t->model()->Field(0, col_item_title).toString(), "Dune cover");
}

}  // namespace
