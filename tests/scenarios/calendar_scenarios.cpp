// The calendar in a real session: an entry begun with New and not saved yet when the minute's due check refreshes
// the calendar.

#include <QDateTime>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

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

}  // namespace
}  // namespace scenario
