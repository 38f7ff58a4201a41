/*
 * Checks map keys of the form "Collection: category.item" and the references that point at them
 * with a leading "> ". The first tests take keys apart as plain text; the later ones run on a
 * temporary database that is opened as the program's global one, because the functions under test
 * are not handed a database. Those go from asking whether a map or item exists, through finding
 * the items that refer to a map, to opening and creating maps. A created map is held by a filler
 * row titled "-", and the last tests settle when that row may go.
 */
#include "core/maps.h"

#include <gtest/gtest.h>

#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "core/view_hooks.h"
#include "platform/db_dialect.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Registers itself as the shell services while it lives, so a map opened by the code under test
// lands in a list. It also counts the items_changed signals, which shows whether a write was
// announced. The registration is a single global pointer that the destructor clears, so with two
// spies alive at once the first to go would also unhook the other.
struct Hook_spy : Core_shell_services {
    QStringList opened;
    int refreshes = 0;
    Hook_spy() {
        Set_core_shell_services(this);
        // The lambda captures this and no context object is given, so Qt does not end the
        // connection when the spy dies. The handle is kept for the destructor, or a later signal
        // would count into a destroyed object.
        connection = QObject::connect(&View_events::instance(), &View_events::items_changed,
                                      [this](const QString&) { ++refreshes; });
    }
    ~Hook_spy() override {
        Set_core_shell_services(nullptr);
        QObject::disconnect(connection);
    }
    // Says yes to every key, so when a test expects false from an opening function, that answer
    // was given before the shell was asked.
    bool open_map_view(const QString& key, bool alt) override {
        // The suffix makes the flag visible in the list: an expected entry without it also proves
        // that alt was false.
        opened << key + (alt ? " (alt)" : "");
        return true;
    }
    QMetaObject::Connection connection;
};

// Edition and collections are state shared by the whole process, so both are reset before each
// test. The collections matter even without a database: "books" alone is a collection's key,
// "Nothing" alone is not.
class Map_keys : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_edition_state(true);
        Reset_collections_state();
    }
};

// The category starts after the colon, is trimmed, and ends at the first dot after the colon,
// unless that dot is the last character or is followed by another dot. So "rev1.2" gives "rev1",
// while "etc." and "Notes..." stay whole. "a..b.c" stays whole too: its first dot is doubled and
// the later single one is not considered. A dot before the colon, as in "x.y: z", plays no part.
TEST_F(Map_keys, CategoryPart) {
    const std::pair<const char*, const char*> cases[] = {{"Books: novels", "novels"},
                                                         {"Books: novels.Dune", "novels"},
                                                         {"Books: Notes...", "Notes..."},
                                                         {"Books: etc.", "etc."},
                                                         {"Books:", ""},
                                                         {"Books", ""},
                                                         {"Books:  old. x", "old"},
                                                         {"Books:novels", "novels"},
                                                         {"Books :  novels ", "novels"},
                                                         {"Books: rev1.2", "rev1"},
                                                         {"Books: a..b.c", "a..b.c"},
                                                         {"x.y: z", "z"},
                                                         {"Top map", ""}};
    for (const auto& [key, cat] : cases) EXPECT_EQ(Cat_of_map(key), cat) << key;
}

// The map ends at the first single dot or at " > ", whichever comes first: in "> Books: a.b > c"
// the dot wins and the rest, "b > c", is the item. A leading "> " is dropped. The item keeps its
// blanks, and a dot before the colon does split here, unlike in Cat_of_map.
TEST_F(Map_keys, SplitMapReference) {
    struct Case {
        const char* text;
        const char* map;
        const char* item;
    };
    const Case cases[] = {{"Books: novels.Dune", "Books: novels", "Dune"},
                          {"Books: novels", "Books: novels", ""},
                          {"Books: Notes...x", "Books: Notes...x", ""},
                          {"Books: novels > x", "Books: novels", "> x"},
                          {"Books: novels. Dune ", "Books: novels", " Dune "},
                          {"> Books: a.b > c", "> Books: a", "b > c"},
                          {"Books: etc.", "Books: etc.", ""},
                          {"My.Books: x", "My", "Books: x"}};
    for (const Case& c : cases) {
        // No case expects this value, so a reference without an item passes only if the function
        // empties the parameter itself.
        QString item = "stale";
        EXPECT_EQ(Split_map_reference(c.text, item), c.map) << c.text;
        EXPECT_EQ(item, c.item) << c.text;
    }
}

