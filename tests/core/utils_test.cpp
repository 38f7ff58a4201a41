/*
 * Checks the general helpers for SQL text, dates, lines, numbers, paths, the date hotkey and
 * counted nouns. Most tests run a table of inputs and expected results, and print the input or
 * locale when a case fails. Results that depend on region or clock are fixed by Locale_scope and
 * Fake_clock, which act on global state for as long as they are in scope. The path tests work on
 * real files in a temporary folder, and the hotkey tests on real Qt text boxes.
 */
#include "core/utils.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>

#include "core/common.h"
#include "platform/db_engine.h"
#include "support/test_env.h"

namespace {

// Sets the regional locale for one scope. The destructor calls the general reset and doesn't bring
// back an earlier locale, so scopes should follow each other rather than nest.
class Locale_scope {
public:
    explicit Locale_scope(const char* name) { Set_regional_locale(QLocale(QString::fromLatin1(name))); }
    ~Locale_scope() { Reset_regional_locale(); }
};

// An afternoon time with single-digit day, month and second, so that zero padding and the 12-hour
// clock both show in the results.
const QDateTime kSample(QDate(2005, 1, 8), QTime(17, 50, 3));

// Pattern characters and double quotes pass through untouched; making them literal is the job of
// Like_escape.
TEST(Sql_text, Sql_quote_doubles_single_quotes_and_nothing_else) {
    const struct {
        QString in, out;
    } cases[] = {
        {"", ""},       {"it's", "it''s"},          {"''", "''''"}, {"?", "?"}, {"***", "***"},
        {"??*", "??*"}, {"a\"[b]*?#", "a\"[b]*?#"}, {"'", "''"},
    };
    for (const auto& c : cases) EXPECT_EQ(Sql_quote(c.in), c.out) << c.in.toStdString();
}

// Each of ? * # and [ is wrapped in brackets of its own. A closing bracket needs none, since it
// means nothing without an opening one: "[x]" becomes "[[]x]".
TEST(Sql_text, Like_escape_makes_pattern_characters_match_themselves) {
    const struct {
        QString in, out;
    } cases[] = {
        {"", ""},         {"plain text", "plain text"}, {"?", "[?]"},     {"a*b", "a[*]b"}, {"#1", "[#]1"},
        {"[x]", "[[]x]"}, {"*?#[", "[*][?][#][[]"},     {"it's", "it's"},
    };
    for (const auto& c : cases) EXPECT_EQ(Like_escape(c.in), c.out) << c.in.toStdString();
    // Text for a LIKE pattern inside a quoted literal needs both steps: "it's *" becomes "it's
    // [*]" and then "it''s [*]".
    EXPECT_EQ(Sql_quote(Like_escape("it's *")), "it''s [*]");
}

// The text goes into queries, so it must keep one form under every locale, and midnight must still
// be written out as 00:00:00.
TEST(Dates, Sql_date_time_ignores_the_regional_settings) {
    for (const char* name : {"en_US", "de_DE", "ja_JP", "C", "sk_SK"}) {
        Locale_scope loc(name);
        EXPECT_EQ(Sql_date_time(kSample), "2005-01-08 17:50:03") << name;
        EXPECT_EQ(Sql_date_time(QDateTime(QDate(2005, 11, 30), QTime(0, 0, 0))), "2005-11-30 00:00:00") << name;
    }
}

// Only the separator follows the locale; the order stays year, month, day, even for en_US. The
// overload for a bare date must agree with the one for a date and time.
TEST(Dates, Format_date_uses_the_regional_date_separator) {
    const struct {
        const char* locale;
        QString ymd, full;
    } cases[] = {
        {"en_US", "2005/01/08", "2005/01/08 17:50:03"}, {"de_DE", "2005.01.08", "2005.01.08 17:50:03"},
        {"nl_NL", "2005-01-08", "2005-01-08 17:50:03"}, {"sk_SK", "2005.01.08", "2005.01.08 17:50:03"},
        {"hu_HU", "2005.01.08", "2005.01.08 17:50:03"}, {"ja_JP", "2005/01/08", "2005/01/08 17:50:03"},
        {"C", "2005/01/08", "2005/01/08 17:50:03"},
    };
    for (const auto& c : cases) {
        Locale_scope loc(c.locale);
        EXPECT_EQ(Format_date_ymd(kSample), c.ymd) << c.locale;
        EXPECT_EQ(Format_date_ymd(kSample.date()), c.ymd) << c.locale;
        EXPECT_EQ(Format_date_time(kSample), c.full) << c.locale;
    }
}

// The reverse of Format_date_ymd: the order follows the locale but the separator stays a slash, so
// de_DE gives "dd/MM/yyyy" and not dots.
TEST(Dates, Short_date_format_follows_the_order_of_day_month_and_year) {
    const struct {
        const char* locale;
        QString format;
    } cases[] = {
        {"en_US", "MM/dd/yyyy"}, {"en_GB", "dd/MM/yyyy"}, {"de_DE", "dd/MM/yyyy"}, {"fr_FR", "dd/MM/yyyy"},
        {"ja_JP", "yyyy/MM/dd"}, {"hu_HU", "yyyy/MM/dd"}, {"zh_CN", "yyyy/MM/dd"}, {"C", "dd/MM/yyyy"},
    };
    for (const auto& c : cases) {
        Locale_scope loc(c.locale);
        EXPECT_EQ(Short_date_format(), c.format) << c.locale;
    }
    // The year shows whole: 1900, 2000 and 9999 are told apart.
    Locale_scope loc("de_DE");
    EXPECT_EQ(QDate(9999, 12, 31).toString(Short_date_format()), "31/12/9999");
    // With a two-digit year both dates would read 01/01/00.
    EXPECT_NE(QDate(1900, 1, 1).toString(Short_date_format()), QDate(2000, 1, 1).toString(Short_date_format()));
}

// Day 0 is 30 December 1899 and the fraction is the time of day, so 1.5 is noon on the 31st.
// Before day 0 the fraction still counts forward from midnight: -1.25 is the 29th (-1) at 06:00
// (.25), not 18:00 on the 28th.
TEST(Dates, Ole_day_numbers_round_trip) {
    const struct {
        QDateTime date;
        double ole;
    } cases[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},   {QDateTime(QDate(1899, 12, 31), QTime(12, 0)), 1.5},
        {QDateTime(QDate(2005, 1, 8), QTime(0, 0)), 38360.0}, {QDateTime(QDate(2005, 1, 8), QTime(18, 0)), 38360.75},
        {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Db_date_value(c.date), c.ole) << c.date.toString().toStdString();
        EXPECT_EQ(Db_date_time(c.ole), c.date) << c.ole;
    }
    // 17:50:03 is 64203 of 86400 seconds, a fraction a double can't hold exactly, so the way back
    // has to round to reach the same time.
    EXPECT_EQ(Db_date_time(Db_date_value(kSample)), kSample);
    // A fraction that rounds up to a whole day lands on the next midnight, not on an invalid time.
    EXPECT_EQ(Db_date_time(38360.9999999999), QDateTime(QDate(2005, 1, 9), QTime(0, 0)));
}

