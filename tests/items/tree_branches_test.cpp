/*
 * These tests check the code behind a tree of collections, categories and items: the text keys of
 * its nodes, the queries that fill the branches, the writes made from the tree, and the outline
 * and box layout. Keys and layout are pure calculations and run without a database. The other
 * tests share a fixture that opens a temporary database; they put rows in through db, call the
 * function under test on D(), and compare what it returns or what it left in the repos table.
 * Letter case runs through nearly all of it: names match in any case, while the stored spelling
 * stays as typed.
 */
#include "items/tree_branches.h"

#include <gtest/gtest.h>

#include "core/collections.h"
#include "core/database.h"
#include "platform/app_error.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Gives each test an empty database and a reset collections state. The state is a global, so the
// earlier value is kept in saved_ and put back afterwards; otherwise one test's collections would
// leak into the next.
class Tree_branches : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy has to be taken before the reset, or TearDown would restore the emptied state.
        saved_ = g_collections;
        Reset_collections_state();
        db.open_as_glb();
    }
    void TearDown() override { g_collections = saved_; }
    Collections_state saved_;
    Database& D() { return Open_database(); }
    // Lists the category of every row of one collection in item number order, duplicates and
    // spelling included. It reads the table directly, so a test of a write does not depend on the
    // tree's own reading functions.
    QStringList Cats_stored(const QString& collection) {
        QStringList out;
        D().ReadRows("select cat from repos where collection = ? order by item_nr", {collection},
                     [&out](const Row_view& r) { out << r.Text(0); });
        return out;
    }
    QStringList Titles(const std::vector<Tree_item_node>& nodes) {
        QStringList out;
        for (const auto& n : nodes) out << n.caption;
        return out;
    }

    // Members are destroyed in reverse order, so the database goes before the program environment
    // it was created in.
    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
};

TEST(Tree_keys, KeysAreLowerCaseAndTakenApart) {
    EXPECT_EQ(Tree_collection_key("Contacts"), "collection=contacts");
    EXPECT_EQ(Tree_colcat_key("Contacts", "Friends"), "colcat=contacts: friends");
    // A branch's keys come out as each one alone would, letter case beyond ASCII included.
    const QStringList cats = {"Friends", "ÄRZTE", "İstanbul", "ΟΔΟΣ", "", "Ver. 2: part"};
    // The names are ones where lower-casing is delicate: İ can grow to two code units, Σ has two
    // lower-case forms depending on its place, and the empty name adds nothing between its
    // neighbours. Handling all names in one go must still give the same key per name, in the same
    // order.
    const QStringList keys = Tree_colcat_keys("Contacts", cats);
    ASSERT_EQ(keys.size(), cats.size());
    for (qsizetype i = 0; i < cats.size(); ++i) EXPECT_EQ(keys[i], Tree_colcat_key("Contacts", cats[i])) << i;
    EXPECT_EQ(Tree_item_key(1234), "item=1234");
    struct Case {
        const char* key;
        Tree_node_kind kind;
    };
    const Case cases[] = {{"collection=books", Tree_node_kind::collection},
                          {"COLCAT=books: ver. 2", Tree_node_kind::category},
                          {"item=7", Tree_node_kind::item},
                          {"dummy3", Tree_node_kind::other}};
    for (const Case& c : cases) EXPECT_EQ(Tree_key_kind(c.key), c.kind) << c.key;
    QString collection, cat;
    // The split is at the first colon and space, so a category may contain that pair itself:
    // "books: ver. 2: part" gives "books" and "ver. 2: part".
    Split_tree_colcat_key("colcat=books: ver. 2: part", collection, cat);
    EXPECT_EQ(collection, "books");
    EXPECT_EQ(cat, "ver. 2: part");
    // Blanks around the number are accepted, but the rest must be a number as a whole: "4x" yields
    // no value instead of 4.
    EXPECT_EQ(Tree_key_item_nr("item= 42 "), 42);
    EXPECT_FALSE(Tree_key_item_nr("item=4x"));
}

