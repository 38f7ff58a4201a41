/*
 * Checks the helpers behind the SQL dialect twice over: first as plain functions (pattern
 * matching, caseless comparison, reading of dates and numbers, the numbering of days), then
 * through SQL run on a temporary database. The SQL tests share a fixture that fixes the date
 * locale and opens a connection, and most of them insert rows, run a query and compare the titles
 * that come back in order. Locale and clock are set outside the connection, so a test that changes
 * one has to put it back. The last test follows item texts from insert and update to what the file
 * stores.
 */
#include "platform/db_dialect.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <utility>

#include "platform/clock.h"
#include "platform/db_engine.h"
#include "support/plain_sqlite.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Both texts are UTF-8 and are converted in the loop, so a case may hold letters beyond ASCII.
struct Like_case {
    const char* pattern;
    const char* value;
    bool match;
};

TEST(DbLike, FollowsTheItemDatabasePatternRules) {
    // "*" stands for a run of any length, "?" for one character, "#" for one digit and "[...]" for
    // one character of a set, which "!" negates. So "a#b" does not match "a12b", where two digits
    // stand in the place of one. Inside a set the signs lose their meaning, and "%" and "_" have
    // none anywhere. A "[" that is never closed matches itself. Case folds letter by letter: "ß"
    // matches its capital form but not "SS".
    const Like_case cases[] = {
        {"*nov*", "NOVELS", true},
        {"*nov*", "a Nova", true},
        {"*nov*", "nvo", false},
        {"nov", "NOV", true},
        {"nov", "novel", false},
        {"n?v", "nav", true},
        {"n?v", "nv", false},
        {"#", "7", true},
        {"#", "x", false},
        {"a#b", "a12b", false},
        {"[a-c]x", "Bx", true},
        {"[a-c]x", "dx", false},
        {"[!a]", "a", false},
        {"[!a]", "A", false},
        {"[!a]", "b", true},
        {"[?]", "?", true},
        {"[?]", "x", false},
        {"[*]", "*", true},
        {"[*]", "ab", false},
        {"[#]", "#", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"%", "abc", false},
        {"_", "a", false},
        {"50%", "50%", true},
        {"*[[]*", "a[b", true},
        {"*.jpg*", "LINK=x.JPG", true},
        {"LINK=*", "link=/x", true},
        {"ÄR*", "ärger", true},
        {"*straße*", "STRASSE", false},
        {"*ß*", "ẞ", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"[", "[", true},
        {"ab[", "ab[", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Db_like(QString::fromUtf8(c.pattern), QString::fromUtf8(c.value)), c.match)
            << c.pattern << " / " << c.value;
    }
}

// The plain forms are matched on bytes; "[x]" for the first letter makes the same pattern take the full matcher, so
// the two must agree on every value, letters that fold to ASCII from beyond it included.
TEST(DbLike, PlainPatternsAgreeWithTheFullMatcher) {
    // "k" and "s" are the letters that characters beyond ASCII fold to, so they occur in both
    // orders and in upper case. The digits have no case at all.
    const char* const literals[] = {"ks", "link=", "sk", "a", "K", "12"};
    const char* const values[] = {"",
                                  "LINK=/x",
                                  "xKSx",
                                  "\u212As",  // KELVIN SIGN, folds to "k"
                                  "k\u017F",  // LONG S, folds to "s"
                                  "\u212A\u017F",
                                  "\u00E4ks",  // a letter beyond ASCII before the match
                                  "\U0001F600 12 \u0E01",
                                  "s k",
                                  "A"};
    for (const char* lit : literals) {
        const QString l = QString::fromUtf8(lit);
        // "ks" becomes "[k]s", a set of one letter that means the same. No literal is empty, so
        // there is always a first letter to wrap.
        const QString full_l = "[" + l.left(1) + "]" + l.mid(1);
        for (const char* v : values) {
            const QString value = QString::fromUtf8(v);
            // The four shapes are contains, starts with, ends with and equals, each paired with
            // its bracketed twin.
            for (const auto& [plain, full] :
                 {std::pair{"*" + l + "*", "*" + full_l + "*"}, std::pair{l + "*", full_l + "*"},
                  std::pair{"*" + l, "*" + full_l}, std::pair{l, full_l}}) {
                // Only agreement is checked here, so two matchers with the same wrong answer would
                // pass. The two checks after the loops therefore fix the expected answer itself
                // for the folding letters.
                EXPECT_EQ(Db_like(plain, value), Db_like(full, value))
                    << plain.toStdString() << " / " << value.toStdString();
            }
        }
    }
    EXPECT_TRUE(Db_like("*KS*", QString::fromUtf8("\u212A\u017F")));
    EXPECT_TRUE(Db_like("s", QString::fromUtf8("\u017F")));
}

