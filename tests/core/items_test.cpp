/*
 * Checks the item functions against a temporary database: look-up by number, placeholder rows,
 * captions in lists, and renaming. The fixture fills the database, opens it as the program's
 * global one and sets British date rules, since captions and journal titles depend on them. Dialog
 * questions go to an answerer that replies with prepared answers and notes what was asked. Locale,
 * edition and shell services are shared by the whole process, so the fixture sets or resets them
 * around each test.
 */
#include "core/items.h"

#include <gtest/gtest.h>

#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/maps.h"
#include "core/utils.h"
#include "core/view_hooks.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Records whether the input box flag was set while the question was shown.
class Flag_watching_answerer : public Scripted_answerer {
public:
    // The flag is read here because this is the moment the question is open; after the rename it
    // is already cleared again. The answer itself still comes from the base class.
    std::optional<QString> input_box(const QString& prompt, const QString& title, const QString& def) override {
        flag_seen = GLB_input_box_open;
        titles << title;
        defaults << def;
        return Scripted_answerer::input_box(prompt, title, def);
    }
    bool flag_seen = false;
    QStringList titles;
    QStringList defaults;
};

class Items : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_edition_state(true);
        Reset_collections_state();
        // The program and the database engine each keep a locale of their own. Both are set alike,
        // so that 12/03/04 means 12 March in either of them.
        Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Db_engine::SetDateLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        dune_ = db_.add_item({"Books", "novels", "Dune", "Spice\r\nmore"});
        db_.add_items({{"Books", "novels", "Emma"}, {"Books", "it's", "O'Brien"}});
        db_.open_as_glb();
    }
    void TearDown() override {
        Reset_regional_locale();
        Db_engine::ResetDateLocale();
        // A test may have registered a local object as the shell services; later tests must not
        // reach it.
        Set_core_shell_services(nullptr);
        Reset_program_state();
    }
    QString Title_of(qint64 nr) {
        Recordset_ptr rs;
        return Query_count("select item_title from repos where item_nr=" + QString::number(nr), rs)
                   ? rs->Field("item_title").toString()
                   : QString("<none>");
    }
    Temp_database db_;
    qint64 dune_ = 0;
    Flag_watching_answerer answers_;
};

TEST_F(Items, TitleAndContentByNumber) {
    EXPECT_EQ(Get_item_title(dune_), "Dune");
    EXPECT_EQ(Get_item_content(dune_), "Spice\r\nmore");
    EXPECT_EQ(Get_item_title(987654), "");
    EXPECT_EQ(Get_item_content(987654), "");
    const qint64 empty = db_.add_item({"Books", "novels", "Blank"});
    EXPECT_EQ(Get_item_content(empty), "");
    // The look-ups must work with a recordset of their own and leave the global one unset.
    EXPECT_EQ(GLB_recordset, nullptr);
}

TEST_F(Items, CollectionItemsQueryQuotesTheCollection) {
    EXPECT_EQ(Collection_items_sql("Books"), "Select * from repos where collection='Books'");
    // The two names differ after "Bob" alone. The apostrophe has to be doubled in the SQL, or the
    // text would end there and the query would break.
    db_.add_items({{"Bob's books", "x", "Mine"}, {"Bob", "x", "Not mine"}});
    Recordset_ptr rs;
    ASSERT_EQ(Query_count(Collection_items_sql("Bob's books"), rs), 1);
    EXPECT_EQ(rs->Field("item_title").toString(), "Mine");
    // Callers may add further conditions, so the query has to end inside its where clause. Dune
    // and Emma are the two novels.
    EXPECT_EQ(Query_count(Collection_items_sql("Books") + " and cat='novels'", rs), 2);
    EXPECT_EQ(Query_count(Collection_items_sql("x' or 'a'='a"), rs), 0) << "a name never widens the query";
}

TEST_F(Items, NewPlaceholderItemTakesTheRowOfItsOwnInsert) {
    // A marker row left behind by an earlier run must not be taken as the new item.
    const qint64 leftover = db_.add_item({"dummy", "dummy", "dummy"});
    Recordset_ptr rs;
    // The recordset must stand on the new row, ready for editing. Both marker rows hold the same
    // texts, so the number is the one thing that tells them apart.
    const qint64 nr = New_placeholder_item(rs);
    EXPECT_NE(nr, leftover);
    ASSERT_TRUE(rs && !rs->Eof());
    EXPECT_EQ(rs->Field("item_nr").toLongLong(), nr);
    EXPECT_EQ(rs->Field("collection").toString(), "dummy");
    // The edit goes through the returned recordset. Had it been found by its marker texts, the
    // leftover row could be overwritten, which the two titles below would show.
    rs->Edit();
    rs->SetField("collection", "Agenda");
    rs->SetField("cat", "Sticky notes");
    rs->SetField("item_title", "Buy milk");
    rs->SetField("mark", "Sticky_Note");
    rs->Update();
    EXPECT_EQ(Title_of(nr), "Buy milk");
    EXPECT_EQ(Title_of(leftover), "dummy");

    // The first row no longer holds the marker texts, and a second call must still make a fresh
    // row instead of using an old one.
    Recordset_ptr rs2;
    const qint64 second = New_placeholder_item(rs2);
    EXPECT_NE(second, nr);
    EXPECT_EQ(rs2->Field("item_nr").toLongLong(), second);
}