// Ref_item_title trims what Split_map_reference leaves as it is, and needs a colon before it looks
// for an item. It cuts at the first dot even when more dots follow, hence "..". Collection_of_map
// returns whatever stands before a colon, known or not; without a colon the text must be a known
// collection, and it comes back in the letter case it was given.
TEST_F(Map_keys, ItemPartAndCollectionPart) {
    EXPECT_EQ(Ref_item_title("Books: novels. Dune "), "Dune");
    EXPECT_EQ(Ref_item_title("Books.Dune"), "");
    EXPECT_EQ(Ref_item_title("Books: Notes..."), "..");
    EXPECT_EQ(Ref_item_title("Books: novels"), "");

    EXPECT_EQ(Collection_of_map("Books: novels"), "Books");
    EXPECT_EQ(Collection_of_map("Nothing: novels"), "Nothing");
    EXPECT_EQ(Collection_of_map("books"), "books");
    EXPECT_EQ(Collection_of_map("Nothing"), "");
    EXPECT_EQ(Collection_of_map(kTop_map_key), "");

    // Anything after the colon, even one blank, makes the key that of a category: "Books:" is the
    // collection, "Books: " is the map of its items without a category.
    EXPECT_TRUE(Is_collection_map("Books:"));
    EXPECT_TRUE(Is_collection_map("Books :"));
    EXPECT_FALSE(Is_collection_map("Books: "));
    EXPECT_TRUE(Is_collection_map("BOOKS"));
    EXPECT_FALSE(Is_collection_map("Books: novels"));
    EXPECT_FALSE(Is_collection_map(kTop_map_key));
    EXPECT_EQ(Separator_title("novels"), " _____ novels _____");
}

// Adds a database whose categories are chosen to trip careless matching: "C1" fits "C#" when "#"
// is read as a digit, "it's" and "O'Brien" break a statement that does not quote them, and
// "Notes..." ends in the dots that separate an item elsewhere.
class Maps_db : public Map_keys {
protected:
    void SetUp() override {
        Map_keys::SetUp();
        db_.add_items({{"Books", "novels", "Dune"},
                       {"Books", "novels", "Emma"},
                       {"Books", "C#", "Primer"},
                       {"Books", "C1", "Other"},
                       {"Books", "100%x", "Sale"},
                       {"Books", "Notes...", "Jotting"},
                       {"Books", "it's", "O'Brien"},
                       {"Contacts", "Friends", "Anna"}});
        db_.open_as_glb();
    }
    // The condition goes into the statement as it is, so a quote inside a value must be doubled by
    // the caller. The rows that Query_count hands back are dropped; CreateMap calls it directly
    // because it needs their fields.
    qint64 Rows(const QString& where) {
        Recordset_ptr rs;
        return Query_count("select item_nr from repos where " + where, rs);
    }
    Temp_database db_;
    Scripted_answerer answers_;
    Hook_spy hooks_;
};

// With true the whole category must match, letter case and the blank after the colon aside; with
// false a part of it is enough, so "nov" finds "novels". An item in the key is not looked at. The
// collection must match in both modes.
TEST_F(Maps_db, MapExists) {
    EXPECT_TRUE(Map_exists("Books: novels", true));
    EXPECT_TRUE(Map_exists("books:NOVELS", true));
    EXPECT_FALSE(Map_exists("Books: nov", true));
    EXPECT_TRUE(Map_exists("Books: nov", false));
    EXPECT_TRUE(Map_exists("Books: novels.Dune", true));
    EXPECT_FALSE(Map_exists("Books:", true));  // no item of Books has an empty category
    EXPECT_TRUE(Map_exists("Books", true));
    EXPECT_FALSE(Map_exists(kTop_map_key, true));
    EXPECT_FALSE(Map_exists("Nothing: novels", false));
    EXPECT_TRUE(Map_exists("Books: it's", true));
}

