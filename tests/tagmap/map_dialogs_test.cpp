/*
 * Drives the map list, select and create dialogs against a test database and checks what each one
 * shows, refuses and opens. A test stores rows with add() or plain SQL, fills the fields or sends
 * keys, and then reads the outcome in three places: the widgets, the calls recorded by
 * dialog_host, and the messages collected by answers. Button handlers are often called directly,
 * which runs them even where the button itself is disabled. The list and create dialogs go through
 * Form_Load before use, while the select dialog takes its start values from the request given to
 * its constructor.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "map_window_fixture.h"
#include "tagmap/f_map_create.h"
#include "tagmap/f_map_list.h"
#include "tagmap/f_map_select.h"
#include "tagmap/map_lookup.h"

namespace {

// GoogleTest builds a fresh fixture object for each test, so both records start empty there.
// Within one test they keep growing, which is why loops over cases clear them first.
class Map_dialogs_test : public Tagmap_db_test {
protected:
    Recording_dialog_host dialog_host;
    Scripted_answerer answers;
};

// Most categories hold a character that means something in an SQL or wildcard pattern. If a filter
// of "%" or "*" were taken as a pattern it would list every row, and "_" or "?" would match any
// single character; taken literally, each one finds a single row.
TEST_F(Map_dialogs_test, MapListFilterMatchesTypedTextLiterally) {
    for (const char* cat : {"plain", "50% off", "a_b", "star*", "why?", "[draft]", "C#", "o'brien", "d"}) {
        add("Books", cat, "t");
    }
    // Here the category itself starts with "> ", so the row must not turn up as a map.
    add("Books", "> Books: plain", "ref");
    // This row names no category and must not appear either. That leaves nine categories in Books
    // and one in Media, the 10 counted below.
    db.execute("insert into repos (collection, item_title) values ('Media', 'no cat')");
    add("Media", "axb", "t");
    struct Case {
        QString filter;
        QStringList rows;
    };
    // "MEDIA" finds "Media: axb", so the match ignores letter case and covers the collection name
    // as well as the category. The filter of 10000 characters must give an empty list, not an
    // error.
    const Case cases[] = {
        {"%", {"Books: 50% off"}},   {"_", {"Books: a_b"}},     {"*", {"Books: star*"}},
        {"?", {"Books: why?"}},      {"[", {"Books: [draft]"}}, {"#", {"Books: C#"}},
        {"o'b", {"Books: o'brien"}}, {"MEDIA", {"Media: axb"}}, {QString(10000, 'x'), {}},
    };
    // The label is cut to 20 characters so that a failure of the longest filter stays readable.
    for (const Case& c : cases) EXPECT_EQ(Map_list_entries(c.filter, true), c.rows) << c.filter.left(20).toStdString();
    // With false as second argument the text is not applied: "ignored" occurs in no row, yet all
    // ten come back.
    const QStringList all = Map_list_entries("ignored", false);
    EXPECT_EQ(all.size(), 10);
    EXPECT_FALSE(all.join('|').contains("> ")) << "references are no maps";
    EXPECT_EQ(all.first(), "Books: 50% off");
    EXPECT_EQ(all.last(), "Media: axb");
}

// The check box follows the text: typing ticks it and emptying the field unticks it. The title
// counts the rows listed at that moment.
TEST_F(Map_dialogs_test, MapListFiltersAtEveryKeystrokeAndOpensTheSelectedRow) {
    add("Books", "Art", "a");
    add("Books", "Poems", "p");
    add("Media", "Films", "f");
    f_list list(Map_list_request{});
    ASSERT_TRUE(list.Form_Load(nullptr));
    EXPECT_EQ(list.rows(), QStringList({"Books: Art", "Books: Poems", "Media: Films"}));
    EXPECT_FALSE(list.c_filter->isChecked());
    EXPECT_EQ(list.windowTitle(), "Maps - (found: 3)");
    list.show();
    list.t_filter->setFocus();
    // The key arrives as a small "p", so finding "Poems" also shows that case is ignored. The next
    // key makes the filter "pz", which matches nothing.
    QTest::keyClick(list.t_filter, Qt::Key_P);
    EXPECT_EQ(list.rows(), QStringList({"Books: Poems"}));
    EXPECT_TRUE(list.c_filter->isChecked());
    QTest::keyClick(list.t_filter, Qt::Key_Z);
    EXPECT_EQ(list.windowTitle(), "Maps - (found: 0)");
    // Backspace brings the filter back to "p". Return then opens "Books: Poems" although the test
    // never selected that row, so refilling the list has to leave a current row.
    QTest::keyClick(list.t_filter, Qt::Key_Backspace);
    QTest::keyClick(list.t_filter, Qt::Key_Return);
    EXPECT_EQ(dialog_host.calls, QStringList({"map Books: Poems"}));
    list.b_open_collection_map->click();
    list.b_open_item_table->click();
    list.b_open_collection_table->click();
    list.b_open_top_table->click();
    list.b_open_top_map->click();
    // mid(1) skips the call made by Return. The buttons take different parts of the same row:
    // collection and category for the item table, the collection with an empty category for its
    // table. 45 is the index that the top map carries.
    EXPECT_EQ(dialog_host.calls.mid(1),
              QStringList({"map Books", "table Books / Poems", "table Books / ", "table 45", "top map"}));
    list.t_filter->clear();
    EXPECT_FALSE(list.c_filter->isChecked());
    EXPECT_EQ(list.rows().size(), 3);
}

// Preset rows come from the request, not from the stored items, and may carry an item part after
// the category. They are given here in the wrong order to show the sorting.
TEST_F(Map_dialogs_test, MapListPresetModeShowsItemReferencesSorted) {
    add("Books", "Art", "a");
    Map_list_request request;
    request.preset_list = {"Media: Films.dune", "Books: Art, Poems.Dune"};
    f_list list(request);
    ASSERT_TRUE(list.Form_Load(nullptr));
    EXPECT_EQ(list.rows(), QStringList({"Books: Art, Poems.Dune", "Media: Films.dune"}));
    EXPECT_EQ(list.windowTitle(), "Maps - (found: 2)");
    // The item button opens the row's whole key, while the collection button keeps just the part
    // before the colon.
    list.b_open_item_map->click();
    list.b_open_collection_map->click();
    EXPECT_EQ(dialog_host.calls, QStringList({"map Books: Art, Poems.Dune", "map Books"}));
    // "Art" also occurs in the first preset row. Getting "Books: Art" without an item part
    // therefore proves that the rows now come from the database.
    list.t_filter->setText("Art");
    EXPECT_EQ(list.rows(), QStringList({"Books: Art"})) << "the first change of the filter lists maps again";
}

// The key is split at the colon and the point into the three fields. "Ode" is not stored, yet the
// choice is accepted: the collection and the category have to exist, the item here does not.
TEST_F(Map_dialogs_test, SelectDialogPrefillsAndChecksWhatExists) {
    add("Books", "Poetry", "Sonnet");
    f_select_map dialog(Map_choice_request{"Books: Poetry.Ode", false});
    EXPECT_EQ(dialog.t_collection->text(), "Books");
    EXPECT_EQ(dialog.t_cat->text(), "Poetry");
    EXPECT_EQ(dialog.t_item->text(), "Ode");
    dialog.b_select_Click();
    EXPECT_FALSE(dialog.cancelled());
    EXPECT_EQ(dialog.colcat(), "Books: Poetry.Ode");

    struct Case {
        QString collection, cat, item, result;
    };
    // A collection alone is a valid choice. The refused ones are an unknown collection, an item
    // without a category, and a category that is not stored; each leaves colcat() empty and gives
    // a message.
    const Case cases[] = {
        {"Books", "", "", "Books"},
        {"Nowhere", "", "", ""},
        {"Books", "", "Ode", ""},
        {"Books", "Prose", "", ""},
    };
    for (const Case& c : cases) {
        f_select_map d(Map_choice_request{});
        d.t_collection->setText(c.collection);
        d.t_cat->setText(c.cat);
        d.t_item->setText(c.item);
        // Without this, the message of an earlier refusal would let a later case pass that gave
        // none.
        answers.messages.clear();
        d.b_select_Click();
        EXPECT_EQ(d.colcat(), c.result) << c.collection.toStdString() << "/" << c.item.toStdString();
        EXPECT_EQ(answers.messages.isEmpty(), !c.result.isEmpty());
    }
    // Pressing the button with all fields blank counts as cancelling, not as a wrong entry.
    f_select_map empty(Map_choice_request{});
    empty.b_select_Click();
    EXPECT_TRUE(empty.cancelled());
}

TEST_F(Map_dialogs_test, SelectDialogLookupListsAndEsc) {
    // With this switched off, "Qvx" is expected to be missing from the collections offered below.
    Set_mind_management(false);
    add("Books", "Poetry", "Sonnet");
    db.execute("insert into repos (collection, cat) values ('Books', 'Poetry')");
    f_select_map dialog(Map_choice_request{});
    // Qt reports a child widget as visible only while its window is shown, so the isVisible()
    // checks below depend on this call.
    dialog.show();
    dialog.Fill_list("categories");
    EXPECT_EQ(answers.messages, QStringList({"Select collection first."}));
    dialog.Fill_list("collections");
    ASSERT_TRUE(dialog.List1->isVisible());
    QStringList offered;
    for (int i = 0; i < dialog.List1->count(); ++i) offered << dialog.List1->item(i)->text();
    // This list begins with an empty row, unlike the collection list of the create dialog.
    EXPECT_EQ(offered.first(), "");
    EXPECT_FALSE(offered.contains("Qvx"));
    EXPECT_FALSE(offered.contains("All collections"));
    EXPECT_TRUE(offered.contains("Books"));
    dialog.List1->setCurrentRow(int(offered.indexOf("Books")));
    // The click copies the current row into the field for which Fill_list last filled the list,
    // here t_collection.
    dialog.List1_Click();
    EXPECT_EQ(dialog.t_collection->text(), "Books");
    dialog.t_cat->setText("Poetry");
    dialog.Fill_list("items");
    QStringList items;
    for (int i = 0; i < dialog.List1->count(); ++i) items << dialog.List1->item(i)->text();
    EXPECT_EQ(items.size(), 3) << "an empty row, a title, and a row without title read as empty";
    QTest::keyClick(dialog.List1, Qt::Key_Escape);
    EXPECT_FALSE(dialog.List1->isVisible());
    EXPECT_TRUE(dialog.isVisible()) << "the first Esc only hides the list";
    dialog.reject();
    EXPECT_TRUE(dialog.cancelled());
}

TEST_F(Map_dialogs_test, SelectDialogCollectionOnlyMode) {
    // The second member of the request limits the dialog to collections. No row is stored in this
    // test, so "Books" is accepted as a known name and not for its contents.
    f_select_map dialog(Map_choice_request{"Books", true});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Select collection");
    EXPECT_FALSE(dialog.t_cat->isVisible());
    EXPECT_FALSE(dialog.t_item->isVisible());
    EXPECT_FALSE(dialog.b_look_item->isVisible());
    EXPECT_TRUE(dialog.b_look_collections->isVisible());
    dialog.b_select_Click();
    EXPECT_EQ(dialog.colcat(), "Books");
}

TEST_F(Map_dialogs_test, CreateDialogListsAndEnablesAsTyped) {
    // A category field may hold several names between commas. "b" stands in two rows but is
    // offered once, and the empty part before ",x" adds no row of its own.
    add("Books", "a, b", "t1");
    add("Books", "b, c", "t2");
    add("Books", ",x", "t3");
    f_create_map dialog;
    ASSERT_TRUE(dialog.Form_Load(nullptr));
    dialog.show();
    dialog.Fill_list("collections");
    QStringList offered;
    for (int i = 0; i < dialog.List1->count(); ++i) offered << dialog.List1->item(i)->text();
    EXPECT_NE(offered.first(), "") << "no empty row among collections";
    // Numbering starts at 1. A collection must be offered exactly when its enabled flag is set.
    for (int i = 1; i < kCollection_count; ++i)
        EXPECT_EQ(offered.contains(GLB_collection_name[i]), GLB_collection_enabled[i]);
    dialog.List1->setCurrentRow(int(offered.indexOf("Books")));
    dialog.List1_Click();
    EXPECT_TRUE(dialog.b_select->isEnabled());
    dialog.Fill_list("categories");
    QStringList cats;
    for (int i = 0; i < dialog.List1->count(); ++i) cats << dialog.List1->item(i)->text();
    EXPECT_EQ(cats, QStringList({"", "x", "a", "b", "c"})) << "in the order of the stored categories";
    QTest::keyClick(dialog.List1, Qt::Key_Escape);

    dialog.t_cat->setFocus();
    // The two buttons exclude each other here: a name not yet stored can be created but not
    // opened.
    QTest::keyClicks(dialog.t_cat, "New");
    EXPECT_FALSE(dialog.b_select->isEnabled());
    EXPECT_TRUE(dialog.b_create_map->isEnabled());
    QTest::keyClick(dialog.t_cat, Qt::Key_Return);
    EXPECT_TRUE(dialog_host.calls.isEmpty()) << "Enter on a category that does not exist creates nothing";
    // Creating a map means storing one item titled "-" under the new category, since a category
    // exists only through its items. The map is opened right after.
    dialog.b_create_map_Click();
    Recordset_ptr rs =
        GLB_database->OpenRecordset("select item_title from repos where collection='Books' and cat='New'");
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Field(0).toString(), "-");
    EXPECT_EQ(dialog_host.calls, QStringList({"map Books: New"}));
    // The handler checks again by itself whether the map exists. The single message below also
    // shows that the first creation was silent.
    dialog.b_create_map_Click();
    EXPECT_EQ(answers.messages, QStringList({"Map already exists"}));
    EXPECT_FALSE(dialog.b_create_map->isEnabled());
    QTest::keyClick(dialog.t_cat, Qt::Key_Return);
    EXPECT_EQ(dialog_host.calls.last(), "map Books: New") << "Enter opens the map that exists";
}

TEST_F(Map_dialogs_test, CreateDialogRefusesWhatNoViewWouldShow) {
    f_create_map dialog;
    ASSERT_TRUE(dialog.Form_Load(nullptr));
    // A collection of blanks counts as empty. "Nowhere" is filled in but unknown, so it is refused
    // as well, and neither attempt may store a row.
    dialog.t_collection->setText("  ");
    dialog.b_create_map_Click();
    dialog.t_collection->setText("Nowhere");
    dialog.t_cat->setText("x");
    dialog.b_create_map_Click();
    EXPECT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.messages.first(), "Collection should not be empty");
    Recordset_ptr rs = GLB_database->OpenRecordset("select item_nr from repos");
    EXPECT_TRUE(rs->Eof());
    // The collection changed after a category was typed: Open map follows the collection and keeps the category.
    dialog.t_collection->setText("books");
    EXPECT_TRUE(dialog.b_select->isEnabled());
    dialog.b_select_Click();
    dialog.t_cat->clear();
    dialog.t_collection->setText("Books");
    dialog.b_select_Click();
    EXPECT_EQ(dialog_host.calls, QStringList({"map books: x", "map Books"}));
}

// A category is created only under a name that its map shows as typed: blanks around it are dropped, and a point
// followed by more text, which every key would read as an item of the map, is refused.
TEST_F(Map_dialogs_test, CreateDialogTakesTheNamesARenameTakes) {
    add("Books", "Sagas", "t1");
    f_create_map dialog;
    ASSERT_TRUE(dialog.Form_Load(nullptr));
    struct Case {
        const char* typed;
        const char* message;  // empty: created
        const char* created;
    };
    // "Vol. 2" would be read as category "Vol" with an item after the point, while "Vol." has
    // nothing behind its point and passes. "  Sagas " is trimmed before the lookup and so meets
    // the existing map.
    const Case cases[] = {
        {"  Sagas ", "Map already exists", nullptr},
        {"Vol. 2",
         "\"Books: Vol. 2\" is no valid map name: it needs a category after the colon, without a point followed by "
         "other text.",
         nullptr},
        {"  Epics ", "", "Epics"},
        {"Vol.", "", "Vol."},
    };
    for (const Case& c : cases) {
        answers.messages.clear();
        dialog_host.calls.clear();
        dialog.t_collection->setText("Books");
        dialog.t_cat->setText(c.typed);
        dialog.b_create_map_Click();
        // value(0) gives an empty string when there is no message, so one comparison covers both
        // refused and created names.
        EXPECT_EQ(answers.messages.value(0), c.message) << c.typed;
        if (c.created) {
            EXPECT_EQ(dialog_host.calls, QStringList({QString("map Books: ") + c.created})) << c.typed;
            EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos where cat = ?", {QString(c.created)})
                          ->Field(0)
                          .toInt(),
                      1)
                << c.typed;
        }
    }
    // The three rows are "Sagas", "Epics" and "Vol."; the refused names stored nothing.
    EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos")->Field(0).toInt(), 3);
}

}  // namespace