TEST_F(Items, ItemNumbersBeyond32BitsKeepTheirValue) {
    // The low 32 bits of this number are those of item 7.
    const qint64 big = (qint64(1) << 32) + 7;
    db_.execute("insert into repos (item_nr, collection, cat, item_title) values (7, 'Books', 'near', 'Near')");
    db_.execute(
        "insert into repos (item_nr, collection, cat, item_title, item_content) "
        "values (?, 'Books', 'far', 'Far', 'away')",
        {big});
    EXPECT_EQ(Get_item_title(big), "Far");
    EXPECT_EQ(Get_item_content(big), "away");
    EXPECT_EQ(Item_nr_from_ref("Books: far.Far"), big);
    EXPECT_EQ(Map_name_of_item(big), "Books: far");
    Recordset_ptr rs;
    // Numbering goes on above the highest number present, here at 4294967304, so new numbers need
    // the wide type as well.
    EXPECT_EQ(New_placeholder_item(rs), big + 1);
}

TEST_F(Items, PlaceholderWithoutADatabaseRaisesInsteadOfWaiting) {
    db_.close_glb();
    Recordset_ptr rs;
    EXPECT_THROW(New_placeholder_item(rs), App_error);
}

TEST_F(Items, CaptionsOfReferencesLinksAndContents) {
    struct Case {
        const char* title;
        const char* content;
        const char* caption;
    };
    // A title that is itself a reference gets " !" when its target is missing and no mark for its
    // content. For other titles the content decides: " >" for a first line that is a reference
    // with an existing target, "^" for a link or web address, "~" for other text, nothing for
    // blanks. A reference to a missing target in the content counts as plain text, hence "Shop~".
    // Names are compared without regard to case.
    const Case cases[] = {
        {"> Books: novels", "", "> Books: novels"},
        {"> Books: poems", "", "> Books: poems !"},
        {"> Books: novels.Dune", "", "> Books: novels.Dune"},
        {"> Books: novels.Dun", "", "> Books: novels.Dun !"},
        {"Shop", "> Books: novels.Dune", "Shop >"},
        {"Shop", "> Books: novels.Dune\r\nsecond line", "Shop >"},
        // A line ended by LF alone (text from other tools) is a first line as well.
        {"Shop", "> Books: novels.Dune\nsecond line", "Shop >"},
        {"Shop", "> Books: poems", "Shop~"},
        {"Shop", "LINK=/home/u/x.doc", "Shop^"},
        {"Shop", "link=/home/u/x.doc", "Shop^"},
        {"Shop", "www.example.org", "Shop^"},
        {"Shop", "HTTPS://example.org", "Shop^"},
        {"Shop", "hello", "Shop~"},
        {"Shop", "  \r\n ", "Shop"},
        {"Shop", "", "Shop"},
        {">>note", "text", ">>note"},
        {"Note", ">>note", "Note >"},
        {"> Books: it's.O'Brien", "", "> Books: it's.O'Brien"},
        {"> BOOKS: IT'S", "", "> BOOKS: IT'S"},
        {"> Books: it's.O'Brie", "", "> Books: it's.O'Brie !"},
        {"> Books", "", "> Books"},
        {"> Bookz", "", "> Bookz !"},
    };
    // A list of captions shares one look-up of the targets: each answer stays the one of its own target.
    Link_target_lookup references(Open_database());
    // In the second pass the shared look-up has met all the targets before, so an answer it kept
    // must equal a fresh one, for found and for missing targets alike.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            EXPECT_EQ(Item_caption(c.title, c.content, QVariant(), 7, false), c.caption)
                << c.title << " / " << c.content;
            EXPECT_EQ(Item_caption(c.title, c.content, QVariant(), 7, false, &references), c.caption)
                << "shared look-up, pass " << pass << ": " << c.title << " / " << c.content;
        }
    }
}