TEST_F(Maps_db, LikePatternCharactersInACategoryMatchThemselves) {
    // "C1" stays behind as bait: "#" read as a digit, "?" as any character or "[C]" as a set of
    // characters would each find it.
    db_.execute("delete from repos where cat in ('C#', '100%x')");
    EXPECT_FALSE(Map_exists("Books: C#", false));     // "#" would match the digit of "C1"
    EXPECT_FALSE(Map_exists("Books: 100%*", false));  // "*" would match anything
    EXPECT_FALSE(Map_exists("Books: ?1", false));
    EXPECT_FALSE(Map_exists("Books: [C]", false));
    // Now the same texts exist literally and must be found. "[C]" stands in the middle of "a[C]b",
    // which also shows that the loose search matches anywhere in the category.
    db_.add_items({{"Books", "C#", "Primer"}, {"Books", "100%*", "Deal"}, {"Books", "a[C]b", "Odd"}});
    EXPECT_TRUE(Map_exists("Books: C#", false));
    EXPECT_TRUE(Map_exists("Books: 100%*", false));
    EXPECT_TRUE(Map_exists("Books: [C]", false));
}

// Text that does not start with "> " is no reference and counts as existing, so plain titles and
// ">>note" pass. For a real reference the item must match the whole title, letter case aside:
// "dune" is found, "Du" and "Dune and more" are not.
TEST_F(Maps_db, LinkTargetExists) {
    const std::pair<const char*, bool> cases[] = {
        {"Plain title", true},          {">>note", true},
        {"> Books: novels", true},      {"> Books: poems", false},
        {"> Books: novels.Dune", true}, {"> Books: novels.dune", true},
        {"> Books: novels.Du", false},  {"> Books: novels.Dune and more", false},
        {"> Books: Notes...", false},   {"> Contacts", true},
        {"> Nothing", false},           {"> Books: it's.O'Brien", true}};
    for (const auto& [text, exists] : cases) EXPECT_EQ(Link_target_exists(text), exists) << text;
}

// An item number of 0 and an empty map name both mean "not found", so neither may be taken for a
// real answer.
TEST_F(Maps_db, ItemLookups) {
    EXPECT_TRUE(Item_exists("Books: novels", "emma"));
    EXPECT_FALSE(Item_exists("Books: novels", "Primer"));
    EXPECT_TRUE(Item_exists("Books: it's", "O'Brien"));
    const qint64 dune = Item_nr_from_ref("Books: novels. Dune");
    EXPECT_GT(dune, 0);
    EXPECT_EQ(Item_nr_from_ref("Books: novels.Nothing"), 0);
    EXPECT_EQ(Item_nr_from_ref("Books.Dune"), 0);
    EXPECT_EQ(Map_name_of_item(dune), "Books: novels");
    EXPECT_EQ(Map_name_of_item(999999), "");
    // An item without a category belongs to "Books: ", with the blank, which Is_collection_map
    // tells apart from the collection "Books:".
    const qint64 loose = db_.add_item({"Books", "", "Loose"});
    EXPECT_EQ(Map_name_of_item(loose), "Books: ");
}

// The key counts as a beginning, so "Books: nov" finds references to "novels" and to "novelsque",
// with or without the blank after the colon and on any line of the content. "Unrelated" names the
// map without "> " and is left out, which makes three.
TEST_F(Maps_db, ReferringItems) {
    db_.add_items({{"Agenda", "week", "Read", "Soon\r\n> Books: novels.Dune"},
                   {"Agenda", "week", "Tight", "> Books:novels"},
                   {"Agenda", "week", "Longer", "> Books: novelsque"},
                   {"Agenda", "week", "Other", "> Books: poems"},
                   {"Agenda", "week", "Unrelated", "Books: novels"}});
    // Each item ends with its own line break, the last one too, so a plain split would give an
    // empty fourth entry.
    const QStringList lines = Referring_items("Books: nov").split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), 3) << lines.join("|").toStdString();
    EXPECT_TRUE(lines.contains("Agenda: week.Read"));
    EXPECT_TRUE(lines.contains("Agenda: week.Tight"));
    EXPECT_TRUE(lines.contains("Agenda: week.Longer"));
    EXPECT_TRUE(Referring_items("Books: poems").endsWith("\r\n"));
    EXPECT_EQ(Referring_items("Books: drama"), "");
}

