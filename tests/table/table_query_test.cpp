#include "table/table_query.h"

#include <gtest/gtest.h>

#include "platform/db_engine.h"

namespace {

QString Sql_of(int idx, const QString& name, const Table_filters& f, const Table_sort& s) {
    return Build_table_query(Make_table_setup(idx, name), f, s, false).sql.literal.simplified();
}

QString Order_of(int idx, int sort_col, const QString& dir) {
    Table_sort s = Default_sort(idx);
    s.sort_col = sort_col;
    s.sort_dir[static_cast<size_t>(sort_col)] = dir;
    const QString sql = Sql_of(idx, "C", {}, s);
    return sql.mid(sql.indexOf("order by"));
}

TEST(Table_query, UnfilteredQueryIsTheBaseFollowedByTheOrdering) {
    EXPECT_EQ(Sql_of(2, "Contacts", {}, Default_sort(2)),
              "Select item_nr,repos.collection,repos.cat,mark,item_id,repos.seq,date_ref, item_title ,item_content "
              "from repos left join cat_seq on repos.collection=cat_seq.collection and repos.cat=cat_seq.cat where "
              "repos.collection = 'Contacts' order by item_title ,repos.collection ,cat_seq.seq ,repos.cat "
              ",repos.seq ,date_expiry");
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
    EXPECT_EQ(Order_of(7, 4, "ASC"),
              "order by val(item_id) ASC ,repos.collection ASC ,cat_seq.seq ASC ,repos.cat ASC ,repos.seq ASC "
              ",item_title ASC ,date_expiry ASC");
    EXPECT_EQ(Order_of(7, 7, "DESC"),
              "order by item_title DESC ,repos.collection DESC ,cat_seq.seq DESC ,repos.cat DESC ,repos.seq DESC "
              ",date_expiry DESC");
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
    EXPECT_EQ(q.sql.params.value(1).toString(), "*order by item_title*");
    EXPECT_EQ(q.numeric_fallback_key_sql.text.count("val("), 0);
    EXPECT_TRUE(q.key_sql.text.endsWith(",repos.item_nr ASC "));
}

TEST(Table_query, BoxesJoinWithTheChosenConnectiveInsideTheCollectionCondition) {
    Table_filters f;
    f.cat = "Home";
    f.title = "a or b";
    f.use_or = false;
    f.scheduled_mode = true;
    const Table_query q = Build_table_query(Make_table_setup(1, "Agenda"), f, Default_sort(1), false);
    EXPECT_EQ(q.where_clause.literal.simplified(),
              "( repos.cat like '*Home*' ) AND ( ( repos.item_title like '*a*' or repos.item_title like '*b*' ) ) AND "
              "date_expiry is not null");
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
    f.date_ref = "2005/02/31";
    EXPECT_TRUE(Build_table_query(s, f, Default_sort(45), false).where_clause.empty());
    EXPECT_FALSE(Filter_date("2005/02/28").isNull());
    EXPECT_TRUE(Filter_date("abc").isNull());
    EXPECT_TRUE(Build_table_query(s, {}, Default_sort(45), true).sql.text.contains("len(item_content)< 1097"));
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
    Table_sort s = Default_sort(2);
    ASSERT_TRUE(Header_click(s, 7));
    EXPECT_EQ(s.sort_dir[7], "ASC");
    ASSERT_TRUE(Header_click(s, 7));
    EXPECT_EQ(s.sort_dir[7], "DESC");
    Table_sort journal = Default_sort(6);
    Header_click(journal, 6);
    EXPECT_EQ(journal.sort_dir[6], "ASC");
    EXPECT_FALSE(Header_click(s, 5));
    EXPECT_FALSE(Header_click(s, 0));
    EXPECT_EQ(s.sort_col, 7);
}

}  // namespace