// One minute before midnight must stay on its own day, so the time is cut off and not rounded. Day
// numbers and QDateTime values take separate overloads, and both are checked.
TEST(Dates, Date_part_cuts_to_midnight) {
    const QDateTime late(QDate(2005, 1, 8), QTime(23, 59));
    const QDateTime midnight(QDate(2005, 1, 8), QTime(0, 0));
    EXPECT_EQ(Date_part(Db_date_value(late)), midnight);
    EXPECT_EQ(Date_part(late), midnight);
    EXPECT_EQ(Date_part(Db_date_value(midnight)), midnight);
}

// The limit itself doesn't count as before: the last second of 19 September gives true and the
// midnight after it false.
TEST(Dates, Before_2002_09_20_reads_the_clock) {
    const struct {
        QDateTime now;
        bool before;
    } cases[] = {
        {QDateTime(QDate(2002, 9, 19), QTime(23, 59, 59)), true},
        {QDateTime(QDate(2002, 9, 20), QTime(0, 0)), false},
        {QDateTime(QDate(2024, 1, 1), QTime(0, 0)), false},
    };
    for (const auto& c : cases) {
        Fake_clock clock(c.now);
        EXPECT_EQ(Before_2002_09_20(), c.before) << c.now.toString().toStdString();
    }
}

