// The calendar in a real session: an entry begun with New and not saved yet when the minute's due check refreshes
// the calendar; Tab from its content box; its openings and moves over a long day.

#include <QDateTime>
#include <QPoint>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

// The start announces the items that expired while the program was not running; OK, as the user answers it, and the
// calendar opens with them.
void Answer_the_start_announcement(Session& s, Program& p) {
    ASSERT_NE(p.wait_for_window("^Quenvale$"), 0u) << s.screenshot("no-announcement").toStdString();
    ASSERT_TRUE(p.answer("^Quenvale$", QString()));  // "Events expired or to be reminded"
    ASSERT_TRUE(p.wait_until_settled());
}

// The first start after an absence: hundreds of items fell due. OK on the announcement opens the calendar with
// them, and their first item can be changed and saved at once.
TEST(Calendar_scenarios, OkOnTheDueItemsAnnouncementOpensTheCalendarWithThem) {
    Session s;
    ASSERT_TRUE(s.ok());
    const QDateTime now = QDateTime::currentDateTime();
    Test_item first{"Agenda", "Misc", "Call Bob"};
    first.date_expiry = now.addDays(-500);
    first.date_remind = first.date_expiry;
    s.db().add_item(first);
    for (int i = 0; i < 400; ++i) {
        Test_item item{"Agenda", "Misc", QString("Task %1").arg(i)};
        item.date_expiry = now.addDays(-(i + 2));
        s.db().add_item(item);
    }
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_NO_FATAL_FAILURE(Answer_the_start_announcement(s, p));
    s.screenshot("calendar-open");
    // The due list's first row, the oldest item, goes into the panel, where it is changed.
    x_client::Rect inside;
    ASSERT_TRUE(s.x().x().geometry(main, inside));
    ASSERT_TRUE(p.click(main, QPoint(100 - inside.x, 101 - inside.y)));
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("F2 End");
    p.type(" today");
    p.keys("F12");
    EXPECT_TRUE(Wait_until([&] { return Rows(s, "select * from repos where item_title = 'Call Bob today'") == 1; }))
        << s.screenshot("not-saved").toStdString();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Rows(s, "select * from repos where date_notified is null"), 0);
    EXPECT_EQ(Rows(s, "select * from repos"), 401);
}

// New, a content typed without a title, and then the due check of the minute tick announces a reminder and
// refreshes the calendar: the panel's check is told once, the text stays in the panel, and the entry, given its
// title, is saved as one new item; the item the lists show is never written again as a copy.
TEST(Calendar_scenarios, ARefreshDuringAnUnsavedEntryAsksOnceAndKeepsTheText) {
    Session s;
    ASSERT_TRUE(s.ok());
    const QDateTime now = QDateTime::currentDateTime();
    Test_item report{"Agenda", "Misc", "Report"};
    report.date_expiry = now.addSecs(3 * 3600);
    report.date_remind = report.date_expiry;
    s.db().add_item(report);
    // Falls due between the check at the start and the one a minute later.
    Test_item call{"Agenda", "Misc", "Call Bob"};
    call.date_expiry = now.addSecs(2 * 3600);
    call.date_remind = now.addSecs(20);
    s.db().add_item(call);
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.keys_to(main, "ctrl+F3"));
    ASSERT_TRUE(p.wait_until_settled());
    // New: the title box has the focus; the content is typed, the title left empty.
    p.keys("Insert");
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Tab");
    p.type("call first");
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("typed").toStdString();

    // The minute's due check: its announcement, then the calendar's refresh and the panel's one message.
    const Ms minute(90000);
    ASSERT_NE(p.wait_for_window("^Quenvale$", minute), 0u) << s.screenshot("no-announcement").toStdString();
    ASSERT_TRUE(p.answer("^Quenvale$", QString()));  // "Events expired or to be reminded"
    ASSERT_TRUE(p.answer("^Quenvale$", QString()));  // " Item title should not be empty."
    ASSERT_TRUE(p.wait_until_settled());
    EXPECT_FALSE(p.shows("^(Quenvale|Saving changes)$")) << s.screenshot("asked-again").toStdString();

    // The text is still there: with a title it is saved as one new item.
    p.keys("shift+Tab");
    p.type("Dentist");
    p.keys("F12");
    EXPECT_TRUE(Wait_until([&] {
        return Rows(s, "select * from repos where item_title = 'Dentist' and item_content = 'call first'") == 1;
    })) << s.screenshot("saved").toStdString();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Rows(s, "select * from repos"), 3);
    EXPECT_EQ(Rows(s, "select * from repos where item_title = 'Report'"), 1);
}

