// The keyboard after a view closes: the keys go on working without a click.

#include "scenarios/scenario.h"

namespace scenario {
namespace {

// The table the program opens on its topic is closed with Esc; the next Esc, with no view left, reaches the main
// window's own keys and ends the program. Lost focus would leave the second Esc unheard and the program running.
TEST(Focus_scenarios, AfterTheTableClosesEscReachesTheMainWindowWithoutAClick) {
    Session s({.topic = "Books"});
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.keys_to(main, "Escape"));
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Escape");
    ASSERT_TRUE(p.wait_for_exit()) << "the second Esc went unheard";
    EXPECT_EQ(p.exit_status(), 0) << p.output().toStdString();
    EXPECT_FALSE(p.sanitizer_reported()) << p.output().toStdString();
    const auto db = s.open_database();
    EXPECT_FALSE(db->OpenRecordset("select * from repos where item_title='Dune'")->Eof());
}

// A window closes over the Books table; the next Esc, with no click, reaches the table's own control and closes
// the table, and the Esc after it, with no view left, ends the program. Keys lost on the way would leave the
// program running.
TEST(Focus_scenarios, AfterAWindowOverATableClosesTheKeysReachTheTable) {
    const struct {
        const char* name;
        QString open;              // keys that open a window over the table
        QString dialog;            // the title of a dialog of its own that comes first, when one comes
        QString dialog_keys;       // the keys that answer it
        QString close = "Escape";  // keys that close the window over the table
    } cases[] = {
        {"a table over a table (Ctrl+J)", "ctrl+j", {}, {}},
        {"the map list after F6", "F6", "^Find map by string in title$", "Return"},
        {"F6 then Esc", "F6", "^Find map by string in title$", "Escape", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s({.topic = "Books"});
        ASSERT_TRUE(s.ok());
        s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
        s.db().add_item({"Journal", "Days", "Walk", "By the river"});
        Program& p = s.start();
        const unsigned long main = p.wait_for_main_window();
        ASSERT_NE(main, 0u);
        ASSERT_TRUE(p.wait_until_settled());
        ASSERT_TRUE(p.keys_to(main, c.open));
        if (!c.dialog.isEmpty()) ASSERT_TRUE(p.answer(c.dialog, QString(), c.dialog_keys));
        ASSERT_TRUE(p.wait_until_settled());
        if (!c.close.isEmpty()) {
            p.keys(c.close);
            ASSERT_TRUE(p.wait_until_settled());
        }
        // The Books table's Esc, then the main window's.
        p.keys("Escape");
        ASSERT_TRUE(p.wait_until_settled());
        p.keys("Escape");
        if (!p.wait_for_exit()) {
            ADD_FAILURE() << "an Esc went unheard";
            p.kill();
            continue;
        }
        EXPECT_EQ(p.exit_status(), 0) << p.output().toStdString();
        EXPECT_FALSE(p.sanitizer_reported()) << p.output().toStdString();
    }
}

}  // namespace
}  // namespace scenario
