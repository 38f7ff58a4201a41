/*
 * Checks the SQL that the table's query builder makes from a table setup, a set of filters and a
 * sort. Some tests compare the statement's text; others run it on a temporary database and look at
 * the order of the rows. The builder gives each statement in a form with bound parameters and a
 * literal form with the values written in: the literal form is used for readable comparisons, the
 * bound one for running and for checking parameters. The key query returns item numbers in table
 * order, and the ordering tests turn these into titles to compare with the tag map's own sort.
 */
#include "table/table_query.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <algorithm>
#include <map>

#include "core/item_names.h"
#include "platform/db_engine.h"
#include "platform/text_fold.h"
#include "support/test_db.h"
#include "tagmap/tag_order.h"

namespace {

// simplified() turns each run of white space into one space, so the expected strings do not depend
// on how the builder lays out its SQL.
QString Sql_of(int idx, const QString& name, const Table_filters& f, const Table_sort& s) {
    return Build_table_query(Make_table_setup(idx, name), f, s, false).sql.literal.simplified();
}

// Sets the direction of the chosen column only. The keys that follow it in the expected strings
// show that the builder carries this direction over to them.
QString Order_of(int idx, int sort_col, const QString& dir) {
    Table_sort s = Default_sort(idx);
    s.sort_col = sort_col;
    s.sort_dir[static_cast<size_t>(sort_col)] = dir;
    const QString sql = Sql_of(idx, "C", {}, s);
    return sql.mid(sql.indexOf("order by"));
}

TEST(Table_query, UnfilteredQueryIsTheBaseFollowedByTheOrdering) {
    // This table sorts by title from the start, so repos_fold is joined for its title_order, which
    // comes first in the ordering.
    EXPECT_EQ(Sql_of(2, "Contacts", {}, Default_sort(2)),
              "Select item_nr,repos.collection,repos.cat,mark,item_id,repos.seq,date_ref, item_title ,item_content "
              "from repos left join cat_seq on repos.collection=cat_seq.collection and repos.cat=cat_seq.cat "
              "left join repos_fold using (item_nr) where repos.collection = 'Contacts' order by "
              "repos_fold.title_order ,repos.collection ,cat_seq.seq ,repos.cat ,repos.seq ,date_expiry");
    // With all collections there is no name to compare, so the condition is 1=1. The title is only
    // a late key here, taken from the column itself, and repos_fold is not joined.
    EXPECT_EQ(Sql_of(45, "All collections", {}, Default_sort(45)),
              "Select item_nr,repos.collection,repos.cat,mark,item_id,repos.seq,date_ref,item_title,item_content, "
              "date_expiry, date_remind from repos left join cat_seq on repos.collection=cat_seq.collection and "
              "repos.cat=cat_seq.cat where 1=1 order by repos.collection ,cat_seq.seq ,repos.cat ,repos.seq "
              ",item_title ,date_expiry");
    // A name with a quote is a bound value; its literal form doubles the quote.
    const Table_query q = Build_table_query(Make_table_setup(19, "Bob's"), {}, Default_sort(19), false);
    EXPECT_TRUE(q.sql.text.contains("repos.collection = ?"));
    EXPECT_EQ(q.sql.params.value(0).toString(), "Bob's");
    EXPECT_TRUE(q.sql.literal.contains("repos.collection = 'Bob''s'"));
}

TEST(Table_query, EveryKeyFollowsTheSortColumnsDirectionAndNumbersSortByValue) {
    // The chosen column moves to the front and the other keys keep their usual order behind it.
    // Item ids go through val(), so that 9 comes before 10.
    EXPECT_EQ(Order_of(7, 4, "ASC"),
              "order by val(item_id) ASC ,repos.collection ASC ,cat_seq.seq ASC ,repos.cat ASC ,repos.seq ASC "
              ",item_title ASC ,date_expiry ASC");
    EXPECT_EQ(Order_of(7, 7, "DESC"),
              "order by repos_fold.title_order DESC ,repos.collection DESC ,cat_seq.seq DESC ,repos.cat DESC "
              ",repos.seq DESC ,date_expiry DESC");
    // Sorting by category brings two keys to the front, the category's place and then its name,
    // and the collection follows. In table 11 titles are compared by value too. An empty direction
    // writes no ASC or DESC, which SQL takes as ascending.
    EXPECT_EQ(Order_of(11, 2, ""),
              "order by cat_seq.seq ,repos.cat ,repos.collection ,repos.seq ,val(item_title) ,date_expiry");
    EXPECT_EQ(Order_of(11, 7, "ASC"),
              "order by val(item_title) ASC ,repos.collection ASC ,cat_seq.seq ASC ,repos.cat ASC ,repos.seq ASC "
              ",date_expiry ASC");
    EXPECT_EQ(Order_of(8, 4, ""),
              "order by val(item_id) ,repos.collection ,cat_seq.seq ,repos.cat ,repos.seq ,item_title ,date_expiry");
    EXPECT_EQ(Order_of(3, 9, "DESC"),
              "order by date_expiry DESC ,repos.collection DESC ,cat_seq.seq DESC ,repos.cat DESC ,repos.seq DESC "
              ",item_title DESC");
    // A title filter that spells the ordering is a bound value, never rewritten.
    Table_filters f;
    f.title = "order by item_title";
    const Table_query q = Build_table_query(Make_table_setup(11, "World chrono"), f, Default_sort(11), false);
    // Parameter 0 is the collection's name, so the title filter is parameter 1, set between
    // wildcards.
    EXPECT_EQ(q.sql.params.value(1).toString(), "*order by item_title*");
    EXPECT_EQ(q.numeric_fallback_key_sql.text.count("val("), 0);
    // The item number as last key gives rows that are equal in all the others a fixed order.
    EXPECT_TRUE(q.key_sql.text.endsWith(",repos.item_nr ASC "));
}

TEST(Table_query, BoxesJoinWithTheChosenConnectiveInsideTheCollectionCondition) {
    Table_filters f;
    f.cat = "Home";
    f.title = "a or b";
    f.use_or = false;
    f.scheduled_mode = true;
    const Table_query q = Build_table_query(Make_table_setup(1, "Agenda"), f, Default_sort(1), false);
    // The "or" typed inside the title box joins its two terms in parentheses of their own,
    // whatever connective joins the boxes. Scheduled mode adds its date condition as if it were
    // one more box.
    EXPECT_EQ(q.where_clause.literal.simplified(),
              "( repos.cat like '*Home*' ) AND ( ( repos.item_title like '*a*' or repos.item_title like '*b*' ) ) AND "
              "date_expiry is not null");
    // The parentheses around all the boxes matter once they are joined with OR: without them a
    // match in a later box would bring in rows of other collections.
    EXPECT_TRUE(
        q.sql.literal.simplified().contains("where repos.collection = 'Agenda' and ( ( repos.cat like '*Home*' ) AND"));
    f.use_or = true;
    EXPECT_TRUE(Build_table_query(Make_table_setup(1, "Agenda"), f, Default_sort(1), false)
                    .where_clause.literal.contains(" OR  date_expiry is not null "));
}

TEST(Table_query, PictureAndDateFilters) {
    const Table_setup s = Make_table_setup(45, "All collections");
    struct Case {
        const char* content;
        bool picture;
    };
    // The picture keyword counts in upper or lower case, but only when it is the whole text: one
    // leading space makes it an ordinary content filter.
    for (const Case c : {Case{"%image%", true}, Case{"%IMAGE%", true}, Case{" %image%", false}}) {
        Table_filters f;
        f.content = c.content;
        const QString w = Build_table_query(s, f, Default_sort(45), false).where_clause.literal;
        EXPECT_EQ(w.contains("item_content like 'LINK=*'"), c.picture) << c.content;
    }
    Table_filters f;
    f.date_ref = "2005/01/08";
    Table_query q = Build_table_query(s, f, Default_sort(45), false);
    ASSERT_EQ(q.where_clause.params.size(), 1);
    EXPECT_EQ(q.where_clause.params[0].toDouble(), Db_date_value(Wall_clock(QDate(2005, 1, 8))));
    EXPECT_TRUE(q.where_clause.text.contains("date_ref >= ?"));
    // February has no 31st, so the filter is dropped altogether and the table shows its rows as if
    // the box were empty.
    f.date_ref = "2005/02/31";
    EXPECT_TRUE(Build_table_query(s, f, Default_sort(45), false).where_clause.empty());
    EXPECT_FALSE(Filter_date("2005/02/28").isNull());
    EXPECT_TRUE(Filter_date("abc").isNull());
    // The last argument, false everywhere else in these tests, adds a limit on the length of the
    // content.
    EXPECT_TRUE(Build_table_query(s, {}, Default_sort(45), true).sql.text.contains("len(item_content)< 1097"));
}

// The titles of a file in the order the table's key query gives them.
QStringList Titles_in_table_order(Database& db, const Table_setup& setup, const Table_filters& filters,
                                  const QString& dir) {
    Table_sort sort = Default_sort(setup.collection_idx);
    sort.sort_col = col_item_title;
    sort.sort_dir[col_item_title] = dir;
    const Table_query q = Build_table_query(setup, filters, sort, false);
    // The key query is used for its item numbers alone, so the titles are read beforehand and
    // looked up by number.
    std::map<qint64, QString> titles;
    db.ReadRows("select item_nr, item_title from repos", {},
                [&](const Row_view& row) { titles[row.Int(0)] = row.Text(1); });
    QStringList order;
    db.ReadRows(q.key_sql.text, q.key_sql.params, [&](const Row_view& row) { order << titles[row.Int(0)]; });
    return order;
}

// The table sorts titles as the tag map sorts its tags: without regard to case, letters with accents beside their
// base letters, under the language settings whose alphabet is the common one; the same with a filter, where the
// items are read, and over all collections.
TEST(Table_query, TitlesSortAsTheTagMapSortsItsCaptions) {
    const QStringList titles = {"zoo",   "\u00d6l",     "apple",    "Zebra",       "\u00c4pfel", "Oben",
                                "ober",  "\u00e9clair", "Eclair",   "E\u0301mile", "emil",       "\u00dcber",
                                "uber",  "\u03a9mega",  "alpha",    "co-op",       "coop",       "a b",
                                "10 th", "9 th",        "\u00c5se", "ase",         "\u0153uvre", "Ostrich"};
    Table_filters every;
    // Each item is in category "k", so this filter keeps all rows and changes only the way the
    // query is carried out.
    every.cat = "k";
    struct Case {
        const char* what;
        int idx;
        const char* collection;
        Table_filters filters;
    };
    const Case cases[] = {
        {"a collection", 2, "C", {}}, {"filtered", 2, "C", every}, {"all collections", 45, "All collections", {}}};
    // The default locale is shared by the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const QLocale before;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        // A new file for each language, filled after the locale is set, so that the titles are
        // stored and sorted under the same setting as the expected list.
        Temp_database file;
        for (const QString& title : titles) file.add_item(Test_item("C", "k", title));
        const auto db = file.open();
        std::vector<Sort_entry> entries;
        // One title is written as E with a combining accent. Composing it here gives the same text
        // as the table returns for it, so the two lists can be compared as strings.
        for (const QString& title : titles)
            entries.push_back({QString(title).normalized(QString::NormalizationForm_C), {}, 0});
        Sort_by_caption(entries);
        QStringList expected;
        for (const Sort_entry& e : entries) expected << e.caption;
        QStringList reversed = expected;
        std::reverse(reversed.begin(), reversed.end());
        for (const Case& c : cases) {
            const Table_setup setup = Make_table_setup(c.idx, c.collection);
            const std::string what = locale.name().toStdString() + ", " + c.what;
            // Joined into one string, so that a failure shows both orders in full.
            EXPECT_EQ(Titles_in_table_order(*db, setup, c.filters, "ASC").join(", "), expected.join(", ")) << what;
            EXPECT_EQ(Titles_in_table_order(*db, setup, c.filters, "DESC").join(", "), reversed.join(", ")) << what;
        }
    }
    QLocale::setDefault(before);
}

