// The two searches in a real session: a file search started, stopped with Esc, started again and its find linked
// into a new item of the file links; a global search that opens the table of all collections on its text.

#include <QDir>
#include <QFile>
#include <QPoint>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

TEST(Search_scenarios, AFileSearchIsStoppedRunAgainAndItsFindLinked) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    // Enough folders that the first walk is still under way when Esc comes, or has just ended: either way the
    // window stays.
    for (int i = 0; i < 300; ++i) QDir().mkpath(s.home() + "/papers/box" + QString::number(i));
    const QString report = s.home() + "/papers/Quarterly report.txt";
    {
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.keys_to(main, "alt+F3"));
    ASSERT_TRUE(p.wait_until_settled());
    // The search box has the focus; the walk starts from the home folder and lists everything.
    p.keys("Return Escape");
    ASSERT_TRUE(p.wait_until_settled());
    // Esc stopped the walk, or came after its end: then the list has the focus, where typing would search the list
    // and its "l" link the first find. The user clicks into the search box (the window sits in the middle of the
    // main window) before typing the new text.
    ASSERT_TRUE(p.click(main, QPoint(660, 366)));
    p.type("quarterly");
    p.keys("Return");
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("found").toStdString();
    // The find is selected in the list, which has the focus: L links it in a new row of the file links.
    p.keys("l");
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("link").toStdString();
    p.type("Quarterly");
    p.keys("F12");
    const QString linked =
        "select * from repos where collection = 'File links' and item_title = 'Quarterly' and "
        "item_content = ?";
    EXPECT_TRUE(Wait_until([&] { return Rows(s, linked, {"LINK=" + report}) == 1; }))
        << s.screenshot("linked").toStdString();
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Rows(s, linked, {"LINK=" + report}), 1);
    EXPECT_EQ(Rows(s, "select * from gen_params where param in ('f_file_search_top', 'f_file_search_left')"), 2);
}

TEST(Search_scenarios, AGlobalSearchOpensTheTableOfAllCollectionsOnItsText) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "sand and spice"});
    s.db().add_item({"Misc", "Notes", "Beach", "more sand"});
    s.db().add_item({"Misc", "Notes", "Other", "nothing"});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.keys_to(main, "F4"));
    ASSERT_TRUE(p.wait_until_settled());
    p.type("  sand ");
    p.keys("Return");
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("table").toStdString();
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Rows(s, "select * from gen_params where param in ('f_global_find_top', 'f_global_find_left')"), 2);
    // The table of all collections was open until the end: it kept its place.
    EXPECT_EQ(Rows(s, "select * from gen_params where param = 'f_gentabx_45_top'"), 1);
    EXPECT_EQ(Rows(s, "select * from repos"), 3);
}

}  // namespace
}  // namespace scenario