// The referring items by reading every content, without the index the program uses.
QString Referring_by_reading_all(Database& db, const QString& key) {
    // The parts are escaped because they go into a pattern; only the asterisks added below may act
    // as wildcards. "Books: nov" becomes "*> Books: nov*", the same match by beginning that
    // Referring_items makes.
    const QString collection = Like_escape(Collection_of_map(key)), cat = Like_escape(Cat_of_map(key));
    QString lines;
    // The answers are compared as whole strings, so the order of the items has to agree as well.
    auto rs = db.OpenRecordset("select collection, cat, item_title, item_content from repos order by item_nr");
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString content = rs->Field("item_content").toString();
        // One condition covers both spellings, so an item that uses both is still listed once.
        if (Db_like("*> " + collection + ": " + cat + "*", content) ||
            Db_like("*> " + collection + ":" + cat + "*", content)) {
            lines += rs->Field("collection").toString() + ": " + rs->Field("cat").toString() + "." +
                     rs->Field("item_title").toString() + "\r\n";
        }
    }
    return lines;
}

// Edits made by this window's connection and by another one (a table view reads and writes through its own, and a
// second instance through another process) all show in the next answer.
TEST_F(Maps_db, ReferringItemsAreTheTrueOnesAfterEditsThroughAnyConnection) {
    // A second connection to the same file. Referring_items works on the global database and
    // learns of these edits only through what is in the file.
    const auto other = db_.open();
    Database& mine = *GLB_database;
    // 600 times five characters puts the reference that follows 3000 characters into the content,
    // so a search limited to its start would miss it.
    const QString long_text = QString("word ").repeated(600);
    // A statement and the connection that runs it. The edits build on each other and must keep
    // their order: "A" is inserted before its reference is changed, and "Emma" gets a reference
    // before she is deleted.
    struct Edit {
        Database* through;
        const char* sql;
        QVariantList params;
    };
    const Edit edits[] = {
        {other.get(),
         "insert into repos (collection, cat, item_title, item_content) values ('Agenda','w','A',?)",
         {"Soon\r\n> Books: novels.Dune"}},
        {&mine, "update repos set item_content=? where item_title='Emma'", {"see > Books:novels"}},
        {other.get(), "update repos set item_content=? where item_title='A'", {"> Books: poems"}},
        {other.get(), "update repos set item_content=? where item_title='Anna'", {"> quoted mail"}},
        {other.get(), "update repos set item_content=? where item_title='Anna'", {"> Books: novelsque"}},
        {&mine, "update repos set cat='friends old', item_title='Ann' where item_title='Anna'", {}},
        {&mine, "update repos set item_content=? where item_title='Primer'", {long_text + "\r\n> BOOKS: C#"}},
        {other.get(), "delete from repos where item_title='Emma'", {}},
        {&mine,
         "insert into repos (collection, cat, item_title, item_content) values ('Books','x','B',?)",
         {"> Books: novels"}},
        {other.get(), "delete from repos", {}},
    };
    // A full name, a beginning, a category with a pattern character, a map that only one edit
    // refers to, and a name in other letter case.
    const QStringList keys = {"Books: novels", "Books: nov", "Books: C#", "Books: poems", "books: NOVELS"};
    for (size_t i = 0; i < std::size(edits); ++i) {
        edits[i].through->Execute(QString::fromUtf8(edits[i].sql), edits[i].params);
        // Looked up among the references written down and searched among the items written since, then again with
        // every reference written down (by either connection).
        for (int written_down = 0; written_down < 2; ++written_down) {
            // Even edits are written down by the other connection, odd ones by this one. The limit
            // of 1000 is far above the number of items, so one call leaves nothing waiting.
            if (written_down) Write_down_map_references(i % 2 ? mine : *other, 1000);
            for (const QString& key : keys) {
                EXPECT_EQ(Referring_items(key), Referring_by_reading_all(mine, key))
                    << "edit " << i << ", " << key.toStdString() << (written_down ? ", written down" : "");
            }
        }
    }
    EXPECT_FALSE(Map_references_stale(mine));
    // A change rolled back is no change.
    mine.BeginTrans();
    // The table is empty by now, so this row alone can answer. It is looked up inside the
    // transaction without being written down first, and must be gone again after the rollback.
    mine.Execute(
        "insert into repos (collection, cat, item_title, item_content) values ('Books','x','C','> Books: nov')");
    EXPECT_EQ(Referring_items("Books: nov"), "Books: x.C\r\n");
    mine.Rollback();
    EXPECT_EQ(Referring_items("Books: nov"), "");
}