// Rows of one title keep the order of their collection, category (as the collection orders its categories),
// sequence and date, the item number last; a file without the titles' places sorts by the column as before.
TEST(Table_query, RowsOfOneTitleKeepTheirOrderAndAFileWithoutTheKeysSortsByTheColumn) {
    Temp_database file;
    // "second" is added first but has the higher place, so neither the order of insertion nor that
    // of the file can pass for the right one.
    file.add_cat_seq("C", "second", 2);
    file.add_cat_seq("C", "first", 1);
    // Four items share one title in different upper and lower case, so that they tie as titles and
    // can still be told apart in the result.
    Test_item dated("C", "first", "\u00d6l");
    dated.date_expiry = QDateTime(QDate(2027, 3, 10), QTime(9, 0));
    Test_item later = dated;
    later.item_title = "\u00d6L";
    later.date_expiry = dated.date_expiry.addDays(1);
    Test_item sequenced("C", "first", "\u00f6l");
    sequenced.seq = "001";
    for (const Test_item& item : {Test_item("C", "second", "OL"), later, Test_item("C", "first", "Zebra"), dated,
                                  sequenced, Test_item("C", "second", "\u00f6L"), Test_item("C", "first", "apple")})
        file.add_item(item);
    const auto db = file.open();
    const QStringList titles = {"apple", "OL", "\u00d6l", "\u00d6L", "\u00f6l", "\u00f6L", "Zebra"};
    Table_setup setup = Make_table_setup(2, "C");
    EXPECT_EQ(Titles_in_table_order(*db, setup, {}, "ASC"), titles);
    Table_filters every;
    // Both category names, "first" and "second", contain an "s", so all rows pass the filter and
    // the order must not change.
    every.cat = "s";
    EXPECT_EQ(Titles_in_table_order(*db, setup, every, "ASC"), titles);
    // Unfiltered, the order is walked from the index, a title's few rows sorted as it goes: the first screen comes
    // before the whole collection is read.
    for (const auto& [idx, index] : {std::pair{2, "repos_fold_order"}, std::pair{45, "repos_fold_all_order"}}) {
        Table_sort sort = Default_sort(idx);
        sort.sort_col = col_item_title;
        const Table_query q = Build_table_query(Make_table_setup(idx, "C"), {}, sort, false);
        QStringList plan;
        // SQLite returns the readable description of each step of the plan in column 3.
        db->ReadRows("explain query plan " + q.key_sql.text, q.key_sql.params,
                     [&plan](const Row_view& row) { plan << row.Text(3); });
        const std::string shown = plan.join('|').toStdString();
        EXPECT_TRUE(plan.join('|').contains(QStringLiteral("USING COVERING INDEX ") + index)) << shown;
        // This text appears when the whole result has to be sorted. A sort of just the last keys
        // within one title is worded differently and is allowed.
        EXPECT_TRUE(plan.filter("USE TEMP B-TREE FOR ORDER BY").isEmpty()) << shown;
    }
    // Ties by the category's place, not its name: "first" (1) before "second" (2); "OL" sorts apart from "Öl".
    setup.letters_order = false;
    EXPECT_EQ(Titles_in_table_order(*db, setup, {}, "ASC"),
              (QStringList{"apple", "OL", "Zebra", "\u00d6l", "\u00d6L", "\u00f6l", "\u00f6L"}));
}

