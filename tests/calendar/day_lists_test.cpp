/*
 * Checks how the calendar's day lists are queried, counted, worded and shown. The query tests fill
 * a temporary database, run the SQL that List_sql, List_count_sql or Strip_days_sql builds, and
 * compare item numbers or day counts in order. The text tests need no database: they pass records
 * and a fixed now to the formatting functions. The last two tests use a Qt view and the list model
 * to check row height and stepwise fetching.
 */
#include "calendar/day_lists.h"

#include <gtest/gtest.h>

#include <QListView>
#include <QStandardItemModel>
#include <optional>
#include <utility>
#include <vector>

#include "calendar/day_list_model.h"
#include "core/utils.h"
#include "platform/db_engine.h"
#include "support/test_db.h"

namespace {

// Without a time this gives midnight, which the row texts can treat as a date with no time of its
// own.
QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return Wall_clock(QDate(y, m, d), QTime(h, min));
}

// The expected texts are written with day before month and a 24-hour clock, so the locale is
// pinned before each test. It is set outside the fixture's own state, so TearDown has to reset it,
// also after the test that switches to the American one.
class Day_lists : public ::testing::Test {
protected:
    void SetUp() override { Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    void TearDown() override { Reset_regional_locale(); }
};

// The clauses are compared as exact text, blanks included. Each one brings a blank at both ends,
// so two joined by AND have two blanks on either side of it. A quote in the input is doubled,
// because the text ends up inside a quoted SQL literal.
TEST_F(Day_lists, FilterClauses) {
    struct Case {
        const char* mark;
        const char* cat;
        const char* want;
    };
    // The negated form names null explicitly: in SQL, "not like" on a null mark yields null, and
    // items without a mark would drop out of the list.
    const Case cases[] = {
        {"", "", ""},
        {"  ", " ", ""},
        {"1", "", " (mark like '*1*') "},
        {"NOT 1", "", " (mark is null or mark not like '*1*') "},
        // A leading blank: the whole text, blank included, is looked for.
        {" not 1", "", " (mark like '* not 1*') "},
        {"", "Bob's", " (cat like '*Bob''s*') "},
        {"2", "work", " (mark like '*2*')  AND  (cat like '*work*') "},
    };
    for (const Case& c : cases) EXPECT_EQ(Calendar_filter(c.mark, c.cat), c.want) << c.mark << "|" << c.cat;
}

// The item numbers a list's query gives, in its order.
std::vector<qint64> Listed(Database& db, const List_query& q) {
    std::vector<qint64> numbers;
    // Column 0 of a list query has to be the item number, as this reads nothing else.
    db.ReadRows(q.sql, q.params, [&](const Row_view& row) { numbers.push_back(row.Int(0)); });
    return numbers;
}

TEST_F(Day_lists, EachListFindsItsItemsOnceInOrderOfExpiryMarkAndSeq) {
    Temp_database db;
    const QDateTime now = At(2005, 1, 18, 12, 30);
    const auto item = [&](const char* title, QDateTime expiry, QDateTime remind, const char* mark = "",
                          const char* seq = "", const char* cat = "x") {
        Test_item t("Agenda", cat, title);
        t.date_expiry = expiry;
        t.date_remind = remind;
        t.mark = mark;
        t.seq = seq;
        return db.add_item(t);
    };
    // Both dates lie before now, so the item qualifies by expiry and by reminder and still has to
    // be listed once.
    const qint64 both_due = item("both due", At(2005, 1, 10), At(2005, 1, 9));
    const qint64 reminded = item("reminded", At(2005, 2, 3, 9), At(2005, 1, 17));
    // The three items of 12 January are added in the reverse of their expected order, so insertion
    // order cannot pass for sorting. Mark goes before sequence and ignores case: a/001, A/002,
    // b/002.
    const qint64 due_b = item("due b", At(2005, 1, 12), {}, "b", "002");
    const qint64 due_a2 = item("due a2", At(2005, 1, 12), {}, "A", "002", "work");
    const qint64 due_a1 = item("due a1", At(2005, 1, 12), {}, "a", "001");
    const qint64 this_morning = item("this morning", At(2005, 1, 18, 8), {});
    const qint64 tonight = item("tonight", At(2005, 1, 18, 20), {});
    const qint64 reminded_today = item("reminded today", At(2005, 1, 25), At(2005, 1, 18, 9));
    const qint64 feb3 = item("feb 3", At(2005, 2, 3, 23, 59), {}, "", "", "work");
    item("undated", {}, {});
    const auto conn = db.open();

    // The order follows the expiry even for items listed for their reminder: "reminded" comes last
    // with 3 February although its reminder was on 17 January. "tonight" is missing, since 20:00
    // is after 12:30.
    EXPECT_EQ(Listed(*conn, List_sql(List_kind::expired, QDate(), now, false, "")),
              (std::vector<qint64>{both_due, due_a1, due_a2, due_b, this_morning, reminded_today, reminded}));
    // Hiding what fell due today keeps the morning's item and the reminder of today out.
    EXPECT_EQ(Listed(*conn, List_sql(List_kind::expired, QDate(), now, true, "")),
              (std::vector<qint64>{both_due, due_a1, due_a2, due_b, reminded}));
    // The today list takes the whole day, not just what has passed, so the item of 20:00 is in it.
    EXPECT_EQ(Listed(*conn, List_sql(List_kind::today, now.date(), now, false, "")),
              (std::vector<qint64>{this_morning, tonight, reminded_today}));
    // An expiry at 23:59 still belongs to its day.
    EXPECT_EQ(Listed(*conn, List_sql(List_kind::calendar, QDate(2005, 2, 3), now, false, "")),
              (std::vector<qint64>{reminded, feb3}));
    // A filter holds in both halves: by expiry and by reminder.
    EXPECT_EQ(Listed(*conn, List_sql(List_kind::calendar, QDate(2005, 2, 3), now, false, " (cat like '*work*') ")),
              (std::vector<qint64>{feb3}));
    // The mark filter ignores case as well: "a" also finds the item marked "A".
    EXPECT_EQ(Listed(*conn, List_sql(List_kind::expired, QDate(), now, false, Calendar_filter("a", ""))),
              (std::vector<qint64>{due_a1, due_a2}));
}

// A list is read in pages, each after the last row of the one before: the pages together are the whole list, in its
// order, whatever the page size, with items whose mark, sequence or expiry is empty and with rows that tie on all
// three; the count query counts the same rows.
TEST_F(Day_lists, PagesAfterTheLastRowReadMakeTheWholeListAndItsCount) {
    Temp_database db;
    const QDateTime now = At(2005, 1, 18, 12, 30);
    int made = 0;
    const auto item = [&](QDateTime expiry, QDateTime remind, const char* mark, const char* seq) {
        Test_item t("Agenda", "x", "t" + QString::number(++made));
        t.date_expiry = expiry;
        t.date_remind = remind;
        t.mark = mark;
        t.seq = seq;
        db.add_item(t);
    };
    // Three copies of ten items give groups that tie on expiry, mark and sequence, so a page can
    // end in the middle of a tie. Going on from those three values alone would then skip or repeat
    // rows.
    for (int copy = 0; copy < 3; ++copy) {
        item(At(2005, 1, 12), {}, "", "");
        item(At(2005, 1, 12), {}, "a", "");
        item(At(2005, 1, 12), {}, "", "001");
        item(At(2005, 1, 12), {}, "a", "001");
        item(At(2005, 1, 12), At(2005, 1, 11), "B", "002");
        item(At(2005, 1, 10), At(2005, 1, 18, 9), "a", "001");
        item({}, At(2005, 1, 17), "", "");
        item({}, At(2005, 1, 17), "c", "003");
        item(At(2005, 2, 3), At(2005, 1, 18, 8), "", "");
        item(At(2005, 1, 18, 8), {}, "", "");
    }
    item(At(2005, 1, 19), {}, "", "");  // not due
    const auto conn = db.open();
    // The key is overwritten at each row, so after the read it belongs to the last one. It stays
    // untouched when no row comes.
    const auto read = [&](const List_query& q, List_key* last = nullptr) {
        std::vector<qint64> numbers;
        conn->ReadRows(q.sql, q.params, [&](const Row_view& row) {
            numbers.push_back(row.Int(0));
            if (last) *last = List_key_of(row);
        });
        return numbers;
    };
    for (List_kind kind : {List_kind::expired, List_kind::today}) {
        for (bool hide : {false, true}) {
            const std::vector<qint64> whole = read(List_sql(kind, now.date(), now, hide, ""));
            // Counted from the narrow expiry index or from the dated one, as a file without the former is.
            for (bool indexed : {true, false}) {
                // Starting at -1 keeps a count query that returns no row from passing as a count
                // of zero.
                qint64 count = -1;
                const List_query counted = List_count_sql(kind, now.date(), now, hide, "", indexed);
                conn->ReadRows(counted.sql, counted.params, [&count](const Row_view& row) { count = row.Int(0); });
                EXPECT_EQ(count, static_cast<qint64>(whole.size())) << indexed;
            }
            // A page of 1 breaks after every row, ties included, 7 does not divide the 30 due
            // items, and 100 holds the whole list at once.
            for (int page : {1, 2, 7, 100}) {
                std::vector<qint64> paged;
                std::optional<List_key> last;
                for (;;) {
                    List_key key;
                    const std::vector<qint64> rows =
                        read(List_sql(kind, now.date(), now, hide, "", last ? &*last : nullptr, page), &key);
                    paged.insert(paged.end(), rows.begin(), rows.end());
                    // A short page ends the list. Where the size divides the total, as with 30
                    // rows in pages of 2, a sixteenth, empty page does so. Leaving before the
                    // assignment below matters then, because key was not filled.
                    if (static_cast<int>(rows.size()) < page) break;
                    last = key;
                }
                EXPECT_EQ(paged, whole) << "page " << page << ", hide " << hide;
            }
        }
    }
    // Ten items in three copies are due. The fixed number catches the case where whole list, pages
    // and counts agree but are all wrong.
    EXPECT_EQ(read(List_sql(List_kind::expired, QDate(), now, false, "")).size(), 30u);
}

// The strip counts an item on its expiry's day and, when it falls on another day, on its reminder's; days before
// the engine's base day and times near midnight fall on their own day.
TEST_F(Day_lists, StripCountsEachItemOnItsDays) {
    Temp_database db;
    int made = 0;
    const auto item = [&](QDateTime expiry, QDateTime remind) {
        Test_item t("Agenda", "x", "t" + QString::number(++made));
        t.date_expiry = expiry;
        t.date_remind = remind;
        db.add_item(t);
    };
    // Expiry and reminder share a day, nearly 24 hours apart, and count once. The next item counts
    // on the 12th and on the 10th, which makes two for the 12th.
    item(At(2005, 1, 12, 23, 59), At(2005, 1, 12, 0, 1));
    item(At(2005, 1, 12, 9), At(2005, 1, 10, 9));
    // Both times lie on 29 December, before the base day, and count once. The item after it has
    // its expiry on the 30th and its reminder a minute before midnight on the 28th, so each of
    // those days gets one.
    item(At(1899, 12, 29, 18), At(1899, 12, 29, 6));
    item(At(1899, 12, 30, 6), At(1899, 12, 28, 23, 59));
    item(At(2005, 1, 13), {});  // no reminder: not counted
    const auto conn = db.open();
    Strip_day_counter counter;
    conn->ReadRows(Strip_days_sql(), {}, [&counter](const Row_view& row) { counter.add(row); });
    const std::vector<std::pair<QDate, qint64>> want{{QDate(1899, 12, 28), 1},
                                                     {QDate(1899, 12, 29), 1},
                                                     {QDate(1899, 12, 30), 1},
                                                     {QDate(2005, 1, 10), 1},
                                                     {QDate(2005, 1, 12), 2}};
    EXPECT_EQ(counter.days(), want);
}

// A date stored as text (written by another program) is counted on its day; a text that is no date is not, while the
// item's other date still is.
TEST_F(Day_lists, StripCountsDatesStoredAsText) {
    Temp_database db;
    Test_item dated("Agenda", "x", "text expiry");
    dated.date_expiry = At(2005, 1, 12, 9);
    dated.date_remind = At(2005, 1, 10, 9);
    const qint64 text_expiry = db.add_item(dated);
    Test_item broken("Agenda", "x", "no date");
    broken.date_expiry = At(2005, 1, 20, 9);
    broken.date_remind = At(2005, 1, 20, 8);
    const qint64 not_a_date = db.add_item(broken);
    // The items are first added with proper dates, and a plain update then puts text in the
    // column. The expiry moves from the 12th to the 14th this way, so a count on the 12th would
    // show that the text was not read.
    db.execute("update repos set date_expiry = '2005-01-14T09:00:00' where item_nr = ?", {text_expiry});
    db.execute("update repos set date_remind = 'soon' where item_nr = ?", {not_a_date});
    const auto conn = db.open();
    Strip_day_counter counter;
    conn->ReadRows(Strip_days_sql(), {}, [&counter](const Row_view& row) { counter.add(row); });
    const std::vector<std::pair<QDate, qint64>> want{
        {QDate(2005, 1, 10), 1}, {QDate(2005, 1, 14), 1}, {QDate(2005, 1, 20), 1}};
    EXPECT_EQ(counter.days(), want);
}

// The lists' rows carry only their item numbers: the rest is read for the rows on view, and an item deleted meanwhile
// keeps an empty row.
TEST_F(Day_lists, PendingRowsAreReadForTheirBlockOnly) {
    Temp_database db;
    std::vector<List_record> records;
    for (int i = 0; i < 5; ++i) {
        List_record r;
        Test_item t("Agenda", "x", "title " + QString::number(i), "body " + QString::number(i));
        t.mark = "m";
        t.item_id = "+7";
        t.date_expiry = At(2005, 1, 10 + i);
        r.item_nr = db.add_item(t);
        r.pending = true;
        records.push_back(r);
    }
    // Record 3 is marked as read already, with a content that differs from the "body 3" in its
    // row: reading it again would overwrite "kept".
    records[3].pending = false;
    records[3].content = "kept";
    db.execute("delete from repos where item_nr = ?", {records[2].item_nr});
    // Read_pending_records is given no connection, so the shared one has to be open before the
    // call.
    db.open_as_glb();
    // The end is exclusive: records 1 to 3 are covered, while 0 and 4 have to stay pending.
    Read_pending_records(records, 1, 4);
    EXPECT_TRUE(records[0].pending);
    EXPECT_EQ(records[1].content, "body 1");
    EXPECT_EQ(records[1].title, "title 1");
    EXPECT_EQ(records[1].mark, "m");
    EXPECT_EQ(records[1].item_id, "+7");
    EXPECT_EQ(records[1].expiry, At(2005, 1, 11));
    EXPECT_FALSE(records[1].remind.isValid());
    EXPECT_FALSE(records[1].pending);
    EXPECT_EQ(records[2].content, "");
    EXPECT_EQ(records[2].title, "");
    // The flag is cleared for the deleted item too, so its empty row does not count as still to be
    // read.
    EXPECT_FALSE(records[2].pending);
    EXPECT_EQ(records[3].content, "kept");
    EXPECT_TRUE(records[4].pending);
    db.close_glb();
}

TEST_F(Day_lists, ListDateFormats) {
    EXPECT_EQ(Format_list_date(At(2005, 1, 18, 14, 30), List_date_form::time_only, true), "14:30");
    // The last argument leaves out a time of midnight. In the time-only form nothing remains then,
    // while false, as in the next check, writes 00:00.
    EXPECT_EQ(Format_list_date(At(2005, 1, 18), List_date_form::time_only, true), "");
    EXPECT_EQ(Format_list_date(At(2005, 1, 18), List_date_form::time_only, false), "00:00");
    EXPECT_EQ(Format_list_date(At(2005, 1, 18), List_date_form::short_date, true), "18/01/2005");
    // Seconds are dropped: 14:30:59 is 14:30.
    EXPECT_EQ(Format_list_date(At(2005, 1, 18, 14, 30).addSecs(59), List_date_form::short_date, true),
              "18/01/2005 14:30");
    // The seconds go before the test for midnight, so 00:00:30 shows as a date alone.
    EXPECT_EQ(Format_list_date(At(2005, 1, 18).addSecs(30), List_date_form::short_date, true), "18/01/2005");
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(Times_are_12_hour());
    EXPECT_EQ(Format_list_date(At(2005, 1, 18, 23, 0), List_date_form::time_only, true), "11:00 PM");
}

// Today is 18 January 2005, 12:30 (a 24-hour locale).
TEST_F(Day_lists, RowTextRules) {
    const QDateTime now = At(2005, 1, 18, 12, 30);
    const QDate today = now.date(), other = QDate(2005, 1, 25);
    // The field what only labels a failure. The others are the record's values and the arguments
    // of List_row_text, with want as the whole text, blanks included.
    struct Case {
        const char* what;
        List_kind kind;
        QDate day;
        QDateTime expiry, remind;
        QString mark, item_id;
        bool mark_cat_shown;
        QString want;
    };
    // "(R)" marks a reminder that has passed, "(r)" one still ahead on the listed day. In the
    // latter case the row shows the reminder's time: with expiry on the 27th and reminder on the
    // 25th at 10:00, the list of the 25th says "25/01/2005 10:00 (r)". The due list keeps the
    // expiry in front and writes the passed reminder out in brackets. Midnight in the today list
    // leaves an empty time but keeps the blank before the title, whereas an item without expiry
    // gets no such blank.
    const Case cases[] = {
        {"due later today, day list on today", List_kind::calendar, today, At(2005, 1, 18, 14, 30), At(2005, 1, 18, 14),
         "", "", true, "14:30 Call"},
        {"due on another selected day", List_kind::calendar, other, At(2005, 1, 25, 14, 30), At(2005, 1, 25, 14), "",
         "", true, "25/01/2005 14:30 Call"},
        {"midnight today in the today list", List_kind::today, today, At(2005, 1, 18), At(2005, 1, 18), "", "", true,
         " Call"},
        {"midnight today in the due list", List_kind::expired, today, At(2005, 1, 18), At(2005, 1, 18), "", "", true,
         "18/01/2005 Call"},
        {"reminder passed this morning, expiry next week", List_kind::today, today, At(2005, 1, 25, 9),
         At(2005, 1, 18, 8), "", "", true, "09:00 (R) Call"},
        {"reminder passed, expiry today", List_kind::today, today, At(2005, 1, 18, 16), At(2005, 1, 18, 8), "", "",
         true, "16:00 (R) Call"},
        {"reminder on the listed day, expiry later", List_kind::calendar, other, At(2005, 1, 27, 9),
         At(2005, 1, 25, 10), "", "", true, "25/01/2005 10:00 (r) Call"},
        {"due list, only the reminder passed", List_kind::expired, today, At(2005, 1, 20, 9), At(2005, 1, 17, 9), "",
         "", true, "20/01/2005 09:00 (R 17/01/2005 09:00) Call"},
        {"due list, expired", List_kind::expired, today, At(2005, 1, 17, 9), At(2005, 1, 17, 8), "", "", true,
         "17/01/2005 09:00 Call"},
        {"mark and recurrence", List_kind::calendar, other, At(2005, 1, 25, 9), At(2005, 1, 25, 9), "2", "+7", true,
         "25/01/2005 09:00 [2 / +7] Call"},
        {"recurrence alone", List_kind::calendar, other, At(2005, 1, 25, 9), At(2005, 1, 25, 9), "", "+M", true,
         "25/01/2005 09:00 [+M] Call"},
        {"sticky note mark is not shown", List_kind::calendar, other, At(2005, 1, 25, 9), At(2005, 1, 25, 9),
         "sticky_note", "", true, "25/01/2005 09:00 Call"},
        {"no tag on small screens", List_kind::calendar, other, At(2005, 1, 25, 9), At(2005, 1, 25, 9), "2", "+7",
         false, "25/01/2005 09:00 Call"},
        {"no expiry: listed for its reminder", List_kind::calendar, other, QDateTime(), At(2005, 1, 25, 9), "1", "",
         true, "[1] Call"},
        {"no reminder", List_kind::today, today, At(2005, 1, 18, 18), QDateTime(), "", "", true, "18:00 Call"},
    };
    for (const Case& c : cases) {
        List_record r;
        r.item_nr = 12;
        r.title = "Call";
        r.expiry = c.expiry;
        r.remind = c.remind;
        r.mark = c.mark;
        r.item_id = c.item_id;
        EXPECT_EQ(List_row_text(c.kind, r, c.day, now, c.mark_cat_shown), c.want) << c.what;
    }
}

TEST_F(Day_lists, RowsKeepTheirItemNumberInTheLastEightCharacters) {
    // 300 characters are more than a row shows: the text is cut at 255 and the eight digits
    // follow, 263 in all.
    const QString long_text(300, 'x');
    const QString row = List_row(long_text, 345);
    EXPECT_EQ(row.size(), 263);
    EXPECT_EQ(row.left(255), long_text.left(255));
    EXPECT_EQ(row.right(8), "00000345");
    EXPECT_EQ(Item_nr_of_row(row), 345);
    const QString short_row = List_row("Call", 12);
    EXPECT_EQ(short_row.size(), 263);
    // A short text is padded with blanks, 4 + 251 = 255, so the number starts at the same position
    // in long and short rows.
    EXPECT_EQ(short_row.mid(4, 251), QString(251, ' '));
    EXPECT_EQ(Item_nr_of_row(short_row), 12);
    // A text too short to hold a number gives 0 instead of failing.
    EXPECT_EQ(Item_nr_of_row("abc"), 0);
    EXPECT_EQ(Items_listed({List_row("a", 12), List_row("b", 345)}), "00000012 00000345");
    EXPECT_EQ(Items_listed({}), "");
}

// The name of the last used list is matched without regard to case, and an empty name gives the
// same order as "calendar".
TEST_F(Day_lists, TheListLastUsedIsFilledLast) {
    using K = List_kind;
    EXPECT_EQ(Refresh_order("expired"), (std::array<K, 3>{K::today, K::calendar, K::expired}));
    EXPECT_EQ(Refresh_order("TODAY"), (std::array<K, 3>{K::expired, K::calendar, K::today}));
    EXPECT_EQ(Refresh_order("calendar"), (std::array<K, 3>{K::today, K::expired, K::calendar}));
    EXPECT_EQ(Refresh_order(""), (std::array<K, 3>{K::today, K::expired, K::calendar}));
    EXPECT_EQ(Expired_caption(false), "Expired / Reminded (R)");
    EXPECT_EQ(Expired_caption(true), "Expired / Reminded (R) (except today)");
}

}  // namespace

