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

}  // namespace
}  // namespace scenario