// A carriage return or a line feed alone ends the first line, so the order of a mixed pair doesn't
// matter. Text that starts with a break has an empty first line.
TEST(Lines, First_line_and_ampersands) {
    const struct {
        QString in, first;
    } lines[] = {
        {"no break", "no break"}, {"\r\nsecond", ""}, {"one\r\ntwo", "one"}, {"lf\nonly", "lf"},
        {"a\rb\rc", "a"},         {"", ""},           {"\nsecond", ""},      {"a\n\rb", "a"},
    };
    for (const auto& c : lines) {
        EXPECT_EQ(First_line(c.in), c.first);
        EXPECT_EQ(First_line_of_link(c.in), c.first);
    }
    // Qt reads a single ampersand in a label as a shortcut mark and shows a doubled one as a plain
    // "&". Each is doubled by itself, so "&&" becomes four.
    const struct { QString in, out; } amps[] = {{"", ""}, {"a&b", "a&&b"}, {"&&", "&&&&"}, {"none", "none"}};
    for (const auto& c : amps) EXPECT_EQ(Double_ampersands(c.in), c.out);
    EXPECT_EQ(Ui_text("Password:"), "Password:");
}

// Dots are removed only where the locale's decimal sign is a comma. Under de_DE "1.5" therefore
// becomes "15", while en_US keeps it as a decimal number.
TEST(Lines, Remove_thousand_separators_under_a_decimal_comma_only) {
    const struct {
        const char* locale;
        QString in, out;
    } cases[] = {
        {"en_US", "1.5", "1.5"},
        {"de_DE", "1.5", "15"},
        {"de_DE", "1.234.567,5", "1234567,5"},
        {"fr_FR", "12", "12"},
    };
    for (const auto& c : cases) {
        Locale_scope loc(c.locale);
        QString s = c.in;
        EXPECT_EQ(Remove_thousand_separators(s), c.out) << c.locale;
        // The argument is changed in place as well as returned, so both must hold the result.
        EXPECT_EQ(s, c.out) << c.locale;
    }
}

// Each end loses at most one quote, and an unpaired quote goes too. A lone quote is at both ends
// at once and must be removed just once; of three quotes the middle one stays.
TEST(Paths, Strip_quotes_removes_one_pair_at_most) {
    const struct {
        QString in, out;
    } cases[] = {
        {"\"a b\"", "a b"}, {"\"", ""}, {"\"a", "a"}, {"a\"", "a"}, {"\"\"\"", "\""}, {"", ""}, {"plain", "plain"},
    };
    for (const auto& c : cases) {
        QString s = c.in;
        Strip_quotes(s);
        EXPECT_EQ(s, c.out) << c.in.toStdString();
    }
}

// The extension starts at the last dot of the name, so "b.c.txt" gives "b.c" and ".hidden" gives
// nothing. A dot in a folder's name doesn't count. A file directly under the root keeps "/" as its
// folder, and a colon isn't a separator.
TEST(Paths, Folder_and_file_name_parts) {
    const struct {
        QString path, folder, name, bare;
    } cases[] = {
        {"/home/u/b.txt", "/home/u", "b.txt", "b"},
        {"/x", "/", "x", "x"},
        {"b.txt", "", "b.txt", "b"},
        {"/home/u/", "/home/u", "", ""},
        {"/a.d/b", "/a.d", "b", "b"},
        {"/a/b.c.txt", "/a", "b.c.txt", "b.c"},
        {"/a/.hidden", "/a", ".hidden", ""},
        {"C:x.txt", "", "C:x.txt", "C:x"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Folder_of(c.path), c.folder) << c.path.toStdString();
        EXPECT_EQ(File_name_of(c.path), c.name) << c.path.toStdString();
        EXPECT_EQ(File_name_without_extension(c.path), c.bare) << c.path.toStdString();
    }
}

// Builds a small folder tree with a hidden file, a name containing brackets, a filled subfolder
// and an empty one. The temporary folder is removed with the fixture.
class Path_exist_test : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        for (const char* f : {"file.txt", ".hidden", "br[1].txt", "sub/inner.dat"}) {
            // The parent folder has to exist before the file is opened, since opening a file for
            // writing doesn't create folders; "sub/inner.dat" depends on it.
            QDir().mkpath(QFileInfo(root + "/" + f).path());
            QFile file(root + "/" + f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        QDir().mkpath(root + "/empty");
    }
    QTemporaryDir dir;
    QString root;
};

