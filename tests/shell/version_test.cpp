/*
 * Pins down the texts the program shows about itself: the current version, the version history,
 * the about text and the shipped readmes. The history is checked line by line for its layout,
 * numbering and dates, and the other texts are compared with it or with fixed strings. Locale,
 * edition and titles are global, so the tests that change them put them back, the locale through a
 * scope object and the others by hand. The last test goes through the real text window and needs
 * an open database.
 */
#include "shell/version.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringList>

#include "core/edition.h"
#include "core/utils.h"
#include "platform/dialogs.h"
#include "shell/f_msgbox.h"
#include "support/edition_for_test.h"
#include "support/test_db.h"

namespace {

// Sets the regional locale for one block and resets it at the block's end, also when a failed
// ASSERT leaves the test early. It stores no earlier locale, so the scopes here follow one another
// instead of nesting.
class Locale_scope {
public:
    explicit Locale_scope(const QLocale& l) { Set_regional_locale(l); }
    ~Locale_scope() { Reset_regional_locale(); }
};

// The readme that ships with each edition (the image viewer's maker entry opens it) tells what is true of the
// program now: every command is built.
TEST(Version, TheShippedReadmesClaimNothingIsMissing) {
    for (const char* name : {"readme.txt", "brdc_readme.txt"}) {
        QFile file(QStringLiteral(ORVANE_DATA_DIR "/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QString text = QString::fromUtf8(file.readAll());
        for (const char* claim : {"not there yet", "not built yet", "not available yet"})
            EXPECT_FALSE(text.contains(QLatin1String(claim), Qt::CaseInsensitive)) << name << ": " << claim;
        // An empty or cut-off readme would pass the checks above, so one sentence has to be
        // present too.
        EXPECT_TRUE(text.contains("Every command of the menus")) << name;
    }
}

TEST(Version, CurrentVersionReadsFromTheNewestEntry) {
    {
        Locale_scope english(QLocale(QLocale::English, QLocale::UnitedStates));
        // The newest entry is 20^050101.3) in the 4.0.xx group: its number 20 gives 4.0.20 and its
        // date 050101 gives 01/Jan/2005.
        EXPECT_EQ("4.0.20 (01/Jan/2005)", Get_version());
        // With true, the history function returns just the version string and not the list of
        // changes.
        EXPECT_EQ(Get_version(), Version_history_text(true));
    }
    {
        // The locale's own separator and month name, whose abbreviation point is not doubled.
        Locale_scope scope(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ("4.0.20 (01.Jan.2005)", Get_version());
    }
    {
        Locale_scope scope(QLocale(QLocale::French, QLocale::France));
        // The point of the French abbreviation stays, because the separator after it is a slash.
        EXPECT_EQ("4.0.20 (01/janv./2005)", Get_version());
    }
}

// One block of the history. Its entries are numbered from `entries` down to 1, and the separator
// line comes after them, not before.
struct Group {
    QString separator;
    int entries;
    QString newest, oldest;  // yymmdd
};

// Walks through the whole history with one line index, so a line that is extra, missing or out of
// place makes the checks fail.
TEST(Version, HistoryKeepsItsFixedForm) {
    const QString text = Version_history_text(false);
    const QStringList lines = text.split("\r\n");
    // The checks below index from the end of the list, so a text that is too short has to stop the
    // test here.
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ("", lines.first());
    EXPECT_EQ("[end of version history]", lines.last());
    EXPECT_EQ("", lines[lines.size() - 2]);
    // Finds a line feed without a carriage return before it, which the split above would leave
    // inside a line.
    EXPECT_FALSE(text.contains(QRegularExpression("[^\r]\n")));

    const Group groups[] = {
        {"------------------------- VERSION 4.0.xx -----------------------------", 20, "050101", "040404"},
        {"------------------------- VERSION 3.2.xx -----------------------------", 53, "040117", "030425"},
        {"------------------------- VERSION 3.1.xx -----------------------------", 66, "030323", "020407"},
    };
    // The space after the bracket is optional because a two-digit number within the day takes its
    // place. Both "19^050101.2) I: " and "17^041031.10)F: " are 16 characters long, so the text
    // starts in the same column.
    const QRegularExpression entry(R"(^(\d\d)\^(\d{6})\.(\d{1,2})\) ?([FIN]): (.+)$)");
    int at = 1;
    int total = 0;
    for (const Group& g : groups) {
        // Starts empty for each group, so the first entry of a group is not compared with the last
        // one of the group above.
        QString previous_date;
        int previous_within = 0;
        for (int nr = g.entries; nr >= 1; --nr, ++at, ++total) {
            ASSERT_LT(at, lines.size());
            const QString& line = lines[at];
            const auto m = entry.match(line);
            ASSERT_TRUE(m.hasMatch()) << line.toStdString();
            EXPECT_EQ(nr, m.captured(1).toInt()) << line.toStdString();
            EXPECT_EQ(16, m.capturedStart(5)) << line.toStdString();  // the text starts at the 17th character
            const QString date = m.captured(2);
            const int within = m.captured(3).toInt();
            if (nr == g.entries) {
                EXPECT_EQ(g.newest, date);
            }
            if (nr == 1) {
                EXPECT_EQ(g.oldest, date);
            }
            // The pattern accepts any six digits; this also rejects impossible dates such as
            // 041331.
            EXPECT_TRUE(QDate::fromString("20" + date, "yyyyMMdd").isValid()) << line.toStdString();
            // Entries of the same day count down by one: after 050101.3 comes 050101.2.
            if (date == previous_date) {
                EXPECT_EQ(previous_within - 1, within) << line.toStdString();
            } else {
                // Dates are fixed-width yymmdd strings within one century, so comparing them as
                // text orders them by time. The number a new day starts with is left open.
                EXPECT_TRUE(previous_date.isEmpty() || date < previous_date) << line.toStdString();
            }
            previous_date = date;
            previous_within = within;
        }
        ASSERT_LT(at, lines.size());
        // After the inner loop the index stands on the line behind entry 1, which has to be the
        // group's separator.
        EXPECT_EQ(g.separator, lines[at]);
        EXPECT_EQ(70, lines[at].size());
        ++at;
    }
    EXPECT_EQ(139, total);
    // Starting from 1, 139 entries and 3 separators bring the index to 143, the empty line before
    // the end marker.
    EXPECT_EQ(lines.size() - 2, at);

    for (const char* example :
         {"19^050101.2) I: In tag map, time threshold for double click detection reduced to 0.3 secs",
          "17^041031.10)F: In searches and filters, error 91 if search string includes parenthesis",
          "53^040117.9) F: Colors of zoom window icon corrected"})
        EXPECT_TRUE(lines.contains(QString::fromLatin1(example))) << example;
}

// Complements the step-by-one check above by making sure that no day stops before its number 1.
TEST(Version, EachDayCountsDownToOne) {
    const QStringList lines = Version_history_text(false).split("\r\n");
    const QRegularExpression entry(R"(^\d\d\^(\d{6})\.(\d{1,2})\))");
    QString day;
    int last_within = 0;
    for (const QString& line : lines) {
        const auto m = entry.match(line);
        // Separators and empty lines are passed over without ending the current day.
        if (!m.hasMatch()) continue;
        // A change of date closes the previous day, whose last number is still in last_within. At
        // the first entry there is no previous day to judge.
        if (m.captured(1) != day) {
            EXPECT_TRUE(day.isEmpty() || last_within == 1) << "day " << day.toStdString() << " ends at " << last_within;
            day = m.captured(1);
        }
        last_within = m.captured(2).toInt();
    }
    // The last day has no successor to trigger the check in the loop. If no line matched at all,
    // the value is still 0 and this fails.
    EXPECT_EQ(1, last_within);
}

TEST(Version, WindowTextHeadingFollowsTheEdition) {
    Locale_scope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const bool saved = GLB_full_edition;
    Set_full_edition_for_test(true);
    const QString full = Version_history_window_text();
    Set_full_edition_for_test(false);
    const QString short_edition = Version_history_window_text();
    // The edition is put back before the comparisons, once both texts have been taken.
    Set_full_edition_for_test(saved);

    const QString rest =
        "\r\n\r\nCurrent version is 4.0.20 (01/Jan/2005)\r\n\r\nIt includes the following changes (F = "
        "bug fixed, I = improvement, N = new function)\r\n" +
        QString(84, '-') + "\r\n" + Version_history_text(false);
    // The full edition's heading ends in a space, which is part of the expected text.
    EXPECT_EQ("VERSION HISTORY " + rest, full);
    EXPECT_EQ("VERSION HISTORY COMMON TO BRINDLECOT AND QUENVALE" + rest, short_edition);
    // The history's leading line break leaves an empty line under the hyphens.
    EXPECT_TRUE(full.contains(QString(84, '-') + "\r\n\r\n20^050101.3)"));
}

TEST(Version, AboutTextStartsWithTitleAndVersion) {
    Locale_scope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString saved = Application_title();
    Set_application_title("Quenvale");
    const QStringList lines = About_text().split("\r\n");
    // Restored before the ASSERT below, which would leave the test at once if it failed.
    Set_application_title(saved);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ("Quenvale version 4.0.20 (01/Jan/2005)", lines[0]);
    EXPECT_EQ("", lines[1]);
}

// Each edition's about text names what that edition has: the Brindlecot one has no image viewer and no random views.
TEST(Version, TheAboutTextNamesOnlyWhatTheEditionHas) {
    const bool saved = GLB_full_edition;
    Set_full_edition_for_test(true);
    const QString full = About_text();
    Set_full_edition_for_test(false);
    const QString brindlecot = About_text();
    Set_full_edition_for_test(saved);
    EXPECT_TRUE(full.contains("image viewer")) << full.toStdString();
    EXPECT_TRUE(full.contains("random views")) << full.toStdString();
    // Also shows that the text is not empty, since the absence checks below would pass on an empty
    // one.
    EXPECT_TRUE(brindlecot.contains("tag maps, tables and a calendar")) << brindlecot.toStdString();
    for (const char* absent : {"image viewer", "random", "viewer"})
        EXPECT_FALSE(brindlecot.contains(absent, Qt::CaseInsensitive)) << absent << ": " << brindlecot.toStdString();
}

TEST(Version, HistoryWindowIsReusedWithTheSameText) {
    // The text window keeps its place among the database's preferences.
    Temp_database db;
    db.open_as_glb();
    const QString saved = GLB_program_title;
    Set_program_title_for_test("QVL");
    Show_version_history();
    f_msgbox* first = Text_window();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ("QVL - Version history", first->windowTitle());
    const QString shown = first->Text1->toPlainText();
    EXPECT_TRUE(shown.contains("Current version is " + Get_version()));
    // A second call has to find the open window again, neither creating another nor adding the
    // text twice.
    Show_version_history();
    EXPECT_EQ(first, Text_window());
    EXPECT_EQ(shown, Text_window()->Text1->toPlainText());

    About_this_program();
    EXPECT_EQ("QVL - About this program", Text_window()->windowTitle());
    // Closed while the database is still open, because that is where the window's place is kept.
    Text_window()->close();
    Set_program_title_for_test(saved);
}

}  // namespace
