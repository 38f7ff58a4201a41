/*
 * Checks the printed calendar from the wrapping of a single text to the finished file. Items whose
 * expiry or reminder falls in a range become Print_entry values, which are sorted, turned into
 * text below a heading and handed to an export; the tests step in at each of these stages. The
 * locale, the export and the desktop launcher are replaced through free functions and would
 * outlast a test, so whoever sets one also resets it.
 */
#include "calendar/printable_calendar.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include "calendar_fixture.h"
#include "core/desktop_open.h"
#include "platform/db_transaction.h"
#include "platform/program_folder.h"

namespace {

QString Blanks(int n) {
    return QString(n, ' ');
}

// The width counts the text only, and the indent of 7 comes on top. A line ends at a line break,
// else at the last blank or after the last point that fits, else hard at the width.
TEST(Wrap_text, BreaksAtLineBreaksBlanksAndPointsElseHard) {
    struct Case {
        const char* name;
        QString text;
        int width;
        QString expected;
    };
    const QString hundred = QString(100, 'x');
    const QString word69 = QString(69, 'a') + "b";  // ends exactly at the 70th character
    // With width 6, "abc.defghij" breaks after the point, then "defghij" has no place to break and
    // is cut after six letters. A blank used as the break is dropped, but one that follows a full
    // line starts the next. A break right after a full line adds no empty line.
    const Case cases[] = {
        {"short", "Buy milk", 70, Blanks(7) + "Buy milk"},
        {"hard cut", hundred, 70, Blanks(7) + QString(70, 'x') + "\n" + Blanks(7) + QString(30, 'x')},
        {"word ends at the width", word69 + " next words", 70, Blanks(7) + word69 + "\n" + Blanks(7) + " next words"},
        {"line break at 10", "123456789\r\nrest of it", 70, Blanks(7) + "123456789\n" + Blanks(7) + "rest of it"},
        {"lone line feed", "one\ntwo", 70, Blanks(7) + "one\n" + Blanks(7) + "two"},
        {"blank before the width", "aaaa bbbb cccc", 7,
         Blanks(7) + "aaaa\n" + Blanks(7) + "bbbb\n" + Blanks(7) + "cccc"},
        {"point stays at the end", "abc.defghij", 6, Blanks(7) + "abc.\n" + Blanks(7) + "defghi\n" + Blanks(7) + "j"},
        {"full line then break", QString(70, 'y') + "\r\nz", 70, Blanks(7) + QString(70, 'y') + "\n" + Blanks(7) + "z"},
        {"empty", "", 70, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Wrap_text(c.text, c.width, 7), c.expected) << c.name;
}

TEST(Wrap_text, LongWordsWithoutBlanksEndQuicklyInLinesOfTheWidth) {
    QString text;
    // Only every second piece ends in a line break, so the runs without a place to break are 2000
    // characters long.
    for (int i = 0; i < 200; ++i) text += QString(1000, QChar('a' + i % 26)) + (i % 2 ? "\r\n" : "");
    QElapsedTimer t;
    t.start();
    const QString wrapped = Wrap_text(text, 70, 7);
    EXPECT_LT(t.elapsed(), 2000);
    const QStringList lines = wrapped.split('\n');
    EXPECT_GT(lines.size(), 200 * 1000 / 70);
    // 70 characters of text and 7 of indent.
    for (const QString& line : lines) EXPECT_LE(line.size(), 77);
    // The letter "a" fills the pieces 0, 26 and so on up to 182, eight in all, so wrapping has
    // lost no character and repeated none.
    EXPECT_EQ(wrapped.count('a'), 8 * 1000);
}

TEST(Wrap_text, ANonPositiveWidthStillEnds) {
    // Each line takes at least one character; with none taken, the loop over the text would not
    // end.
    EXPECT_EQ(Wrap_text("abc", 0, 0), "a\nb\nc");
}

TEST(Format_print_date, ShowsTheYearOnlyOutsideTheCurrentOne) {
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The current year is that of the day passed in, not of the system clock, which keeps the
    // result fixed.
    EXPECT_EQ(Format_print_date(At(2005, 3, 4, 9, 5), QDate(2005, 6, 1)), "Mar-04 09:05");
    EXPECT_EQ(Format_print_date(At(2006, 12, 31, 23, 59), QDate(2005, 6, 1)), "2006-Dec-31 23:59");
    Reset_regional_locale();
}

using Printable_calendar = Calendar_test;

// Leaves out the month and the contents, enough to compare order and headings within one month.
QStringList Lines_of(const std::vector<Print_entry>& entries) {
    QStringList lines;
    for (const Print_entry& e : entries) lines << e.when.toString("dd hh:mm") + e.head;
    return lines;
}

TEST_F(Printable_calendar, RemindersComeBeforeTheirExpiryAndEqualOnesAreNotRepeated) {
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Expiry and reminder both lie in the range but differ, so the item is printed twice; "Same"
    // below, with equal times, only once as an expiry.
    Add("Dentist", At(2005, 3, 2, 9), At(2005, 3, 2, 8), {}, "Health");
    Add("Same", At(2005, 3, 1, 12), At(2005, 3, 1, 12), {}, "Misc");
    // The last minute of the last day still belongs to the range, while midnight of the next day
    // below does not.
    Add("Late", At(2005, 3, 3, 23, 59), {}, {}, "");
    Add("Next day", At(2005, 3, 4));
    // The expiry is outside the range but the reminder is inside, so only a reminder line appears,
    // and it names the expiry.
    Add("Early reminder", At(2005, 3, 10), At(2005, 3, 1, 7));
    Add("Before", At(2005, 2, 28, 23, 59));
    const auto entries = Collect_print_entries(*GLB_database, QDate(2005, 3, 1), QDate(2005, 3, 3));
    EXPECT_EQ(Lines_of(entries),
              (QStringList{
                  "01 07:00 (R) work: Early reminder (expires " + General_date_time(At(2005, 3, 10)) + ")",
                  "01 12:00 (E) Same",
                  "02 08:00 (R) Health: Dentist (expires " + General_date_time(At(2005, 3, 2, 9)) + ")",
                  "02 09:00 (E) Health: Dentist",
                  "03 23:59 (E) : Late",
              }));
    Reset_regional_locale();
}

TEST_F(Printable_calendar, TextHasTheHeadingTheLinesAndTheWrappedContents) {
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // The "Misc" category is not printed, and contents of blanks alone add no line.
    std::vector<Print_entry> entries{
        Make_print_entry(false, At(2005, 3, 1, 9), "Misc", "Blank content", "   ", {}),
        Make_print_entry(false, At(2005, 3, 1, 10), "Home", "Price \xc2\xa7 list", "bread\r\nmilk", {}),
    };
    const QString text = Print_calendar_text(entries, QDate(2005, 3, 1), QDate(2005, 3, 3), At(2005, 2, 27, 8, 15));
    EXPECT_EQ(text, Blanks(15) +
                        "27/02/05 08:15 - Calendar from 01/03/05 to 03/03/05\n\n"
                        "Mar-01 09:00 (E) Blank content\n"
                        "Mar-01 10:00 (E) Home: Price \xc2\xa7 list\n" +
                        Blanks(7) + "bread\n" + Blanks(7) + "milk\n");
    Reset_regional_locale();
}

TEST_F(Printable_calendar, EntriesOfTheSameMinuteFollowTheirTextWithoutRegardToCase) {
    std::vector<Print_entry> entries{
        Make_print_entry(true, At(2005, 3, 1, 9), "b", "x", "", At(2005, 3, 2)),
        Make_print_entry(false, At(2005, 3, 1, 9), "B", "y", "", {}),
        Make_print_entry(false, At(2005, 3, 1, 9), "a", "z", "", {}),
        Make_print_entry(false, At(2005, 3, 1, 8, 59), "zz", "first", "", {}),
    };
    // The time decides first, so 08:59 leads despite its "zz". Within a minute the heads are
    // compared: (E) comes before (R), and "a" before "B", which a comparison by character code
    // would turn round.
    Sort_print_entries(entries);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].head, " (E) zz: first");
    EXPECT_EQ(entries[1].head, " (E) a: z");
    EXPECT_EQ(entries[2].head, " (E) B: y");
    EXPECT_TRUE(entries[3].head.startsWith(" (R) b: x"));
}