TEST(DbNocase, IgnoresCaseBeyondAscii) {
    EXPECT_EQ(Db_nocase_compare("Books", "bOOKS"), 0);
    EXPECT_EQ(Db_nocase_compare(QString::fromUtf8("Ärger"), QString::fromUtf8("äRGER")), 0);
    // Needs the folding: by byte value "B" (66) would come before "a" (97).
    EXPECT_LT(Db_nocase_compare("apple", "Banana"), 0);
    EXPECT_GT(Db_nocase_compare("b", "A"), 0);
    // Where one text is the beginning of the other, the shorter comes first.
    EXPECT_LT(Db_nocase_compare("abc", "abcd"), 0);
}

// The text is read under the named locale, so the same digits can stand for different days in
// different rows.
struct Date_case {
    const char* locale;
    const char* text;
    QDateTime expected;  // invalid: not a date
};

TEST(DbParseDate, ReadsTheFormsTheProgramWrites) {
    const QDateTime jan8(QDate(2005, 1, 8), QTime(0, 0));
    const QDateTime jan8_t(QDate(2005, 1, 8), QTime(17, 50, 3));
    // A year in front is read the same way under each locale used here; otherwise the locale
    // decides, so 1/8/2005 in en_US and 08/01/2005 in en_GB are both 8 January. In en_US
    // "13/01/2005" still is a date: 13 cannot be a month, so it is taken as the day. Two-digit
    // years give 2005 for 05 and 1999 for 99. A time alone falls on 1899-12-30, day zero of the
    // numbering. 30 February and 25:00 make the whole text no date; nothing is rolled over.
    const Date_case cases[] = {
        {"en_US", "2005/01/08", jan8},
        {"de_DE", "2005.01.08", jan8},
        {"nl_NL", "2005-01-08", jan8},
        {"en_US", " 2005/01/08", jan8},
        {"en_US", "2005-01-08 17:50:03", jan8_t},
        {"de_DE", "2005.01.08 17:50:03", jan8_t},
        {"en_US", "1/8/05", jan8},
        {"en_US", "1/8/2005 5:50:03 PM", jan8_t},
        {"en_GB", "08/01/2005 17:50:03", jan8_t},
        {"de_DE", "08.01.05", jan8},
        {"en_GB", "8 Jan 2005", jan8},
        {"en_US", "13/01/2005", QDateTime(QDate(2005, 1, 13), QTime(0, 0))},
        {"en_US", "12/31/99", QDateTime(QDate(1999, 12, 31), QTime(0, 0))},
        {"en_US", "17:50", QDateTime(QDate(1899, 12, 30), QTime(17, 50))},
        {"en_US", "2005/02/30", QDateTime()},
        {"en_US", "hello", QDateTime()},
        {"en_US", "", QDateTime()},
        {"en_US", "2005", QDateTime()},
        {"en_US", "2005/01/08 25:00", QDateTime()},
    };
    for (const auto& c : cases) {
        const auto got = Db_parse_date(QString::fromUtf8(c.text), QLocale(QString::fromLatin1(c.locale)));
        if (c.expected.isValid()) {
            // ASSERT and not EXPECT, because the next line reads the value and an empty optional
            // has none.
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(*got, c.expected) << c.text;
        } else {
            EXPECT_FALSE(got.has_value()) << c.text;
        }
    }
}

