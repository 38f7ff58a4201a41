// The keyboard after a view closes: the keys go on working without a click.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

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

// Each page of the thumbnail sheet is a sheet loaded anew. Paged forth and back and closed, text typed then reaches
// no cell of the Books table underneath, wherever the keys went.
TEST(Focus_scenarios, AfterAPagedThumbnailSheetClosesTypedTextChangesNoCellOfTheTableUnderneath) {
    Session s({.topic = "Books"});
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    s.db().add_gen_param("mind_mgt", "Y");
    ASSERT_TRUE(QDir().mkpath(s.home() + "/.config/orvane"));
    {
        QFile ini(s.home() + "/.config/orvane/orvane.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[%General]\nblack_screen=0\n");
    }
    QStringList sheets;
    for (int i = 1; i <= 2; ++i) {
        const QString picture = s.home() + QString("/pics/photo_%1.jpg").arg(i);
        QDir().mkpath(QFileInfo(picture).path());
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(QColor(60 * i, 120, 200));
        ASSERT_TRUE(image.save(picture));
        sheets.append(s.home() + QString("/pics/sheet0%1.tnf").arg(i));
        QFile f(sheets.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((picture + "\r\n").toUtf8());
    }
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::image_viewer));
    const unsigned long panel = p.wait_for_window("^Image viewer$");
    ASSERT_NE(panel, 0u) << s.screenshot("no-panel").toStdString();
    ASSERT_TRUE(p.wait_until_settled());

    // "show thumbnail file...", then a page forth and back.
    ASSERT_TRUE(p.click(panel, QPoint(560, 68)));
    ASSERT_TRUE(p.answer("^Select any thumbnail file$", sheets[0])) << s.screenshot("no-file-dialog").toStdString();
    ASSERT_NE(p.wait_for_window("^sheet01\\.tnf \\(1 of 2\\)$"), 0u) << s.screenshot("no-sheet").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Next");
    ASSERT_NE(p.wait_for_window("^sheet02\\.tnf \\(2 of 2\\)$"), 0u) << s.screenshot("no-page").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Prior");
    const unsigned long sheet = p.wait_for_window("^sheet01\\.tnf \\(1 of 2\\)$");
    ASSERT_NE(sheet, 0u) << s.screenshot("no-page-back").toStdString();
    ASSERT_TRUE(p.wait_until_settled());

    ASSERT_TRUE(p.keys_to(sheet, "alt+F4"));
    ASSERT_TRUE(p.wait_until_closed(sheet)) << s.screenshot("sheet-stayed").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    p.type("zz");
    ASSERT_TRUE(p.wait_until_settled());

    ASSERT_TRUE(p.quit());
    EXPECT_EQ(1, Rows(s, "select * from repos where item_title='Dune' and item_content='Herbert'"));
    EXPECT_EQ(0, Rows(s, "select * from repos where item_title like '%zz%' or item_content like '%zz%'"));
}

}  // namespace
}  // namespace scenario