TEST_F(Items, MapEntryFormIgnoresContentAndMarks) {
    // In this form a plain title gets "> " in front, and a title that already has it is not given
    // a second one. The link and the date leave no trace, and the missing map poems is not marked
    // with " !" as it is in an item list.
    EXPECT_EQ(Item_caption("novels", "LINK=x", QDateTime(QDate(2005, 1, 8), QTime(9, 0)), 7, true), "> novels");
    EXPECT_EQ(Item_caption("> Books: poems", "", QVariant(), 7, true), "> Books: poems");
}

TEST_F(Items, ExpiryDateStandsBeforeTheTitle) {
    const QLocale uk(QLocale::English, QLocale::UnitedKingdom);
    const QDate day(2005, 1, 8);
    // A time of midnight stands for a date without a time, so the day alone is shown. The expected
    // text comes from the same locale, so the test does not rest on how that locale writes a short
    // date.
    EXPECT_EQ(Item_caption("Shop", "", QDateTime(day, QTime(0, 0)), 1, false),
              uk.toString(day, QLocale::ShortFormat) + " - Shop");
    const QString timed = Item_caption("Shop", "hello", QDateTime(day, QTime(17, 50)), 1, false);
    EXPECT_TRUE(timed.startsWith(uk.toString(day, QLocale::ShortFormat) + " 17:50")) << timed.toStdString();
    EXPECT_TRUE(timed.endsWith(" - Shop~")) << timed.toStdString();
    // A reference title is shown without the date.
    EXPECT_EQ(Item_caption("> Books: novels", "", QDateTime(day, QTime(0, 0)), 1, false), "> Books: novels");
}

TEST_F(Items, JournalCaptions) {
    const QString sixty = QString(60, 'x');
    // Journal entries show the start of their text after the date. The first line is cut at 50
    // characters, so 60 become 50 and "...".
    EXPECT_EQ(Item_caption("12/03/04", sixty, QVariant(), kJournal_collection, false),
              "12/03/04 - " + QString(50, 'x') + "...");
    EXPECT_EQ(Item_caption("12/03/04", "a\r\nb", QVariant(), kJournal_collection, false), "12/03/04 - a");
    EXPECT_EQ(Item_caption("12/03/04", "a\nb", QVariant(), kJournal_collection, false), "12/03/04 - a");
    // The limit applies to the first line alone: the long second line neither appears nor adds
    // dots.
    EXPECT_EQ(Item_caption("12/03/04", "short\r\n" + sixty, QVariant(), kJournal_collection, false),
              "12/03/04 - short");
    // A title in year-first form is read as a date too and shown in the regional order. The
    // separator stays even when there is no text to follow.
    EXPECT_EQ(Item_caption("2004/03/12", "", QVariant(), kJournal_collection, false), "12/03/04 - ");
    // Not a date: the title alone, without marks.
    EXPECT_EQ(Item_caption("Holiday", "hello", QVariant(), kJournal_collection, false), "Holiday");
    // This has the form of a date, but February has no day 31, so it is treated like any other
    // title.
    EXPECT_EQ(Item_caption("31/02/04", "hello", QVariant(), kJournal_collection, false), "31/02/04");
}

TEST_F(Items, JournalDateUsesTheRegionalSeparator) {
    // Both locales are changed together, as in SetUp, since the title must be read and written
    // with the same separator.
    Set_regional_locale(QLocale(QLocale::German, QLocale::Germany));
    Db_engine::SetDateLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(Item_caption("12.03.04", "a", QVariant(), kJournal_collection, false), "12.03.04 - a");
}

TEST_F(Items, SimilarItemIndicator) {
    // Dune now stands in Books and in Agenda, while Emma and O'Brien stand in Books alone and so
    // never get the plus.
    db_.add_item({"Agenda", "", "Dune", "LINK=www.x.org"});
    // No services are registered yet, and the indicator counts as off.
    EXPECT_EQ(Item_caption("Dune", "LINK=x", QVariant(), 7, false), "Dune^");
    struct Indicator : Core_shell_services {
        bool similar_item_indicator_on() const override { return on; }
        bool on = true;
    } indicator;
    // The reference lets the test switch the answer while the object stays registered, which shows
    // that the setting is asked for again at a later caption.
    bool& on = indicator.on;
    Set_core_shell_services(&indicator);
    EXPECT_EQ(Item_caption("Dune", "LINK=x", QVariant(), 7, false), "Dune^+");
    // The search for similar titles ignores case, and the plus comes after any content mark.
    EXPECT_EQ(Item_caption("dune", "", QVariant(), 7, false), "dune+");
    EXPECT_EQ(Item_caption("Emma", "hello", QVariant(), 7, false), "Emma~");
    EXPECT_EQ(Item_caption("O'Brien", "", QVariant(), 7, false), "O'Brien");
    on = false;
    EXPECT_EQ(Item_caption("Dune", "", QVariant(), 7, false), "Dune");
}