// A file opened without the references (another instance held it when the program started) is searched.
TEST_F(Maps_db, ReferringItemsWithoutTheReferencesReadEveryContent) {
    // The triggers go first: one that still wrote to a dropped table would make the inserts below
    // fail.
    for (const char* sql : {"drop trigger repos_ref_insert", "drop trigger repos_ref_update",
                            "drop trigger repos_ref_delete", "drop table repos_ref", "drop table repos_ref_stale"})
        GLB_database->Execute(sql);
    db_.add_items({{"Agenda", "week", "Read", "> Books: novels"}, {"Agenda", "week", "Quote", "> not a map"}});
    EXPECT_EQ(Referring_items("Books: novels"), "Agenda: week.Read\r\n");
}

// Every "> " of a content, to the end of its line, folded as like compares; a map's look-up reads the index alone.
TEST_F(Maps_db, ReferencesAreWrittenDownPerLineAndLookedUpInTheIndex) {
    // Four lines give four targets. "> " counts in the middle of a line and as the end of ">> ", a
    // sign with nothing behind it gives an empty target, and the 700 letters are cut to
    // kReference_target_chars. Folding covers letters outside ASCII, as "Ä" shows.
    EXPECT_EQ(Map_reference_targets("a > Books: Novels\r\n>> Ärger: x\r\nno > \r\n> " + QString(700, 'z')),
              (QStringList{"books: novels", "ärger: x", "", QString(kReference_target_chars, 'z')}));
    db_.add_items({{"Agenda", "week", "Read", "x\r\n> BOOKS: Novels.Dune"}, {"Agenda", "week", "Other", "> Books"}});
    EXPECT_TRUE(Map_references_stale(*GLB_database));
    // The limit counts items per call and the result is how many were done: one of the two new
    // items here, the remaining one below although 100 are allowed.
    EXPECT_EQ(Write_down_map_references(*GLB_database, 1), 1);
    EXPECT_EQ(Write_down_map_references(*GLB_database, 100), 1);
    EXPECT_FALSE(Map_references_stale(*GLB_database));
    EXPECT_EQ(Referring_items("Books: novels"), "Agenda: week.Read\r\n");
    QStringList plan;
    const Referring_query q = Referring_items_query("Books: novels");
    // Column 3 of SQLite's query plan holds the step in words, and "SCAN" there means that a table
    // or index is read from end to end. The check below looks for "repos" anywhere in the step, so
    // a full read of repos_ref would fail as well.
    GLB_database->ReadRows("explain query plan " + q.sql, q.params,
                           [&plan](const Row_view& row) { plan << row.Text(3); });
    for (const QString& step : plan) {
        // The items are read by their numbers only; no content is searched but the stale ones'.
        if (step.contains("repos") && step.startsWith("SCAN")) {
            EXPECT_TRUE(step.contains("repos_ref_stale")) << step.toStdString();
        }
    }
}

// All three references would answer if "#" stood for a digit. Both spellings of "C1" are there
// because each is matched separately.
TEST_F(Maps_db, ReferringItemsTakeWildcardsLiterally) {
    db_.add_items({{"Agenda", "week", "Cs", "> Books: C#"},
                   {"Agenda", "week", "C1", "> Books: C1"},
                   {"Agenda", "week", "Tight C1", "> Books:C1"}});
    EXPECT_EQ(Referring_items("Books: C#"), "Agenda: week.Cs\r\n");
}

// The leading "> " is required and is removed before the key reaches the shell, while the item
// stays in it. A missing map is refused without creating anything, unlike in Follow_map_reference.
TEST_F(Maps_db, OpenMapReferenceOpensOnlyExistingMaps) {
    EXPECT_TRUE(Open_map_reference("> Books: novels.Dune"));
    EXPECT_FALSE(Open_map_reference("> Books: poems"));
    EXPECT_FALSE(Open_map_reference("Books: novels"));
    EXPECT_EQ(hooks_.opened, QStringList{"Books: novels.Dune"});
    EXPECT_EQ(Rows("cat='poems'"), 0);
}

// The missing category gets one filler row, which makes the map exist; following the reference
// again finds it and adds no second row.
TEST_F(Maps_db, FollowingAReferenceToAMissingCategoryCreatesIt) {
    EXPECT_TRUE(Follow_map_reference("> Books: poems"));
    EXPECT_EQ(hooks_.opened, QStringList{"Books: poems"});
    EXPECT_EQ(Rows("collection='Books' and cat='poems' and item_title='-'"), 1);
    EXPECT_TRUE(Follow_map_reference("> Books: poems"));
    EXPECT_EQ(Rows("cat='poems'"), 1);
    EXPECT_TRUE(answers_.messages.isEmpty());
}

