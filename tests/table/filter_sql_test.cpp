/*
 * Checks how text typed into a table's filter box becomes an SQL condition. The conversion yields
 * one condition in two forms: a literal one with the values written in, and a text with question
 * marks plus the list of values to bind. The first tests compare these strings directly, along
 * with the limits on nesting and on the number of terms. The later ones run the conditions against
 * a temporary database, first alone and then inside the full table query, to see which rows come
 * back.
 */
#include "table/filter_sql.h"

#include <gtest/gtest.h>

#include <QSet>

#include "support/test_db.h"
#include "table/table_query.h"

namespace {

// Uses the literal form because one string then shows operators, grouping and quote doubling
// together. simplified() squeezes every run of white space to one blank, so the cases don't depend
// on spacing between tokens, but they can't reveal extra blanks inside a term either.
QString Shape(const QString& text) {
    return Filter_to_sql("repos.cat", text).literal.simplified();
}

TEST(Filter_to_sql, TermsOperatorsAndGroupsBecomeBoundLikeTerms) {
    struct Case {
        const char* text;
        const char* shape;
    };
    // Operators are found in any letter case, and a chain is grouped from the left: "x and (y or
    // z) and w" pairs x with the group first, then adds w. Of two operators in a row the later one
    // counts, so "a and or b" is an or. A term directly before a group is joined to it with and,
    // as in "a (b or c)". Empty groups and operators without a term beside them vanish.
    const Case cases[] = {
        {"abc", "repos.cat like '*abc*'"},
        {"big apple or pear", "( repos.cat like '*big apple*' or repos.cat like '*pear*' )"},
        {"a AND b Or c", "( ( repos.cat like '*a*' and repos.cat like '*b*' ) or repos.cat like '*c*' )"},
        {"(a or b) and c", "( ( repos.cat like '*a*' or repos.cat like '*b*' ) and repos.cat like '*c*' )"},
        {"x and (y or z) and w",
         "( ( repos.cat like '*x*' and ( repos.cat like '*y*' or repos.cat like '*z*' ) ) and repos.cat like '*w*' )"},
        {"o'brien", "repos.cat like '*o''brien*'"},
        {"a and  and b", "( repos.cat like '*a*' and repos.cat like '*b*' )"},
        {"a and or b", "( repos.cat like '*a*' or repos.cat like '*b*' )"},
        {"", ""},
        {"   ", ""},
        // Without an operator the text is one term, parentheses included.
        {"(R)", "repos.cat like '*(R)*'"},
        {"a-or-b", "repos.cat like '*a-or-b*'"},
        {"and x", "repos.cat like '*and x*'"},
        // A group closed after the last operator closes.
        {"(a or b)", "( repos.cat like '*a*' or repos.cat like '*b*' )"},
        // Pattern characters keep their meaning inside a term.
        {"a*b or ?", "( repos.cat like '*a*b*' or repos.cat like '*?*' )"},
        {"[x or #", "( repos.cat like '*[x*' or repos.cat like '*#*' )"},
        // Parentheses cannot leave the field's group.
        {"x ) ) or ( ( y and z", "( repos.cat like '*x*' or ( repos.cat like '*y*' and repos.cat like '*z*' ) )"},
        {"(a or b", "( repos.cat like '*a*' or repos.cat like '*b*' )"},
        {"a or b)", "( repos.cat like '*a*' or repos.cat like '*b*' )"},
        {"a (b or c)", "( repos.cat like '*a*' and ( repos.cat like '*b*' or repos.cat like '*c*' ) )"},
        {"() or ( )", ""},
        {" or a and ", "repos.cat like '*a*'"},
    };
    for (const Case& c : cases) EXPECT_EQ(Shape(c.text), QString(c.shape)) << c.text;
}

TEST(Filter_to_sql, ValuesAreBoundNotSpliced) {
    // The apostrophe, the semicolon and the dashes would each matter to SQL if they reached the
    // statement text. Neither term holds a question mark, so counting them in the text counts
    // placeholders.
    const Sql_part p = Filter_to_sql("repos.item_title", "it's or x; drop table repos --");
    EXPECT_FALSE(p.text.contains("it's"));
    EXPECT_FALSE(p.text.contains("drop"));
    EXPECT_EQ(p.text.count('?'), 2);
    // Stops the test here on a mismatch, since the next lines index both values.
    ASSERT_EQ(p.params.size(), 2);
    // A bound value keeps its single apostrophe; only the literal form doubles it, as the
    // "o'brien" case above shows.
    EXPECT_EQ(p.params[0].toString(), "*it's*");
    EXPECT_EQ(p.params[1].toString(), "*x; drop table repos --*");
}

// A pasted text nested deeper than anyone types once overflowed the stack; now it is refused with a message, and
// the table keeps the rows it showed.
TEST(Filter_to_sql, NestingOrTermsBeyondWhatAPersonTypesAreRefusedWithAMessage) {
    // Terms t0 to t200, one more than the 200 that are accepted.
    QStringList many_terms;
    for (int i = 0; i < 201; ++i) many_terms << QString("t%1").arg(i);
    // Each text contains an operator, because without one the parentheses would be plain
    // characters of a single term and nothing would nest. The second text is one level over the
    // accepted depth of 100, and the fourth is one term over the limit.
    const QString refused[] = {"x and " + QString(25000, '('), QString(101, '(') + "a or b",
                               QString(3000, '(') + " or " + QString(3000, ')'), many_terms.join(" or "),
                               "x and " + QString(100000, '(') + " or " + QString(100000, ')')};
    for (const QString& text : refused) {
        try {
            Filter_to_sql("repos.cat", text);
            // Reached only when no exception came. The text is cut to 30 characters because the
            // longest input here has over 200,000.
            ADD_FAILURE() << "accepted: " << text.left(30).toStdString();
        } catch (const App_error& e) {
            EXPECT_EQ(e.number(), Db_err::invalid_argument);
            EXPECT_TRUE(e.description().contains("was not applied")) << e.description().toStdString();
        }
    }
    // Dropping one term gives exactly 200, which must pass with one bound value each. Likewise 100
    // open parentheses pass, though they are never closed.
    many_terms.removeLast();
    EXPECT_EQ(Filter_to_sql("repos.cat", many_terms.join(" or ")).params.size(), 200);
    EXPECT_EQ(Filter_to_sql("repos.cat", QString(100, '(') + "a or b").params.size(), 2);
}

TEST(Filter_to_sql, AnOperatorBeyondTheThousandthCharacterStillSplits) {
    // Puts the operator at position 1200. If it were missed, the whole text would be one term and
    // the size check below would see 1 instead of 2.
    const QString text = QString(1200, 'a') + " or b";
    const Sql_part p = Filter_to_sql("repos.cat", text);
    ASSERT_EQ(p.params.size(), 2);
    EXPECT_EQ(p.params[1].toString(), "*b*");
}

TEST(Filter_to_sql, PatternCharactersInATermMatchAsPatterns) {
    Temp_database db;
    db.add_items({Test_item("Contacts", "Persons", "Person"), Test_item("Contacts", "Persons", "Persian"),
                  Test_item("Contacts", "Rooms", "Room 12"), Test_item("Contacts", "Rooms", "Room B"),
                  Test_item("Contacts", "Rooms", "a*b")});
    auto conn = db.open();
    // Runs the bound form as the only condition. Sorting by title makes the joined string
    // independent of the order in which rows were stored.
    const auto titles = [&](const QString& filter) {
        const Sql_part where = Filter_to_sql("repos.item_title", filter);
        QStringList out;
        Recordset_ptr rs = conn->OpenRecordset(
            "select item_title from repos where " + where.text + " order by item_title", where.params);
        for (; !rs->Eof(); rs->MoveNext()) out << rs->Field(0).toString();
        return out.join(',');
    };
    // Terms are wrapped in stars, so "Room #" finds "Room 12": the # takes the 1 and the closing
    // star takes the 2. "Pers?n" allows a single character between s and n, which leaves out
    // "Persian". "pers*n" shows that letter case is ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"Pers?n", "Person"},
        {"pers*n", "Persian,Person"},
        {"Room #", "Room 12"},
        {"Room [!0-9]", "Room B"},
        {"P[e]rs[i]an", "Persian"},
        {"Room ## or Pers?n", "Person,Room 12"},
        {"a*b", "a*b"},
    };
    for (const auto& [filter, found] : cases) EXPECT_EQ(titles(filter), QString(found)) << filter;
}