TEST(Table_query, DefaultSortsAndHeaderClicks) {
    struct Case {
        int idx, col;
        const char* dir;
    };
    for (const Case c : {Case{45, 1, ""}, Case{2, 7, ""}, Case{6, 6, "DESC"}, Case{11, 7, "ASC"}, Case{7, 2, ""}}) {
        const Table_sort s = Default_sort(c.idx);
        EXPECT_EQ(s.sort_col, c.col) << c.idx;
        EXPECT_EQ(s.sort_dir[static_cast<size_t>(c.col)], c.dir) << c.idx;
    }
    // The direction starts out empty, and the first click on the column sets ASC rather than going
    // straight to DESC.
    Table_sort s = Default_sort(2);
    ASSERT_TRUE(Header_click(s, 7));
    EXPECT_EQ(s.sort_dir[7], "ASC");
    ASSERT_TRUE(Header_click(s, 7));
    EXPECT_EQ(s.sort_dir[7], "DESC");
    // This table starts in descending order, so the first click on its column turns it to
    // ascending.
    Table_sort journal = Default_sort(6);
    Header_click(journal, 6);
    EXPECT_EQ(journal.sort_dir[6], "ASC");
    // Columns 5 and 0 cannot be sorted by: the click is refused and the sort stays on column 7.
    EXPECT_FALSE(Header_click(s, 5));
    EXPECT_FALSE(Header_click(s, 0));
    EXPECT_EQ(s.sort_col, 7);
}

}  // namespace