// Only * and ? act as wildcards. Brackets stand for themselves, so "/br[1]*" finds the file while
// "/b[r]*" doesn't match "br[1].txt". Names are case-sensitive, a trailing slash asks for a
// folder, and a pattern on an empty folder finds nothing, because "." and ".." don't count.
TEST_F(Path_exist_test, Files_folders_and_patterns) {
    const struct {
        QString path;
        bool exists;
    } cases[] = {
        {"", false},          {"   ", false},    {"/file.txt", true},       {"/.hidden", true},
        {"/sub", true},       {"/sub/", true},   {"/file.txt/", false},     {"/missing.txt", false},
        {"/FILE.TXT", false}, {"/*.txt", true},  {"/*.none", false},        {"/fi?e.txt", true},
        {"/.hid*", true},     {"/sub/*", true},  {"/empty/*", false},       {"/br[1].txt", true},
        {"/br[1]*", true},    {"/b[r]*", false}, {"/nowhere/*.txt", false},
    };
    for (const auto& c : cases) {
        // Blank paths go in as they are; with root in front, the empty one would name a folder
        // that exists.
        const QString path = c.path.trimmed().isEmpty() ? c.path : root + c.path;
        EXPECT_EQ(Path_exist(path), c.exists) << path.toStdString();
    }
}

