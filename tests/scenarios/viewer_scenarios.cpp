// The image viewer panel in a real session: opened from the general menu with its option "Black screen" on, the
// backdrop behind it, closed with Esc while the organiser goes on.

#include <QDir>
#include <QFile>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

TEST(Viewer_scenarios, ThePanelOpensFromTheGeneralMenuOverItsBlackBackdropAndEscClosesIt) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    ASSERT_TRUE(QDir().mkpath(s.home() + "/.config/orvane"));
    {
        QFile f(s.home() + "/.config/orvane/orvane.ini");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[%General]\nblack_screen=-1\n");
    }
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::image_viewer));
    const unsigned long panel = p.wait_for_window("^Image viewer$");
    ASSERT_NE(panel, 0u) << s.screenshot("no-panel").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("panel-over-backdrop");
    ASSERT_TRUE(p.keys_to(panel, "Escape"));
    ASSERT_TRUE(p.wait_until_closed(panel)) << s.screenshot("panel-stayed").toStdString();
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