// The view takes every row's size from its last row: a title with line breaks there must not make them all taller.
TEST(Day_list_rows, EveryRowIsOneLineHighWhateverTheLastRowHolds) {
    // appendRow hands each item to the model, but setModel and setItemDelegate take no ownership,
    // so model and delegate can live on the stack here. The model is declared before the view and
    // therefore outlives it.
    const auto row_height = [](const QStringList& rows) {
        QStandardItemModel model;
        for (const QString& text : rows) model.appendRow(new QStandardItem(text));
        QListView view;
        view.setUniformItemSizes(true);
        Day_list_delegate delegate;
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        return view.sizeHintForRow(0);
    };
    const int one_line = row_height({"a", "b"});
    // Without this check, a view that measures nothing would give equal heights below and pass.
    ASSERT_GT(one_line, 0);
    EXPECT_EQ(one_line, row_height({"a", "b", "Pay rent\r\nfirst of the month\r\nbank\r\ntransfer"}));
    // With a single row the title with line breaks is both the first and the last, here with bare
    // line feeds instead of CR LF.
    EXPECT_EQ(one_line, row_height({"four\nlines\nof\ntitle"}));
}

// Rows are given to the view a step at a time: fetching until there is nothing more to fetch shows every row of the
// list once, whether the list ends inside a step, at its end or just after it.
TEST(Day_list_rows, FetchingUntilNoMoreShowsExactlyEveryRow) {
    // The sizes lie just below, on and just above 512 and 1024, where a fetch that is one row off
    // would lose a row or offer an empty step.
    for (const size_t count : {size_t(1), size_t(511), size_t(512), size_t(513), size_t(1023), size_t(1024),
                               size_t(1025), size_t(1500)}) {
        std::vector<List_record> records(count);
        // Numbers run from 1, so the last row's item number equals the count, and a lost or
        // shifted row shows at the ends.
        for (size_t i = 0; i < count; ++i) records[i].item_nr = static_cast<qint64>(i) + 1;
        Day_list_model model;
        model.reset(Day_list_model::Context{}, std::move(records));
        int fetches = 0;
        // The limit of 100 keeps a model that goes on offering rows from hanging the test; the
        // check after the loop then reports it.
        while (model.canFetchMore(QModelIndex()) && fetches < 100) {
            model.fetchMore(QModelIndex());
            ++fetches;
        }
        EXPECT_FALSE(model.canFetchMore(QModelIndex())) << count << " rows: still more to fetch";
        // This has to stop the test on a mismatch, since the last check below asks for row count -
        // 1.
        ASSERT_EQ(model.rowCount(), static_cast<int>(count)) << count << " rows";
        EXPECT_EQ(model.item_nr(0), 1) << count;
        EXPECT_EQ(model.item_nr(static_cast<int>(count) - 1), static_cast<qint64>(count)) << count;
    }
}