// Categories without a stored position come first, by name, and those with one follow in its
// order. Spellings that differ in case count as one category.
TEST_F(Tree_branches, CategoriesFollowTheirStoredOrderThoseWithoutFirstOncePerName) {
    db.add_items({{"Books", "Novels", "a"},
                  {"Books", "novels", "b"},
                  {"Books", "Poems", "c"},
                  {"Books", "Essays", "d"},
                  {"Books", "", "e"},
                  {"Books", "Zeta", "f"},
                  {"Media", "Films", "g"}});
    db.add_cat_seq("Books", "Poems", 1);
    db.add_cat_seq("Books", "Novels", 2);
    const QStringList cats = Read_tree_categories(D(), "books");
    // Six Books rows make five categories, because "Novels" and "novels" fold together. Which of
    // the two spellings is returned is left open, hence the toLower on the last one.
    ASSERT_EQ(cats.size(), 5) << cats.join('|').toStdString();
    EXPECT_EQ(cats.mid(0, 3), (QStringList{"", "Essays", "Zeta"}));
    EXPECT_EQ(cats[3], "Poems");
    EXPECT_EQ(cats[4].toLower(), "novels");
    // The result holds one flag per name asked for, in the order asked, so "BOOKS" and "Books"
    // both get their own true.
    EXPECT_EQ(Tree_collections_with_items(D(), {"BOOKS", "Agenda", "media", "Books"}),
              (std::vector<bool>{true, false, true, true}));
    EXPECT_TRUE(Tree_collections_with_items(D(), {}).empty());
}

// Some captions need a lookup of the item they refer to and others do not. Mixing both kinds shows
// that each result returns to its own row.
TEST_F(Tree_branches, CaptionsThatLookTargetsUpKeepTheirPlaceAmongTheOthers) {
    db.add_items({{"Media", "Films", "Alien"}});
    struct Case {
        const char* title;
        const char* content;
        const char* caption;
    };
    // The marks at the end follow from title and content: "~" for plain text, "^" for a LINK=
    // line, ">" for content whose first line refers to an existing item, and "!" for a title whose
    // target is missing. Content with an unknown target, as in "Quoted", counts as plain text.
    // Targets are found in any letter case.
    const Case cases[] = {
        {"> Media: Films", "", "> Media: Films"},
        {"Plain", "text", "Plain~"},
        {"> Media: Gone", "", "> Media: Gone !"},
        {"Refers", "> media: FILMS.alien\r\nmore", "Refers >"},
        {"Link", "LINK=/tmp/x", "Link^"},
        {"Quoted", "> Media: Nothing", "Quoted~"},
        {"> Media: Films.Alien", "", "> Media: Films.Alien"},
        {"Empty", "", "Empty"},
    };
    std::vector<Test_item> rows;
    int seq = 0;
    for (const Case& c : cases) {
        Test_item item("Books", "Refs", c.title, c.content);
        // The sequence is compared as text, so it is padded to "001", "002" and so on, which keeps
        // the rows in the order of the cases.
        item.seq = QString::number(++seq).rightJustified(3, '0');
        rows.push_back(item);
    }
    db.add_items(rows);
    QStringList expected;
    for (const Case& c : cases) expected << c.caption;
    EXPECT_EQ(Titles(Read_tree_items(D(), "books", "refs", 7)), expected);
}

TEST_F(Tree_branches, ItemsBySeqThenTitleWithFillersAndReferenceIcons) {
    Test_item late("Books", "Ver. 2", "Alpha");
    late.seq = "002";
    Test_item early("Books", "Ver. 2", "Omega");
    early.seq = "001";
    db.add_items({late,
                  early,
                  {"Books", "ver. 2", "-"},
                  {"Books", "Ver. 2", "> Media: Films"},
                  {"Books", "Ver. 2", "> Top map"},
                  {"Books", "Other", "x"}});
    const std::vector<Tree_item_node> nodes = Read_tree_items(D(), "books", "ver. 2", 7);
    // Five rows match "ver. 2" in any case and the one in "Other" stays out. "-" sorts before ">",
    // so the filler leads the three rows without a sequence, and "Omega" (001) precedes "Alpha"
    // (002) despite its title.
    ASSERT_EQ(nodes.size(), 5u);
    // No seq sorts first, then by title; the filler is listed.
    EXPECT_EQ(nodes[0].caption, "-");
    EXPECT_EQ(nodes[3].caption, "Omega");
    EXPECT_EQ(nodes[4].caption, "Alpha");
    // The zeros remain if a caption is not found, so a missing node fails the checks below too.
    int media = 0, top = 0;
    for (const auto& n : nodes) {
        if (n.caption.startsWith("> Media")) media = n.image;
        if (n.caption.startsWith("> Top")) top = n.image;
    }
    EXPECT_EQ(media, 8);
    EXPECT_EQ(top, 7);
}