// A failed lookup gives false like an absent file, but also leaves a trace line. Four calls must
// leave three lines, because a plain missing file isn't an error.
TEST_F(Path_exist_test, Lookup_errors_are_traced_and_give_false) {
    Temp_program_env env;
    Set_trace_on(true);
    // Two links that point at each other never lead to a file, so resolving either one fails.
    QFile::link(root + "/loop_b", root + "/loop_a");
    QFile::link(root + "/loop_a", root + "/loop_b");
    const QString too_long = root + "/" + QString(300, 'n');
    EXPECT_FALSE(Path_exist(too_long));
    EXPECT_FALSE(Path_exist(root + "/loop_a"));
    // The part before the null character names a real file, so a lookup that stopped there would
    // wrongly give true.
    EXPECT_FALSE(Path_exist(root + "/file.txt" + QChar(0) + "x"));
    EXPECT_FALSE(Path_exist(root + "/missing"));
    Set_trace_on(false);
    QFile trace(env.file("trace.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(trace.readAll()).split('\n', Qt::SkipEmptyParts);
    // Stops on a wrong count, since the checks below index the lines by the order of the calls.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("Path_exist(filepath$) - err = 52 ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" - " + too_long));
    EXPECT_TRUE(lines[1].contains("Path_exist(filepath$) - err = 76 ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" - " + root + "/loop_a"));
    EXPECT_TRUE(lines[2].contains("Path_exist(filepath$) - err = 52 ")) << lines[2].toStdString();
}

// Holds the locale and the clock fixed for the whole test, so the inserted stamp is known in
// advance.
class Hotkey_test : public ::testing::Test {
protected:
    Hotkey_test() : loc("en_US"), clock(QDateTime(QDate(2005, 1, 8), QTime(17, 50, 3))) {}
    QString stamp() const { return General_date_time(Now()); }
    Locale_scope loc;
    Fake_clock clock;
};

// The stamp and one space go in at the start of the selection, and the selected text is kept: with
// "bc" selected in "abcdef" the result still ends in "bcdef". The stamp has 17 characters, so the
// caret ends up 18 places further on, for example at 19 after starting from 1.
TEST_F(Hotkey_test, Inserts_at_the_caret_in_every_kind_of_box) {
    const QString s = "1/8/05 5:50:03 PM";
    ASSERT_EQ(stamp(), s);
    const struct {
        QString text;
        int sel_start, sel_end;  // sel_start == sel_end: a caret without selection
        QString result;
        int caret;
    } cases[] = {
        {"", 0, 0, s + " ", static_cast<int>(s.size()) + 1},
        {"abcdef", 3, 3, "abc" + s + " def", 3 + static_cast<int>(s.size()) + 1},
        {"abcdef", 6, 6, "abcdef" + s + " ", 6 + static_cast<int>(s.size()) + 1},
        {"abcdef", 1, 3, "a" + s + " bcdef", 1 + static_cast<int>(s.size()) + 1},
        {"abcdef", 3, 1, "a" + s + " bcdef", 1 + static_cast<int>(s.size()) + 1},
    };
    for (const auto& c : cases) {
        QLineEdit line(c.text);
        // A case with the end before the start gives a negative length, which makes QLineEdit
        // select backwards. The insertion must still happen at the lower position.
        line.setSelection(c.sel_start, c.sel_end - c.sel_start);
        if (c.sel_start == c.sel_end) line.setCursorPosition(c.sel_start);
        Insert_date_time_hotkey(&line, 84, 3);
        EXPECT_EQ(line.text(), c.result);
        EXPECT_EQ(line.cursorPosition(), c.caret);
        EXPECT_FALSE(line.hasSelectedText());

        QPlainTextEdit plain(c.text);
        QTextCursor pc = plain.textCursor();
        pc.setPosition(c.sel_start);
        // Keeping the anchor selects from sel_start to sel_end, so the reversed case leaves the
        // caret in front of the anchor.
        pc.setPosition(c.sel_end, QTextCursor::KeepAnchor);
        plain.setTextCursor(pc);
        Insert_date_time_hotkey(&plain, 84, 3);
        EXPECT_EQ(plain.toPlainText(), c.result);
        EXPECT_EQ(plain.textCursor().position(), c.caret);

        QTextEdit rich;
        rich.setPlainText(c.text);
        QTextCursor rc = rich.textCursor();
        rc.setPosition(c.sel_start);
        rc.setPosition(c.sel_end, QTextCursor::KeepAnchor);
        rich.setTextCursor(rc);
        Insert_date_time_hotkey(&rich, 84, 3);
        EXPECT_EQ(rich.toPlainText(), c.result);
        EXPECT_EQ(rich.textCursor().position(), c.caret);
    }
}

// The first four cases keep the accepted key and change the modifier value, and the last two do
// the opposite; one match alone must not insert anything.
TEST_F(Hotkey_test, Other_keys_and_modifiers_leave_the_box_alone) {
    const struct { int key, shift; } cases[] = {{84, 2}, {84, 1}, {84, 7}, {84, 0}, {83, 3}, {116, 3}};
    for (const auto& c : cases) {
        QLineEdit line("abc");
        line.setCursorPosition(1);
        Insert_date_time_hotkey(&line, c.key, c.shift);
        EXPECT_EQ(line.text(), "abc") << c.key << " " << c.shift;
    }
}

// The overload for key events reports whether it inserted. The modifiers must match exactly:
// Control alone is too little, and adding Alt is refused as well.
TEST_F(Hotkey_test, Key_events_map_their_modifiers) {
    const struct {
        Qt::KeyboardModifiers mods;
        bool inserted;
    } cases[] = {
        {Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::ControlModifier, false},
        {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, false},
    };
    for (const auto& c : cases) {
        QLineEdit line;
        const QKeyEvent ev(QEvent::KeyPress, Qt::Key_T, c.mods);
        EXPECT_EQ(Insert_date_time_hotkey(&line, &ev), c.inserted);
        EXPECT_EQ(line.text().isEmpty(), !c.inserted);
    }
}

// Separators, year length and the 12- or 24-hour clock all come from the locale here, so en_GB
// shows four year digits where de_DE shows two.
TEST(Regional, General_date_time_has_seconds_and_no_time_zone) {
    const struct {
        const char* locale;
        QString text;
    } cases[] = {
        {"en_US", "1/8/05 5:50:03 PM"},
        {"de_DE", "08.01.05 17:50:03"},
        {"en_GB", "08/01/2005 17:50:03"},
    };
    for (const auto& c : cases) {
        Locale_scope loc(c.locale);
        EXPECT_EQ(General_date_time(kSample), c.text) << c.locale;
    }
}

}  // namespace

// Counts in messages: the singular for exactly one, the plural for any other count.
TEST(Count_text, OneIsSingularEveryOtherCountPlural) {
    // A null plural stands for the regular form with "s"; irregular words such as "entries" are
    // passed in. The count -1 takes the plural too, so the sign isn't ignored.
    const struct {
        qint64 count;
        const char* singular;
        const char* plural;
        const char* want;
    } cases[] = {
        {0, "file", nullptr, "0 files"},        {1, "file", nullptr, "1 file"},
        {2, "file", nullptr, "2 files"},        {1, "entry", "entries", "1 entry"},
        {11, "entry", "entries", "11 entries"}, {-1, "record", nullptr, "-1 records"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Count_text(c.count, c.singular, c.plural ? QString(c.plural) : QString()), c.want) << c.want;
    // Gives the noun without the number and accepts fractions, so 1.5 counts as a plural.
    EXPECT_EQ(Count_noun(1.0, "sec"), "sec");
    EXPECT_EQ(Count_noun(1.5, "sec"), "secs");
}