// Blanks are skipped even between digits, so "12 34" gives 1234, and reading stops at the first
// character that cannot continue the number: "-3.5e2x" is -3.5 times 100. A comma ends the number
// whatever the locale. Text with no number in front gives 0 and not an error.
TEST(DbVal, ReadsTheLeadingNumber) {
    EXPECT_EQ(Db_val("10"), 10);
    EXPECT_EQ(Db_val("  12 34 abc"), 1234);
    EXPECT_EQ(Db_val("-3.5e2x"), -350);
    EXPECT_EQ(Db_val("1,5"), 1);
    EXPECT_EQ(Db_val("abc"), 0);
    EXPECT_EQ(Db_val(""), 0);
    EXPECT_EQ(Db_val("&H1F"), 31);
    // Four hexadecimal digits are read as a signed 16-bit number, so FFFF is -1 and not 65535.
    EXPECT_EQ(Db_val("&HFFFF"), -1);
    EXPECT_EQ(Db_val("&O17"), 15);
    EXPECT_EQ(Db_val(".5"), 0.5);
}

TEST(DbDates, RoundTripToTheSecondAndKeepTheOldNumbering) {
    // The value counts days from 1899-12-30, with the time of day as the fraction: noon on
    // 2005-01-08 is 38360 days and a half.
    EXPECT_EQ(Db_date_value(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_EQ(Db_date_value(QDateTime(QDate(2005, 1, 8), QTime(12, 0))), 38360.5);
    // 17:50:03 is 64203/86400 of a day, which a double cannot hold exactly, so the way back has to
    // round to the second to compare equal. The other two dates try a large day number, where
    // fewer bits are left for the time, and a day before day zero.
    for (const QDateTime& d :
         {QDateTime(QDate(2005, 1, 8), QTime(17, 50, 3)), QDateTime(QDate(3000, 1, 1), QTime(23, 59, 59)),
          QDateTime(QDate(1899, 12, 29), QTime(6, 0, 1))}) {
        EXPECT_EQ(Db_date_time(Db_date_value(d)), d);
    }
}

// Gives each test a fresh file with an open connection, and US rules for dates written as text.
class DbDialectSql : public ::testing::Test {
protected:
    void SetUp() override {
        // The locale belongs to the engine and not to db_, so without the reset in TearDown it
        // would stay in force for later tests of the same process.
        Db_engine::SetDateLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        db_ = file_.open();
    }
    void TearDown() override { Db_engine::ResetDateLocale(); }
    // Returns the item_title of each row in the order the query gives, or an empty list when there
    // is none. The query has to return that column; errors of the engine pass through to the
    // caller.
    QStringList titles(const QString& sql) {
        QStringList out;
        auto rs = db_->OpenRecordset(sql);
        while (!rs->Eof()) {
            out << rs->Field("item_title").toString();
            rs->MoveNext();
        }
        return out;
    }
    Temp_database file_;
    // Declared after file_ so that it is destroyed first: the connection closes before the
    // temporary file goes.
    std::unique_ptr<Database> db_;
};

// The three rows sit around one day: 38360.5 for noon, 38361 for the next midnight, and one second
// short of 38360. Adding 1 to cvdate gives the next midnight, so the range from >= to < holds noon
// alone and leaves the midnight out.
TEST_F(DbDialectSql, DateArithmeticInSqlMeansDays) {
    db_->Execute("insert into repos (collection, item_title, date_expiry) values ('Agenda', 'noon', ?)",
                 {QDateTime(QDate(2005, 1, 8), QTime(12, 0))});
    db_->Execute("insert into repos (collection, item_title, date_expiry) values ('Agenda', 'next day', ?)",
                 {QDateTime(QDate(2005, 1, 9), QTime(0, 0))});
    db_->Execute("insert into repos (collection, item_title, date_expiry) values ('Agenda', 'day before', ?)",
                 {QDateTime(QDate(2005, 1, 7), QTime(23, 59, 59))});
    EXPECT_EQ(titles("select * from repos where date_expiry>=cvdate('2005/01/08') and "
                     "date_expiry < cvdate('2005/01/08')+1"),
              QStringList{"noon"});
    EXPECT_EQ(titles("select * from repos where date_expiry<cvdate(' 2005/01/08') order by date_expiry desc"),
              QStringList{"day before"});
    EXPECT_EQ(titles("select * from repos where date_expiry > cvdate('2005-01-08 12:00:00') order by date_expiry"),
              QStringList{"next day"});
    EXPECT_EQ(titles("select * from repos order by date_expiry desc"), (QStringList{"next day", "noon", "day before"}));
}

// The rows lie one second either side of the fixed noon, so a now() taken from the system's clock
// would find both. Neither row sets date_expiry, and an unset date must not count as past.
TEST_F(DbDialectSql, NowComesFromTheProgramClock) {
    Fake_clock clock(QDateTime(QDate(2005, 1, 8), QTime(12, 0)));
    db_->Execute("insert into repos (collection, item_title, date_remind) values ('Agenda', 'due', ?)",
                 {QDateTime(QDate(2005, 1, 8), QTime(11, 59, 59))});
    db_->Execute("insert into repos (collection, item_title, date_remind) values ('Agenda', 'later', ?)",
                 {QDateTime(QDate(2005, 1, 8), QTime(12, 0, 1))});
    EXPECT_EQ(titles("Select * from repos where date_remind <= now() or date_expiry <= now() "), QStringList{"due"});
    // now() also works as a value to store, and it comes back as the same date and time.
    db_->Execute("update repos set date_notified=now() where item_title='later'");
    auto rs = db_->OpenRecordset("select date_notified from repos where item_title='later'");
    EXPECT_EQ(rs->Field("date_notified").toDateTime(), QDateTime(QDate(2005, 1, 8), QTime(12, 0)));
}

// A clock that counts how often the time is taken.
class Counting_clock : public Clock {
public:
    // The time returned stays the same, so the number of calls is the only thing that can differ
    // between runs.
    QDateTime now() const override {
        ++calls;
        return QDateTime(QDate(2005, 1, 8), QTime(12, 0));
    }
    qint64 elapsed_ms() const override { return 0; }
    // Mutable because now() is const in the interface and still has to count.
    mutable int calls = 0;
};

TEST_F(DbDialectSql, NowIsTakenOnceForEachRunOfAStatement) {
    // i % 3 spreads the rows over 7, 8 and 9 January at midnight: 17, 17 and 16 of them. Those of
    // the 7th and 8th lie before noon on the 8th, which makes the 34 expected below.
    for (int i = 0; i < 50; ++i) {
        db_->Execute("insert into repos (collection, item_title, date_remind) values ('Agenda', ?, ?)",
                     {QString::number(i), QDateTime(QDate(2005, 1, 7 + i % 3), QTime(0, 0))});
    }
    Counting_clock clock;
    Set_clock(&clock);
    const QString sql = "Select * from repos where date_remind <= now() or date_expiry <= now() ";
    EXPECT_EQ(titles(sql).size(), 34);
    // The statement names now() twice and looks at 50 rows, yet the clock is asked once, so each
    // row is measured against the same moment.
    EXPECT_EQ(clock.calls, 1);
    // The same statement run again takes the time again.
    titles(sql);
    EXPECT_EQ(clock.calls, 2);
    // The program's clock points at a local object, so it has to be set back before the object
    // goes out of scope. The checks above are EXPECTs, which let the test run on to this line when
    // one fails.
    Set_clock(nullptr);
}

TEST_F(DbDialectSql, LikeValLenAndCaseInSql) {
    file_.add_items({{"Books", "Novels", "War and Peace", "long"},
                     {"Books", "novels", "10", "x"},
                     {"Books", "essays", "9", "a longer content"},
                     {"Books", "essays", "?", ""}});
    // val gives 0 for a title without a number, so "War and Peace" comes before 10; ordered as
    // text it would be the other way round. The same holds for "?" before 9 in the next query.
    EXPECT_EQ(titles("select * from repos where cat like '*NOV*' order by val(item_title)"),
              (QStringList{"War and Peace", "10"}));
    EXPECT_EQ(titles("select * from repos where cat='ESSAYS' order by  val(item_title)"), (QStringList{"?", "9"}));
    EXPECT_EQ(titles("select * from repos where item_title like '[?]'"), QStringList{"?"});
    // "long" has exactly four characters and stays out.
    EXPECT_EQ(titles("select * from repos where len(item_content)> 4"), QStringList{"9"});
    EXPECT_EQ(titles("select * from repos where item_title not like '*a*' and cat like 'n*'"), QStringList{"10"});
    // Bytes that only decode to ASCII (an overlong form of "A") match as the full matcher reads them.
    EXPECT_EQ(titles("select * from repos where cast(x'C181' as text) like '*a*' and item_title='?'"),
              QStringList{"?"});
    // "Novels" and "novels" count as one category, as do the two "essays" rows, which leaves two.
    auto cats = db_->OpenRecordset("select distinct cat from repos order by cat");
    EXPECT_EQ(cats->RecordCount(), 2);
    EXPECT_EQ(titles("select * from repos where collection='BOOKS' and item_title='war AND peace'"),
              QStringList{"War and Peace"});
    // Letters beyond ASCII ignore case in like. Comparisons and the unique index use the engine's NOCASE, which every
    // tool that opens the file shares: it ignores the case of ASCII letters only.
    file_.add_item({"Journal", QString::fromUtf8("Ärger"), QString::fromUtf8("Über")});
    EXPECT_EQ(titles(QString::fromUtf8("select * from repos where cat like 'äRGER'")),
              QStringList{QString::fromUtf8("Über")});
    // Found because the "Ä" is the same letter on both sides and the rest differs only in ASCII
    // case. The next query starts with "ä" and finds nothing.
    EXPECT_EQ(titles(QString::fromUtf8("select * from repos where cat='ÄRGER'")),
              QStringList{QString::fromUtf8("Über")});
    EXPECT_TRUE(titles(QString::fromUtf8("select * from repos where cat='äRGER'")).isEmpty());
    try {
        // Differs from the stored row only in the case of ASCII letters, so the unique index takes
        // it for the same item.
        file_.add_item({"journal", QString::fromUtf8("ÄRGER"), QString::fromUtf8("Über")});
        ADD_FAILURE() << "no duplicate-key error";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::duplicate_key);
    }
}

TEST_F(DbDialectSql, NonDateInCvdateOrderIsATypeMismatch) {
    file_.add_items({{"Journal", "", "1/8/2005"}, {"Journal", "", "not a date"}});
    try {
        // Sorting needs the value of both rows before the first can be returned, so the error
        // comes from opening the record set and not from a later MoveNext.
        db_->OpenRecordset("select * from repos where collection='Journal' order by cvdate(item_title) desc");
        FAIL() << "no error";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::type_mismatch);
    }
    // The same connection keeps working after the error.
    EXPECT_EQ(titles("select * from repos where collection='Journal' order by item_title"),
              (QStringList{"1/8/2005", "not a date"}));
}

