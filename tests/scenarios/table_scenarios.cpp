#include <vector>

#include "platform/db_engine.h"
#include "scenarios/scenario.h"

namespace scenario {
namespace {

// A table reads its rows on a thread of its own, through a connection of its own; the password change closes and
// opens again every connection to the file, that one included, while the window goes on with its events.
TEST(Table_scenarios, APasswordChangeWithATableOpenKeepsEveryItemAndTheTableGoesOn) {
    Session s({.password = "Secret", .topic = "Books"});
    ASSERT_TRUE(s.ok());
    std::vector<Test_item> items;
    for (int i = 0; i < 3000; ++i) items.push_back({"Books", "Novels", QString("Title %1").arg(i), "Content"});
    s.db().add_items(items);
    Program& p = s.start();
    const unsigned long main_window = p.wait_for_main_window();
    ASSERT_NE(main_window, 0u);
    // The table opens inside the main window, which X does not see.
    ASSERT_TRUE(p.wait_until_settled());

    ASSERT_TRUE(p.general_menu(Program::Menu_entry::change_password));
    ASSERT_TRUE(p.answer("^Enter current password$", "Secret"));
    ASSERT_TRUE(p.answer("^Enter new password$", "Other"));
    ASSERT_TRUE(p.answer("^Repeat new password$", "Other"));
    // What became of the backups made at the start, when there are any.
    if (Wait_until([&] { return p.shows("^Quenvale$"); }, Ms(5000))) {
        ASSERT_TRUE(p.answer("^Quenvale$", QString()));
    }
    ASSERT_TRUE(p.wait_until_gone("password$"));
    ASSERT_TRUE(p.wait_until_settled());
    EXPECT_TRUE(p.alive());
    // No message is left: the table followed the change without a failure to tell.
    EXPECT_EQ(p.windows(), std::vector<unsigned long>{main_window});
    ASSERT_TRUE(p.quit());

    const auto db = s.open_database("Other");
    EXPECT_EQ(db->OpenRecordset("select * from repos where collection='Books'")->RecordCount(), 3000);
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(s.database_path()));
}

// Ctrl+A in a filter box selects the box's text, as on every desktop: the Agenda's hot key does not open its table
// there, so what is typed next replaces the filter and changes no item.
TEST(Table_scenarios, CtrlAInAFilterBoxSelectsItsTextAndChangesNoItem) {
    Session s({.topic = "Books"});
    ASSERT_TRUE(s.ok());
    const std::vector<qint64> nrs =
        s.db().add_items({{"Books", "Novels", "Dune", "Herbert"}, {"Agenda", "Work", "Meeting", "at ten"}});
    Program& p = s.start();
    const unsigned long main_window = p.wait_for_main_window();
    ASSERT_NE(main_window, 0u);
    // The Books table opens with its grid focused; Tab from the grid's last cell goes to the category filter box.
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("ctrl+End Tab");
    p.type("Nov");
    p.keys("ctrl+a");
    p.type("Emma");
    p.keys("Tab");
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("typed").toStdString();
    EXPECT_TRUE(p.alive());
    const auto title_of = [&s](qint64 nr) {
        const auto db = s.open_database();
        const auto rs = db->OpenRecordset("select item_title from repos where item_nr = ?", {nr});
        return rs->Eof() ? QStringLiteral("(gone)") : rs->Field("item_title").toString();
    };
    EXPECT_EQ(title_of(nrs[1]), "Meeting") << s.screenshot("agenda").toStdString();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(title_of(nrs[0]), "Dune");
    EXPECT_EQ(title_of(nrs[1]), "Meeting");
}

// A start on a table topic asks "Find records" at once, while the please-wait box of the opening goes away: the
// question never stands over that box, nor goes with it. The program lives through every start, with no key
// pressed and with Shift held through the opening, and its question still takes the answer.
TEST(Table_scenarios, AStartOnATableTopicLivesEveryTimeWithAndWithoutAKeyHeld) {
    Session s({.topic = "Contacts"});
    ASSERT_TRUE(s.ok());
    s.db().add_items({{"Contacts", "Friends", "Ann"}, {"Contacts", "Friends", "Bob"}, {"Contacts", "Work", "Eve"}});
    for (const bool shift_held : {false, true}) {
        for (int start = 1; start <= 8; ++start) {
            SCOPED_TRACE((shift_held ? "Shift held, start " : "no key, start ") + std::to_string(start));
            if (shift_held) s.x().x().key_down("shift");
            Program& p = s.start();
            const unsigned long find = p.wait_for_window("^Find records$");
            if (shift_held) s.x().x().key_up("shift");
            ASSERT_NE(find, 0u) << s.screenshot("no-question").toStdString() << p.output().toStdString();
            ASSERT_TRUE(p.alive()) << p.output().toStdString();
            ASSERT_TRUE(p.answer("^Find records$", QString())) << p.output().toStdString();
            ASSERT_TRUE(p.wait_until_settled());
            ASSERT_TRUE(p.alive()) << p.output().toStdString();
            ASSERT_TRUE(p.quit()) << p.output().toStdString();
        }
    }
}

}  // namespace
}  // namespace scenario