// Whatever is typed into any box, with "and" or "or" between the boxes, the table lists only rows of its own
// collection that the unfiltered table lists too, and the query runs.
TEST(Filter_to_sql, HostileFilterTextsOnlyNarrowTheRows) {
    Temp_database db;
    // The Contacts rows repeat the category and title of Books rows, so a filter that broke out of
    // its collection would bring in ids that the unfiltered Books table doesn't have.
    std::vector<Test_item> items = {
        Test_item("Books", "Novels", "Dune", "LINK=/pics/cover.jpg"),
        Test_item("Books", "O'Brien (R)", "It's [draft] 50%", "a*b?c#d -- ; "),
        Test_item("Books", "a ) ) or ( ( b", "(x or y)", "drop table repos"),
        Test_item("Books", "", "", ""),
        Test_item("Contacts", "Novels", "Dune", "other collection"),
        Test_item("Contacts", "O'Brien (R)", "It's [draft] 50%", "a*b?c#d -- ; "),
    };
    items[3].item_id = "x";
    db.add_items(items);
    // Sets only the collection and leaves every other column at its default, unlike the row above
    // that stores empty strings.
    db.execute("insert into repos (collection) values ('Books')");
    auto conn = db.open();
    const Table_setup setup = Make_table_setup(7, "Books");
    // Returns the row ids found by the key query. An error in any of the three statements throws
    // out of here and fails the caller's check.
    const auto ids = [&](const Table_filters& f) {
        const Table_query q = Build_table_query(setup, f, Default_sort(7), false);
        QSet<qint64> out;
        Recordset_ptr rs = conn->OpenRecordset(q.key_sql.text, q.key_sql.params);
        for (; !rs->Eof(); rs->MoveNext()) out.insert(rs->Field(0).toLongLong());
        // The whole query the window hands to other windows runs too, in both its forms.
        conn->OpenRecordset(q.sql.text, q.sql.params);
        conn->OpenRecordset(q.sql.literal);
        return out;
    };
    const QSet<qint64> all = ids({});
    // Four Books items plus the bare row inserted by hand. An incomplete baseline would make the
    // subset check below meaningless.
    ASSERT_EQ(all.size(), 5);

    const QStringList hostile = {"'",
                                 "''",
                                 "o'brien",
                                 "\"",
                                 "(",
                                 ")",
                                 "((",
                                 "))",
                                 "()",
                                 ") (",
                                 "a ) ) or ( ( b",
                                 "x ) ) or ( ( y and z",
                                 "[",
                                 "]",
                                 "[a-",
                                 "[!",
                                 "%",
                                 "*",
                                 "?",
                                 "#",
                                 "**",
                                 "--",
                                 ";",
                                 "; drop table repos; --",
                                 "' or 1=1 --",
                                 "' ) or 1=1 or ( '",
                                 "a and",
                                 "or b",
                                 " and ",
                                 " or ",
                                 "and and",
                                 "(a or b",
                                 "a or b)",
                                 "a and (b or (c",
                                 "\\",
                                 "%image%",
                                 "%IMAGE%",
                                 " %image%",
                                 "1=1",
                                 "0) or (1=1",
                                 "Dune ) or ( 1",
                                 "ünïcødé ✓",
                                 "\t\n",
                                 QString(100, '(') + " or " + QString(100, ')'),
                                 "2005/01/08",
                                 "31/02/2005"};
    for (const QString& text : hostile) {
        // In SQL and binds tighter than or, so joining boxes with or is the case where missing
        // parentheses would let in rows of the other collection.
        for (bool use_or : {true, false}) {
            // One filter per box, so each field's condition is tried alone. Then come one with the
            // text in all seven boxes and one that combines the category box with scheduled mode,
            // making nine filters per text and join.
            Table_filters boxes[7];
            boxes[0].mark = text;
            boxes[1].collection = text;
            boxes[2].cat = text;
            boxes[3].item_id = text;
            boxes[4].title = text;
            boxes[5].content = text;
            boxes[6].date_ref = text;
            Table_filters every;
            every.mark = every.collection = every.cat = every.item_id = every.title = every.content = every.date_ref =
                text;
            std::vector<Table_filters> cases(std::begin(boxes), std::end(boxes));
            cases.push_back(every);
            Table_filters scheduled = boxes[2];
            scheduled.scheduled_mode = true;
            cases.push_back(scheduled);
            for (Table_filters& f : cases) {
                f.use_or = use_or;
                // Declared outside the macro because the assignment happens in the macro's own
                // block and the result is needed after it.
                QSet<qint64> got;
                ASSERT_NO_THROW(got = ids(f)) << text.left(40).toStdString();
                // Asks for a subset, not for particular rows: a text that matches nothing gives an
                // empty set and passes.
                EXPECT_TRUE(all.contains(got)) << text.left(40).toStdString();
            }
        }
    }
}

}  // namespace