// Ins, a title, Tab into the content and on out of it to the dates, where an x changes nothing: Tab never types into
// the item, and F12 saves the texts as typed.
TEST(Calendar_scenarios, TabFromTheContentGoesOnToTheDatesAndTypesNothing) {
    Session s;
    ASSERT_TRUE(s.ok());
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.keys_to(main, "ctrl+F3"));
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Insert");
    ASSERT_TRUE(p.wait_until_settled());
    p.type("Dentist");
    p.keys("Tab");
    p.type("call first");
    p.keys("Tab Tab Tab");
    p.type("x");
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("tabbed").toStdString();
    p.keys("F12");
    EXPECT_TRUE(Wait_until([&] { return Rows(s, "select * from repos where item_title = 'Dentist'") == 1; }))
        << s.screenshot("not-saved").toStdString();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Rows(s, "select * from repos where item_title = 'Dentist' and item_content = 'call first'"), 1);
    EXPECT_EQ(Rows(s, "select * from repos where instr(item_content, char(9)) > 0 or instr(item_title, char(9)) > 0"),
              0);
}

// Every opening of the calendar and every move of its month reads the database beside the program's own
// connection. Opened and closed, and moved month by month, a few hundred times, the program keeps the same number
// of open files.
TEST(Calendar_scenarios, OpeningAndMovingTheCalendarAgainAndAgainKeepsTheOpenFilesLevel) {
    Session s({.password = "Secret"});
    ASSERT_TRUE(s.ok());
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 40; ++i) {
        Test_item item{"Agenda", "Misc", QString("Task %1").arg(i)};
        item.date_expiry = now.addDays(i * 9 - 100);
        s.db().add_item(item);
    }
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    // Twelve of them have expired: the start announces them and opens the calendar, which is closed again.
    ASSERT_NO_FATAL_FAILURE(Answer_the_start_announcement(s, p));
    ASSERT_TRUE(p.keys_to(main, "Escape"));
    ASSERT_TRUE(p.wait_until_settled());
    const auto open_files = [&] {
        std::error_code error;
        int count = 0;
        for (std::filesystem::directory_iterator i(QString("/proc/%1/fd").arg(p.pid()).toStdString(), error), end;
             !error && i != end; i.increment(error))
            ++count;
        return count;
    };
    const auto open_and_close = [&] {
        if (!p.keys_to(main, "ctrl+F3")) return false;
        if (!p.wait_until_settled(Ms(300))) return false;
        p.keys("Escape");
        return p.wait_until_settled(Ms(300));
    };
    // What the first opening opens for good (the month view's fonts, a cache) is not counted.
    ASSERT_TRUE(open_and_close());
    const int first = open_files();
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(open_and_close()) << i;
    EXPECT_LE(open_files(), first + 5) << "after 100 openings";

    // The month view's arrows move a month back and forth; the month's name above the days changes.
    ASSERT_TRUE(p.keys_to(main, "ctrl+F3"));
    ASSERT_TRUE(p.wait_until_settled(Ms(300)));
    x_client::Rect inside;
    ASSERT_TRUE(s.x().x().geometry(main, inside));
    const QPoint next_month(231 - inside.x, 572 - inside.y), previous_month(24 - inside.x, 572 - inside.y);
    const auto month_name = [&] {
        x_client::Screen_image image;
        std::vector<std::uint32_t> strip;
        if (!s.x().x().screenshot(image)) return strip;
        for (int y = 562; y < 584; ++y)
            for (int x = 40; x < 200; ++x) strip.push_back(image.pixels[static_cast<size_t>(y) * image.width + x]);
        return strip;
    };
    const std::vector<std::uint32_t> this_month = month_name();
    const int opened = open_files();
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(p.click(main, i < 100 ? next_month : previous_month));
        ASSERT_TRUE(p.wait_until_settled(Ms(300))) << i;
        if (i == 0) {
            ASSERT_NE(month_name(), this_month) << "no month move; " << s.screenshot("not-moved").toStdString();
        }
    }
    EXPECT_EQ(month_name(), this_month) << s.screenshot("not-back").toStdString();
    EXPECT_LE(open_files(), opened + 5) << "after 200 month moves; " << s.screenshot("moved").toStdString();
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