TEST_F(Tree_branches, AnEmptyCategoryHoldsRowsWithoutOne) {
    Test_item none("Books", "", "no cat");
    db.add_items({none, {"Books", "A", "in a"}});
    // Inserted by statement to get a real null. Asking for the empty category must find both the
    // empty text and the null.
    db.execute("insert into repos (collection, cat, item_title) values ('Books', null, 'null cat')");
    QStringList titles = Titles(Read_tree_items(D(), "books", "", 7));
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"no cat", "null cat"}));
}

TEST_F(Tree_branches, FindWrapsAndMatchesWildcardsAsThemselves) {
    std::vector<qint64> nrs = db.add_items({{"Books", "A", "one star*"},      // 1
                                            {"Books", "A", "plain"},          // 2
                                            {"Books", "A", "100% sure"},      // 3
                                            {"Books", "A", "under_score"},    // 4
                                            {"Books", "A", "Star gazing"},    // 5
                                            {"pad", "pad", "star pad"},       // 6: no collection
                                            {"Journal", "A", "star hidden"},  // 7: not shown
                                            {"Books", "B", "[x] star"}});     // 8
    const QStringList shown{"Books", "Media"};
    // Searches from the item after the given number; -1 stands for no match.
    const auto find = [&](const QString& text, qint64 after) {
        return Find_tree_item_nr(D(), text, after, shown).value_or(-1);
    };
    // The four calls walk the matches for "star": rows 1, 5 and 8, then back to 1. Rows 6 and 7
    // contain the word as well but belong to collections not in the shown list.
    EXPECT_EQ(find("STAR", 0), nrs[0]);
    EXPECT_EQ(find("star", nrs[0]), nrs[4]);
    EXPECT_EQ(find("star", nrs[4]), nrs[7]);
    EXPECT_EQ(find("star", nrs[7]), nrs[0]);
    struct Case {
        const char* text;
        qint64 expected;
    };
    // Each character must match itself. Were "%" or "_" a wildcard, the search would stop at the
    // first row instead of the third or fourth, and "?" would find something.
    const Case cases[] = {{"*", nrs[0]}, {"%", nrs[2]}, {"_", nrs[3]}, {"[x]", nrs[7]}, {"?", -1}, {"nowhere", -1}};
    for (const Case& c : cases) EXPECT_EQ(find(c.text, 0), c.expected) << c.text;
}

TEST_F(Tree_branches, DeletingACategoryTakesEveryCaseButNeverTheLastOne) {
    db.add_items({{"Contacts", "Friends", "a"},
                  {"Contacts", "FRIENDS", "b"},
                  {"Contacts", "Work", "c"},
                  {"Books", "friends", "d"}});
    EXPECT_EQ(Delete_tree_category(D(), "Contacts", "friends"), Tree_write::done);
    EXPECT_EQ(Cats_stored("Contacts"), QStringList{"Work"});
    EXPECT_EQ(Cats_stored("Books"), QStringList{"friends"});
    // "Work" is the last category left in Contacts, so the delete is refused and its row stays.
    EXPECT_EQ(Delete_tree_category(D(), "Contacts", "work"), Tree_write::last_category);
    EXPECT_EQ(Cats_stored("Contacts"), QStringList{"Work"});
}

TEST_F(Tree_branches, RenamingACategoryRefusesAnotherCategorysNameInAnyCase) {
    db.add_items({{"Contacts", "Friends", "a"}, {"Contacts", "friends", "b"}, {"Contacts", "Work", "c"}});
    // "WORK" collides with the existing "Work", and a refused rename changes no row. The accepted
    // one below moves both spellings of "friends" to the new name.
    EXPECT_EQ(Rename_tree_category(D(), "Contacts", "friends", "WORK"), Tree_write::duplicate);
    EXPECT_EQ(Cats_stored("Contacts"), (QStringList{"Friends", "friends", "Work"}));
    EXPECT_EQ(Rename_tree_category(D(), "Contacts", "friends", "Pals"), Tree_write::done);
    EXPECT_EQ(Cats_stored("Contacts"), (QStringList{"Pals", "Pals", "Work"}));
    EXPECT_EQ(Rename_tree_category(D(), "Contacts", "gone", "New"), Tree_write::gone);
}