TEST_F(Items, RenameWritesTheTrimmedAnswer) {
    answers_.answer_input("  Dune Messiah ");
    QString new_title = "untouched";
    Rename_item("Dune", dune_, new_title);
    EXPECT_EQ(new_title, "Dune Messiah");
    EXPECT_EQ(Title_of(dune_), "Dune Messiah");
    // The flag must be set while the box is open and cleared once the rename is done.
    EXPECT_TRUE(answers_.flag_seen);
    EXPECT_FALSE(GLB_input_box_open);
    EXPECT_EQ(answers_.prompts, QStringList{"New title?"});
    EXPECT_EQ(answers_.titles, QStringList{"Change item title"});
    EXPECT_EQ(answers_.defaults, QStringList{"Dune"});
    EXPECT_TRUE(answers_.messages.isEmpty());
}

TEST_F(Items, RenameRefusals) {
    struct Case {
        std::optional<QString> answer;
        const char* message;  // "" for none
    };
    // A cancelled or blank answer ends the rename in silence. The answer is trimmed before it is
    // compared, so " Dune " counts as unchanged. A title in reference form has to lead to an
    // existing map or item.
    const Case cases[] = {{std::nullopt, ""},
                          {QString("   "), ""},
                          {QString("Dune"), "The new title is equal to the present one."},
                          {QString(" Dune "), "The new title is equal to the present one."},
                          {QString("> Books: poems"), "Invalid reference."},
                          {QString("> Books: novels.Nothing"), "Invalid reference."}};
    for (const Case& c : cases) {
        answers_.messages.clear();
        answers_.answer_input(c.answer);
        QString new_title = "untouched";
        Rename_item("Dune", dune_, new_title);
        EXPECT_EQ(new_title, "untouched");
        // For an empty list value(0) gives an empty string, which matches the rows that expect no
        // message.
        EXPECT_EQ(answers_.messages.value(0), c.message) << c.answer.value_or("<cancel>").toStdString();
        // The flag has to be cleared on the refusing paths too, not just after a successful
        // rename.
        EXPECT_FALSE(GLB_input_box_open);
    }
    EXPECT_EQ(Title_of(dune_), "Dune");
}

TEST_F(Items, RenameToAnExistingReferenceAndACaseChange) {
    answers_.answer_input("> Books: novels.Emma");
    QString new_title;
    Rename_item("Dune", dune_, new_title);
    EXPECT_EQ(Title_of(dune_), "> Books: novels.Emma");
    // Two comparisons meet here: the target is found without regard to case, but the check for an
    // unchanged title is exact, so a change of case alone is accepted and stored.
    answers_.answer_input("> books: NOVELS.emma");
    Rename_item("> Books: novels.Emma", dune_, new_title);
    EXPECT_EQ(new_title, "> books: NOVELS.emma");
    EXPECT_EQ(Title_of(dune_), "> books: NOVELS.emma");
}

TEST_F(Items, RenameKeepsStateKeyedByTheItemNumber) {
    // The parameter is stored under the item number as text. A rename changes the title and not
    // the number, so the row stays attached and the new reference leads to the same item.
    db_.add_map_param(QString::number(dune_), "#left", "120");
    answers_.answer_input("Arrakis");
    QString new_title;
    Rename_item("Dune", dune_, new_title);
    EXPECT_EQ(Item_nr_from_ref("Books: novels.Arrakis"), dune_);
    Recordset_ptr rs;
    EXPECT_EQ(Query_count("select * from map_params where colcat='" + QString::number(dune_) + "'", rs), 1);
}

TEST_F(Items, RenameWhenAnotherWindowChangedOrDeletedTheItem) {
    // The caller still passes the old title "Dune", but the row now holds another one. The rename
    // must notice this, report it and leave the other window's title in place.
    db_.execute("update repos set item_title='Changed' where item_nr=?", {dune_});
    answers_.answer_input("Arrakis");
    QString new_title;
    Rename_item("Dune", dune_, new_title);
    EXPECT_EQ(answers_.messages, QStringList{"Error 2000 11 03 10 00"});
    EXPECT_EQ(Title_of(dune_), "Changed");

    answers_.messages.clear();
    // Now the row itself is gone. The user is told so, no row is created in its place, and
    // new_title is still empty after both failed attempts.
    db_.execute("delete from repos where item_nr=?", {dune_});
    answers_.answer_input("Arrakis");
    Rename_item("Changed", dune_, new_title);
    EXPECT_EQ(new_title, "");
    ASSERT_EQ(answers_.messages.size(), 1);
    EXPECT_TRUE(answers_.messages[0].contains("no longer exists"));
    EXPECT_EQ(Title_of(dune_), "<none>");
}

}  // namespace