// Collects exported texts instead of letting them be written. The hook holds a pointer to this
// object, so the destructor removes it before the list goes away.
class Recording_export {
public:
    Recording_export() {
        Set_calendar_text_export([this](const QString& t) {
            texts << t;
            return true;
        });
    }
    ~Recording_export() { Set_calendar_text_export(nullptr); }
    QStringList texts;
};

TEST_F(Printable_calendar, ARangeEndingBeforeItStartsIsRefusedWithAMessage) {
    Recording_export out;
    // Lies between the two days, so a range quietly swapped into order would print it and the test
    // would notice.
    Add("Dentist", At(2005, 3, 2, 9));
    EXPECT_FALSE(Print_calendar(QDate(2005, 3, 5), QDate(2005, 3, 1)));
    EXPECT_TRUE(out.texts.isEmpty());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("before the first day"));
}

TEST_F(Printable_calendar, TenYearsOfFiftyThousandEntriesPrintInReasonableTime) {
    {
        Database& d = *GLB_database;
        // One transaction for the whole fill spares a commit per row, and its block ends before
        // the printing is timed.
        Transaction fill(d);
        for (int i = 0; i < 50000; ++i) {
            // The last item starts 49999 times 6311 seconds after 1 January 2000, about 315.5
            // million, just short of the 3653 days in the range, so all 50000 are printed.
            const QDateTime e = At(2000, 1, 1).addSecs(qint64(i) * 6311);  // spread over ten years
            d.Execute(
                "insert into repos (collection, cat, item_title, item_content, date_expiry, date_remind) values "
                "('Agenda', 'work', ?, ?, ?, ?)",
                {"Item " + QString::number(i), QString(150, 'c') + " end", e, e});
        }
        fill.Commit();
    }
    Recording_export out;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(Print_calendar(QDate(2000, 1, 1), QDate(2009, 12, 31)));
    EXPECT_LT(t.elapsed(), 20000);
    ASSERT_EQ(out.texts.size(), 1);
    EXPECT_EQ(out.texts[0].count(" (E) "), 50000);
    // Each reminder equals its expiry and is therefore not printed by itself.
    EXPECT_EQ(out.texts[0].count(" (R) "), 0);
}

TEST_F(Printable_calendar, TheExportIsPrivateWholeAndOpened) {
    QList<QUrl> opened;
    Set_desktop_launcher([&opened](const QUrl& url, std::function<void(bool)> done) {
        opened << url;
        done(true);
    });
    Add("Dentist", At(2005, 1, 9, 9), {}, {}, "Health", "Bring the card");
    ASSERT_TRUE(Print_calendar(QDate(2005, 1, 9), QDate(2005, 1, 9)));
    // Reset before the first check that can leave the test early, since the launcher refers to the
    // local list.
    Set_desktop_launcher(nullptr);
    ASSERT_EQ(opened.size(), 1);
    const QString path = opened[0].toLocalFile();
    EXPECT_TRUE(path.startsWith(Private_temp_folder()));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(" (E) Health: Dentist\n" + Blanks(7) + "Bring the card\n"));
    // The result has to be empty: neither the group nor others may read or write the file.
    EXPECT_EQ(f.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // No partial file may be left beside the finished one.
    EXPECT_FALSE(QFile::exists(path + ".part"));
}

}  // namespace