TEST_F(Tree_branches, ItemWritesKeepTextsAsTypedAndRefuseDuplicates) {
    const std::vector<qint64> nrs = db.add_items({{"Books", "A", "one"}, {"Books", "A", "two"}});
    EXPECT_TRUE(Rename_tree_item(D(), nrs[0], "O'Brien *"));
    EXPECT_EQ(Read_tree_item(D(), nrs[0])->title, "O'Brien *");
    // A duplicate title, in any case, throws, whereas an unknown item number just returns false.
    EXPECT_THROW(Rename_tree_item(D(), nrs[0], "TWO"), App_error);
    EXPECT_EQ(Read_tree_item(D(), nrs[0])->title, "O'Brien *");
    EXPECT_FALSE(Rename_tree_item(D(), 999, "x"));

    // The new item takes collection and category from the item given and leaves the other columns
    // read below null. bare stays false when no row comes back, so the check also proves the
    // insert.
    const std::optional<qint64> sibling = Create_tree_sibling_item(D(), nrs[1], "three");
    ASSERT_TRUE(sibling);
    bool bare = false;
    D().ReadRows("select collection, cat, item_title, item_content, seq, date_expiry from repos where item_nr = ?",
                 {*sibling}, [&bare](const Row_view& r) {
                     bare = r.Text(0) == "Books" && r.Text(1) == "A" && r.Text(2) == "three" && r.IsNull(3) &&
                            r.IsNull(4) && r.IsNull(5);
                 });
    EXPECT_TRUE(bare);
    EXPECT_FALSE(Create_tree_sibling_item(D(), 999, "x"));

    EXPECT_EQ(Create_tree_category(D(), "Books", "a"), Tree_write::duplicate);
    EXPECT_EQ(Create_tree_category(D(), "Books", "B"), Tree_write::done);
    EXPECT_EQ(Cats_stored("Books").count("B"), 1);

    using Kind = Tree_content_save::Kind;
    EXPECT_EQ(Save_tree_content(D(), nrs[1], "text", QString()).kind, Kind::written);
    EXPECT_EQ(Read_tree_item(D(), nrs[1])->content, "text");
    // A row that no longer holds what the box was filled with is not written over.
    const Tree_content_save changed = Save_tree_content(D(), nrs[1], "mine", QString("old"));
    EXPECT_EQ(changed.kind, Kind::changed_elsewhere);
    EXPECT_EQ(changed.theirs, "text");
    EXPECT_EQ(Read_tree_item(D(), nrs[1])->content, "text");
    EXPECT_TRUE(Delete_tree_item(D(), nrs[1]));
    EXPECT_EQ(Save_tree_content(D(), nrs[1], "lost").kind, Kind::gone);
    EXPECT_FALSE(Read_tree_item(D(), nrs[1]));
}

TEST(Tree_layout, TheOutlineStopsAt5500AndTheBoxStaysInside) {
    const Tree_layout wide = Tree_layout_of(30000, 9000, 29880, 8595, 0, 0, 180, 180);
    EXPECT_EQ(wide.outline_width, 5500);
    EXPECT_EQ(wide.box_left, 60 + 5500 + 90);
    EXPECT_LE(wide.box_left + wide.box_width, 29880);
    const Tree_layout narrow = Tree_layout_of(6000, 4000, 5700, 3500, 180, 100, 180, 180);
    // Below the cap the outline gets half of what is left: (6000 - 180 - 360) / 2 = 2730.
    EXPECT_EQ(narrow.outline_width, (6000 - 180 - 360) / 2.0);
    EXPECT_LE(narrow.box_left + narrow.box_width, 5700);
    EXPECT_LE(narrow.outline_top + narrow.outline_height, 3500);
}

}  // namespace
