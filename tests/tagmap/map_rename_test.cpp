/*
 * Runs the commands that rename and delete a map against a database seeded by SetUp, and reads the
 * tables back to see what moved. A rename has to carry along the map's rows, its settings, its
 * category order and the references to it in titles and contents, then close the old window and
 * open the map under its new name. Commands are given by key or by direct call, with the user's
 * answers queued beforehand. The last test runs the same forms of reference through both ways of
 * renaming a category.
 */
#include "tagmap/map_rename.h"

#include <QPlainTextEdit>

#include "core/params.h"
#include "items/f_edit.h"
#include "map_commands_fixture.h"

namespace {

// An item editor's request for an item in a slot.
Edit_request Editor_of(int slot, qint64 item_nr) {
    Edit_request r;
    r.slot = slot;
    r.item_nr = item_nr;
    return r;
}

class Map_rename : public Map_command_test {
protected:
    void SetUp() override {
        Map_command_test::SetUp();
        novels.push_back(add("Books", "Novels", "Dune"));
        novels.push_back(add("Books", "Novels", "Emma"));
        add("Books", "Novels, Classics", "Ulysses");
        add("Books", "Poems", "Odes");
        // Three rows in Links mention a map in different ways: on the first line of a content, as
        // a title with an item, and as a longer name that only begins with Novels and must not be
        // rewritten.
        add("Books", "Links", "to novels", "> Books: Novels\r\nsecond line");
        add("Books", "Links", "> Books: Novels.Dune");
        add("Books", "Links", "> Books: Novelsque");
        db.add_map_param("Books: Novels", "#nr_columns", "2");
        db.add_map_param("Books: Novels", "#start_map", "-1");
        db.add_cat_seq("Books", "Novels", 4);
    }
    // Item numbers of the map's rows in order of insertion: novels[0] is Dune and novels[1] is
    // Emma. They find a row again after its category has changed.
    std::vector<qint64> novels;
};

TEST_F(Map_rename, RefusalsChangeNothing) {
    f_tagmap* map = Open_window("Books: Novels");
    ASSERT_NE(map, nullptr);
    struct Case {
        QString answer;
        QString message;
    };
    // Without a colon, Nowhere has no collection part, which is why the message quotes an empty
    // name. Books has no colon either but is refused as the name of an existing map, so that check
    // comes first. A point followed by text would separate an item from the map name, so Vol. 2 is
    // no category.
    const Case cases[] = {
        {"Nowhere: Novels", "Collection \"Nowhere\" does not exist."},
        {"Nowhere", "Collection \"\" does not exist."},
        {"All collections: Novels", "Collection \"All collections\" does not exist."},
        {"Books: Poems", "Topic \"Books: Poems\" already existing"},
        {"Books", "Topic \"Books\" already existing"},
        {"Books: Vol. 2",
         "\"Books: Vol. 2\" is no valid map name: it needs a category after the colon, without a "
         "point followed by other text."},
        {"Books:",
         "\"Books:\" is no valid map name: it needs a category after the colon, without a point followed "
         "by other text."},
        {"Books: " + QString(256, 'n'), "The title is too long: at most 255 characters are kept."},
    };
    for (const Case& c : cases) {
        answers.answer_input(c.answer);
        Key(map, Qt::Key_F2, Qt::ControlModifier);
        EXPECT_EQ(answers.messages.last(), c.message) << c.answer.toStdString();
        EXPECT_EQ(Count("select * from repos where collection = 'Books' and cat = 'Novels'"), 2)
            << c.answer.toStdString();
    }
    const int shown = answers.messages.size();
    answers.answer_input("Books: Novels");
    Key(map, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(answers.messages.size(), shown) << "the same key does nothing";
    EXPECT_TRUE(views.calls.isEmpty());
    EXPECT_TRUE(Is_open(map));

    f_tagmap* top = Open_window("Top map");
    f_tagmap* books = Open_window("Books");
    answers.messages.clear();
    m_change_topic_name_Click(*top);
    m_change_topic_name_Click(*books);
    m_delete_topic_Click(*top);
    m_delete_topic_Click(*books);
    EXPECT_EQ(answers.messages,
              QStringList({"The top map cannot be renamed.", "Collection maps cannot be renamed.",
                           "Operation not allowed for top map.", "Operation not allowed for collection maps."}));
    // One prompt for each of the eight cases and one for the unchanged name make nine; the top map
    // and the collection map are refused before anything is asked.
    EXPECT_TRUE(answers.prompts.filter("New name of map?").size() == int(std::size(cases)) + 1);
}

TEST_F(Map_rename, RenameMovesTheMapAndEverythingThatNamesIt) {
    f_tagmap* map = Open_window("Books: Novels");
    ASSERT_NE(map, nullptr);
    // The collection is typed in small letters and differs from the old one, so the rename crosses
    // collections and has to adopt the stored spelling Media.
    answers.answer_input("media: Stories");
    Key(map, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(Count("select * from repos where collection = 'Media' and cat = 'Stories'"), 2);
    EXPECT_EQ(Text("select collection from repos where item_nr = " + QString::number(novels[0])), "Media")
        << "the collection as the collection table writes it";
    EXPECT_EQ(Count("select * from repos where cat = 'Novels, Classics'"), 1) << "only the map's own category moves";
    EXPECT_EQ(Get_map_param("Media: Stories", "#nr_columns"), "2");
    EXPECT_EQ(Get_map_param("Media: Stories", "#start_map"), "-1");
    EXPECT_EQ(Count("select * from map_params where colcat = 'Books: Novels'"), 0);
    EXPECT_EQ(Text("select item_content from repos where item_title = 'to novels'"), "> Media: Stories\r\nsecond line");
    EXPECT_EQ(Count("select * from repos where item_title = '> Media: Stories.Dune'"), 1);
    EXPECT_EQ(Count("select * from repos where item_title = '> Books: Novelsque'"), 1);
    EXPECT_EQ(views.calls, QStringList({"map Media: Stories"}));
    EXPECT_FALSE(Is_open(map));
    EXPECT_EQ(Open_count("Media: Stories"), 1);
}

TEST_F(Map_rename, ANameWithQuotesAndWildcardsIsTakenAsTyped) {
    f_tagmap* map = Open_window("Books: Novels");
    ASSERT_NE(map, nullptr);
    answers.answer_input("Books: O'Hara's *?[1]#");
    m_change_topic_name_Click(*map);
    // In SQL a doubled quote inside a literal stands for one quote, and = compares *, ?, [1] and #
    // as plain characters, so the count shows that the name was stored unaltered.
    EXPECT_EQ(Count("select * from repos where cat = 'O''Hara''s *?[1]#'"), 2);
    EXPECT_EQ(Count("select * from repos where item_title = '> Books: O''Hara''s *?[1]#.Dune'"), 1);
    EXPECT_EQ(Open_count("Books: O'Hara's *?[1]#"), 1);
}

TEST_F(Map_rename, ACaseOnlyRenameReopensTheMap) {
    f_tagmap* map = Open_window("Books: Novels");
    ASSERT_NE(map, nullptr);
    // Unlike an identical answer, which does nothing, a change of case alone is a real rename. The
    // check for an existing map must not stop it, although the names match when case is ignored.
    answers.answer_input("books: novels");
    m_change_topic_name_Click(*map);
    EXPECT_EQ(Text("select cat from repos where item_nr = " + QString::number(novels[0])), "novels");
    EXPECT_EQ(Text("select collection from repos where item_nr = " + QString::number(novels[0])), "Books");
    EXPECT_EQ(Get_map_param("Books: novels", "#nr_columns"), "2");
    EXPECT_FALSE(Is_open(map));
    EXPECT_EQ(Open_count("Books: novels"), 1);
}

TEST_F(Map_rename, AFailedRenameMovesNothing) {
    f_tagmap* map = Open_window("Books: Novels");
    ASSERT_NE(map, nullptr);
    // The last write of the rename fails.
    db.execute(
        "create trigger refuse before update on repos when new.item_title = '> Media: Stories.Dune' "
        "begin select raise(abort, 'refused'); end");
    answers.answer_input("Media: Stories");
    Key(map, Qt::Key_F2, Qt::ControlModifier);
    EXPECT_FALSE(answers.messages.isEmpty());
    // In SQLite raise(abort) undoes only the failing statement, so earlier writes would stay
    // unless the rename is rolled back as a whole. The checks look for that: rows, settings and
    // window must all keep the old name.
    EXPECT_EQ(Count("select * from repos where collection = 'Books' and cat = 'Novels'"), 2);
    EXPECT_EQ(Count("select * from repos where collection = 'Media'"), 0);
    EXPECT_EQ(Get_map_param("Books: Novels", "#nr_columns"), "2");
    EXPECT_TRUE(Is_open(map));
    EXPECT_EQ(map->model.map.VL_colcat, "Books: Novels");
}

TEST_F(Map_rename, DeleteAsksThenRemovesTheMapAndClosesItsWindows) {
    f_tagmap* map = Open_window("Books: Poems");
    // A second window on the same map has to close with the first, while the one on Novels must
    // survive the deletion.
    f_tagmap* twin = Open_window("Books: Poems");
    f_tagmap* novels = Open_window("Books: Novels");
    ASSERT_NE(twin, nullptr);
    answers.answer_msg(Mb::no);
    Key(map, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(answers.messages.last(), "Do you really want to delete map \"Books: Poems\"?");
    EXPECT_EQ(answers.captions.last(), "Deleting map");
    EXPECT_EQ(Count("select * from repos where cat = 'Poems'"), 1);

    answers.answer_msg(Mb::yes);
    Key(map, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Count("select * from repos where cat = 'Poems'"), 0);
    // The settings are checked as well, because a row written while the windows close would
    // outlive the map.
    EXPECT_EQ(Count("select * from map_params where colcat = 'Books: Poems'"), 0) << "no geometry kept for it";
    EXPECT_FALSE(Is_open(map));
    EXPECT_FALSE(Is_open(twin)) << "another window of the map closes instead of bringing it back";
    EXPECT_TRUE(Is_open(novels));
    EXPECT_GE(broadcasts, 1);
}

TEST_F(Map_rename, DeleteTakesOnlyTheMapsOwnCategory) {
    f_tagmap* map = Open_window("Books: Novels");
    ASSERT_NE(map, nullptr);
    answers.answer_msg(Mb::yes);
    m_delete_topic_Click(*map);
    EXPECT_EQ(Count("select * from repos where collection = 'Books' and cat = 'Novels'"), 0);
    // The row under Novels, Classics belongs to another map, so the delete must compare the
    // category field as a whole.
    EXPECT_EQ(Count("select * from repos where cat = 'Novels, Classics'"), 1);
    EXPECT_EQ(Count("select * from cat_seq where cat = 'Novels'"), 0);
    EXPECT_EQ(Count("select * from map_params where colcat = 'Books: Novels'"), 0);
    EXPECT_FALSE(Is_open(map));
}

TEST_F(Map_rename, AnEditorWithAnUnsavedEditLosesNothing) {
    f_tagmap* map = Open_window("Books: Novels");
    ASSERT_NE(map, nullptr);
    // Both editors load their item before the rename and hold changed text while the rows change
    // beneath them.
    f_edit moved(Editor_of(1, novels[1]));
    ASSERT_TRUE(moved.Form_Load(nullptr));
    moved.t_testo->setPlainText("edited while the map moved");
    const qint64 referring = Text("select item_nr from repos where item_title = 'to novels'").toLongLong();
    f_edit reference(Editor_of(2, referring));
    ASSERT_TRUE(reference.Form_Load(nullptr));
    // The typed text keeps the old reference, whereas the rename turns the stored line into >
    // Books: Stories, so the two versions conflict.
    reference.t_testo->setPlainText("> Books: Novels\r\nmy own line");

    answers.answer_input("Books: Stories");
    m_change_topic_name_Click(*map);
    ASSERT_EQ(Count("select * from repos where cat = 'Stories'"), 2);

    // The rename changed only the category of this row, so the save must write the new text
    // without putting the old category Novels back.
    EXPECT_TRUE(moved.Save_item(false));
    EXPECT_EQ(Text("select item_content from repos where item_nr = " + QString::number(novels[1])),
              "edited while the map moved");
    EXPECT_EQ(Text("select cat from repos where item_nr = " + QString::number(novels[1])), "Stories");

    // The rename rewrote the reference under the editor: the user is asked, and keeps his text.
    answers.messages.clear();
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(reference.Save_item(false));
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(Text("select item_content from repos where item_nr = " + QString::number(referring)),
              "> Books: Novels\r\nmy own line");
}

// Whichever way a map is renamed, no reference the program would follow to it keeps the old name: written without the
// blank after the colon, in other letter case, with an item, further down a content, or made on a collection map
// (a category named like the reference, with its order and settings).
class Map_rename_references : public Map_rename, public ::testing::WithParamInterface<bool> {};

// The parameter picks the route: true renames from the map's own window, false renames the Novels
// tag on the collection map Books. Both must leave the same rows.
TEST_P(Map_rename_references, EveryFormOfReferenceFollowsARename) {
    struct Form {
        const char* what;
        const char* cat;
        const char* title;
        const char* content;
        const char* want_cat;
        const char* want_title;
        const char* want_content;
    };
    // Each form gives a row as stored and as wanted afterwards. Matches are rewritten in one
    // standard form, so > books: NOVELS.Emma becomes > Books: Stories.Emma, with the stored
    // spelling of the collection and the item kept. The last form names other maps and stays
    // untouched, even where its blank is missing.
    const Form forms[] = {
        {"no blank", "Refs", "a", "> Books:Novels", "Refs", "a", "> Books: Stories"},
        {"other case, item", "Refs", "> books: NOVELS.Emma", "", "Refs", "> Books: Stories.Emma", ""},
        {"further down a content", "Refs", "b", "see\r\n> Books: Novels\r\n> Books: Novels.Dune", "Refs", "b",
         "see\r\n> Books: Stories\r\n> Books: Stories.Dune"},
        {"made on a collection map", "> Books: Novels", "> Books: Novels", "> Books: Novels", "> Books: Stories",
         "> Books: Stories", "> Books: Stories"},
        {"another map", "Refs", "> Books: Novels, Classics", "> Books:Novelsque", "Refs", "> Books: Novels, Classics",
         "> Books:Novelsque"},
    };
    std::vector<qint64> rows;
    // The two lists run in parallel: rows[i] is the item number of forms[i], needed because title
    // and category may both change.
    for (const Form& f : forms) rows.push_back(add("Media", f.cat, f.title, f.content));
    // The order and the setting belong to the category > Books: Novels in Media, so the key of
    // that map is Media: > Books: Novels.
    db.add_cat_seq("Media", "> Books: Novels", 3);
    db.add_map_param("Media: > Books: Novels", "#nr_columns", "3");
    if (GetParam()) {
        f_tagmap* map = Open_window("Books: Novels");
        ASSERT_NE(map, nullptr);
        answers.answer_input("Books: Stories");
        Key(map, Qt::Key_F2, Qt::ControlModifier);
    } else {
        f_tagmap* books = Open_window("Books");
        ASSERT_NE(books, nullptr);
        // Tags count from 1, so 0 can stand for not found.
        int novels_tag = 0;
        for (int i = 1; i <= books->model.VL_nr_items; ++i) {
            if (books->model.tag(i).title == "Novels") novels_tag = i;
        }
        ASSERT_NE(novels_tag, 0);
        books->Select_tag(novels_tag);
        // On the collection map only the category name is asked for, so the answer has no
        // collection part, and F2 is pressed without Ctrl.
        answers.answer_input("Stories");
        Key(books, Qt::Key_F2);
    }
    // Stops here if the rename itself failed, as the comparisons below would then say nothing
    // about references.
    ASSERT_EQ(Count("select * from repos where collection = 'Books' and cat = 'Stories'"), 2);
    for (size_t i = 0; i < std::size(forms); ++i) {
        const QString where = " from repos where item_nr = " + QString::number(rows[i]);
        EXPECT_EQ(Text("select cat" + where), forms[i].want_cat) << forms[i].what;
        EXPECT_EQ(Text("select item_title" + where), forms[i].want_title) << forms[i].what;
        EXPECT_EQ(Text("select item_content" + where), forms[i].want_content) << forms[i].what;
    }
    EXPECT_EQ(Count("select * from cat_seq where collection = 'Media' and cat = '> Books: Stories'"), 1);
    EXPECT_EQ(Get_map_param("Media: > Books: Stories", "#nr_columns"), "3");
}

// GoogleTest appends the returned text to the test name, so it must differ for each parameter and
// contain only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(ByEitherRename, Map_rename_references, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return p.param ? "MapRenamed" : "CategoryRenamedOnCollectionMap";
                         });

}  // namespace