// Each reference lacks something that cannot be supplied: a known collection, a category, or both.
// Each is told once, so four references make four messages, and nothing is opened or stored.
TEST_F(Maps_db, FollowingAReferenceToSomethingThatCannotBeMadeIsRefused) {
    for (const char* ref : {"> Nothing: poems", "> Nothing", "> Books: ", "> Top map"}) {
        EXPECT_FALSE(Follow_map_reference(ref)) << ref;
    }
    EXPECT_EQ(answers_.messages.size(), 4);
    EXPECT_EQ(answers_.messages.value(0), "Invalid reference.");
    EXPECT_TRUE(hooks_.opened.isEmpty());
    EXPECT_EQ(Rows("item_title='-'"), 0);
}

// A map is made only when the key has a collection and a category and no such map exists yet. The
// filler's content is Null, not an empty text. Creating sends no items_changed, so a caller cannot
// count on a refresh.
TEST_F(Maps_db, CreateMap) {
    EXPECT_FALSE(Create_map("Books: novels"));
    EXPECT_EQ(answers_.messages, QStringList{"Map already exists"});
    EXPECT_TRUE(Create_map("Books: it's *new*"));
    Recordset_ptr rs;
    ASSERT_EQ(Query_count("select * from repos where cat='it''s *new*'", rs), 1);
    EXPECT_EQ(rs->Field("collection").toString(), "Books");
    EXPECT_EQ(rs->Field("item_title").toString(), "-");
    EXPECT_TRUE(rs->Field("item_content").isNull());
    EXPECT_FALSE(Create_map("Books"));
    EXPECT_FALSE(Create_map(": lost"));
    EXPECT_EQ(Rows("item_title='-'"), 1);
    EXPECT_EQ(hooks_.refreshes, 0);
}

// The filler may go only once the map holds something other than its own separator, whose title is
// compared without letter case. Alone, or beside "POEMS", it stays and nothing is announced; after
// "Odyssey" it goes with one refresh, leaving separator and item, two rows.
TEST_F(Maps_db, FillerStaysBesideTheOwnSeparatorAndGoesWithARealItem) {
    ASSERT_TRUE(Create_map("Books: poems"));
    Remove_map_placeholder("Books: poems");  // only the filler
    db_.add_item({"Books", "poems", Separator_title("POEMS")});
    Remove_map_placeholder("Books: poems");
    EXPECT_EQ(Rows("cat='poems' and item_title='-'"), 1);
    EXPECT_EQ(hooks_.refreshes, 0);
    db_.add_item({"Books", "poems", "Odyssey"});
    Remove_map_placeholder("Books: poems");
    EXPECT_EQ(Rows("cat='poems' and item_title='-'"), 0);
    EXPECT_EQ(Rows("cat='poems'"), 2);
    EXPECT_EQ(hooks_.refreshes, 1);
}

// A separator with a title other than the category's counts as a real item.
TEST_F(Maps_db, FillerNextToAnotherSeparatorGoes) {
    ASSERT_TRUE(Create_map("Books: poems"));
    db_.add_item({"Books", "poems", Separator_title("epics")});
    Remove_map_placeholder("Books: poems");
    EXPECT_EQ(Rows("cat='poems' and item_title='-'"), 0);
}

// "a*" read as a pattern would also take the filler of "ab", which has a real item too and so
// would be free to go. "Contacts: a*" shows that the collection is part of the condition.
TEST_F(Maps_db, RemovingAFillerTouchesNoOtherMap) {
    ASSERT_TRUE(Create_map("Books: a*"));
    ASSERT_TRUE(Create_map("Books: ab"));
    ASSERT_TRUE(Create_map("Contacts: a*"));
    db_.add_items({{"Books", "a*", "Real"}, {"Books", "ab", "Real"}});
    Remove_map_placeholder("Books: a*");
    EXPECT_EQ(Rows("collection='Books' and cat='a*' and item_title='-'"), 0);
    EXPECT_EQ(Rows("collection='Books' and cat='ab' and item_title='-'"), 1);
    EXPECT_EQ(Rows("collection='Contacts' and item_title='-'"), 1);
}

}  // namespace