// "A" has no row in cat_seq, so its position is null, and null sorts before any number. "c" and
// "b" follow by their positions 1 and 2 and not by the alphabet. The join finds "Books" / "c"
// under "BOOKS" / "C", as the comparison ignores ASCII case.
TEST_F(DbDialectSql, LeftJoinOrdersCategoriesWithoutPositionFirst) {
    file_.add_items({{"Books", "b"}, {"Books", "A"}, {"Books", "c"}});
    file_.add_cat_seq("BOOKS", "C", 1);
    file_.add_cat_seq("Books", "b", 2);
    auto rs = db_->OpenRecordset(
        "select distinct cat_seq.seq,repos.cat from repos left join cat_seq on repos.collection=cat_seq.collection "
        "and repos.cat=cat_seq.cat where repos.collection='books' order by cat_seq.seq,repos.cat");
    QStringList cats;
    while (!rs->Eof()) {
        cats << rs->Field("cat").toString();
        rs->MoveNext();
    }
    EXPECT_EQ(cats, (QStringList{"A", "c", "b"}));
}

// Every text of an item that the program writes is stored composed, whichever statement writes it; bytes that are no
// UTF-8, and values that are no text, stay byte for byte. A row stored decomposed before is still found by its text.
TEST_F(DbDialectSql, TheProgramStoresItemTextsComposed) {
    // The same words twice: here each accent is a combining mark after its letter, below it is one
    // character with the letter.
    const QString decomposed = QString::fromUtf8("Cre\u0300me bru\u0302le\u0301e");
    const QString composed = QString::fromUtf8("Cr\u00e8me br\u00fbl\u00e9e");
    db_->Execute("insert into repos (collection, cat, mark, item_id, item_title, item_content) values (?,?,?,?,?,?)",
                 {decomposed, decomposed, decomposed, decomposed, decomposed, "x " + decomposed});
    const qint64 nr = db_->LastInsertId();
    // The column name is pasted into the SQL text, since a parameter can stand only for a value;
    // pass nothing but fixed names.
    const auto stored = [&](const char* column) {
        return db_->OpenRecordset(QString("select %1 from repos where item_nr=?").arg(column), {nr})->Field(0);
    };
    for (const char* column : {"collection", "cat", "mark", "item_id", "item_title"})
        EXPECT_EQ(stored(column).toString(), composed) << column;
    EXPECT_EQ(stored("item_content").toString(), "x " + composed);
    EXPECT_EQ(db_->Execute("update repos set item_title = ? where item_nr = ?", {"a" + decomposed, nr}), 1);
    EXPECT_EQ(stored("item_title").toString(), "a" + composed);
    // Letters from beyond the accents of Latin script: Hangul written as its parts, and Greek already composed.
    EXPECT_EQ(db_->Execute("update repos set item_title = ?, item_content = ? where item_nr = ?",
                           {QString::fromUtf8("\u1100\u1161"), QString::fromUtf8("\u03a9\u00e9"), nr}),
              1);
    EXPECT_EQ(stored("item_title").toString(), QString::fromUtf8("\uac00"));
    EXPECT_EQ(stored("item_content").toString(), QString::fromUtf8("\u03a9\u00e9"));

    // A combining mark found wherever it stands in a long text: in the first eight bytes, across two words, in the
    // last bytes after the whole words.
    for (int before = 0; before <= 17; ++before) {
        // The mark takes two bytes, right after the "e". With before = 6 they are bytes 7 and 8
        // counted from 0, one on each side of the border between two eight-byte words. The tail of
        // 0 to 4 letters varies how much follows the mark.
        const QString ascii = QString(before, QLatin1Char('a'));
        const QString tail = QString(before % 5, QLatin1Char('z'));
        EXPECT_EQ(db_->Execute("update repos set item_content = ? where item_nr = ?",
                               {ascii + QString::fromUtf8("e\u0301") + tail, nr}),
                  1);
        EXPECT_EQ(stored("item_content").toString(), ascii + QString::fromUtf8("\u00e9") + tail) << before;
    }

    // Bytes that are no UTF-8 and a blob are kept as they were given.
    db_->Execute(
        "insert into repos (collection, item_title, item_content) values ('b', cast(x'41e9cc81' as text), "
        "x'65cc81')");
    const qint64 raw = db_->LastInsertId();
    // Read through hex to see the stored bytes themselves. E9 announces a sequence that CC does
    // not continue, so the text is not UTF-8 although a valid combining mark follows. The blob
    // holds "e" and its mark, which as text would have been composed to C3A9.
    EXPECT_EQ(db_->OpenRecordset("select hex(item_title) from repos where item_nr=?", {raw})->Field(0).toString(),
              "41E9CC81");
    EXPECT_EQ(db_->OpenRecordset("select hex(item_content) from repos where item_nr=?", {raw})->Field(0).toString(),
              "65CC81");

    // A row another tool stored decomposed is found by the text it holds, and a rename by it reaches it.
    {
        // The program's connection is closed first, and the row goes in through plain SQLite,
        // which stores the text as it is given.
        db_.reset();
        Plain_sqlite tool(file_.path());
        tool.exec(QString("insert into repos (collection, cat, item_title) values ('c', '%1', 't')").arg(decomposed));
        db_ = file_.open();
    }
    // The condition has to find the text in its decomposed form, while the new value is stored
    // composed: two treatments of parameters within one statement.
    EXPECT_EQ(
        db_->Execute("update repos set cat = ? where collection = 'c' and cat = ?", {"d" + decomposed, decomposed}), 1);
    EXPECT_EQ(db_->OpenRecordset("select cat from repos where collection = 'c'")->Field(0).toString(), "d" + composed);
}

}  // namespace
