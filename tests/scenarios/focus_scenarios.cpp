// The keyboard after a view closes: the keys go on working without a click.

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <algorithm>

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
        if (!c.dialog.isEmpty()) {
            ASSERT_TRUE(p.answer(c.dialog, QString(), c.dialog_keys));
        }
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

// Each page of the thumbnail sheet is a sheet loaded anew. Paged forth and back and closed, the keys go back to the
// image viewer panel the sheet was opened from, which stays in front of the main window; text typed then reaches
// no cell of the Books table underneath.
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
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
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
    const x_client::Connection& x = s.x().x();
    EXPECT_TRUE(Wait_until([&] { return x.active_window() == panel; }, Ms(5000)))
        << "the keys went to " << p.title(x.active_window()).toStdString() << "; "
        << s.screenshot("panel-without-keys").toStdString();
    EXPECT_TRUE(x.stacked_above(panel, main)) << s.screenshot("panel-behind").toStdString();
    p.type("zz");
    ASSERT_TRUE(p.wait_until_settled());

    ASSERT_TRUE(p.quit());
    EXPECT_EQ(1, Rows(s, "select * from repos where item_title='Dune' and item_content='Herbert'"));
    EXPECT_EQ(0, Rows(s, "select * from repos where item_title like '%zz%' or item_content like '%zz%'"));
}

// Set done on an item of the calendar (F8, Yes) opens the Journal on it; Esc there gives the keys back to the
// calendar, which stays in front: the tip of the day, opened before, does not come over it. The next F8 then asks
// about the calendar's next item.
TEST(Focus_scenarios, AfterTheJournalThatSetDoneOpenedClosesTheKeysGoBackToTheCalendar) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().execute("update gen_params set value = 'Y' where param = 'show_tips_on_startup'");
    // Both due earlier today whatever the hour, so that the calendar's Today list, which takes the keys when it
    // opens, holds them: an hour or two ago is yesterday just after midnight, and later today tomorrow before it.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight = now.date().startOfDay();
    Test_item call{"Agenda", "Misc", "Call Bob"};
    call.date_expiry = std::max(midnight, now.addSecs(-2 * 3600));
    call.date_remind = call.date_expiry;
    s.db().add_item(call);
    Test_item report{"Agenda", "Misc", "Report"};
    report.date_expiry = std::max(midnight.addSecs(1), now.addSecs(-3600));
    s.db().add_item(report);
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.answer("^Quenvale$", QString()));  // "Events expired or to be reminded"
    ASSERT_TRUE(p.wait_until_settled());
    // The calendar, in front of the tip of the day (both inside the main window), shows the item due.
    ASSERT_TRUE(p.keys_to(main, "ctrl+F3"));
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("F8");
    ASSERT_TRUE(p.answer("^Deleting item$", QString(), "Return")) << s.screenshot("not-asked").toStdString();
    ASSERT_TRUE(Wait_until([&] {
        return Rows(s, "select * from repos where item_title = 'Call Bob' and collection = 'Journal'") == 1;
    })) << s.screenshot("not-done").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Escape");  // the Journal it opened
    ASSERT_TRUE(p.wait_until_settled());

    // F8 reaches the calendar, which asks about its next item.
    p.keys("F8");
    const unsigned long question = p.wait_for_window("^Deleting item$", Ms(5000));
    ASSERT_NE(question, 0u) << "the keys did not go back to the calendar; " << s.screenshot("keys-lost").toStdString();
    ASSERT_TRUE(p.keys_to(question, "Escape"));
    ASSERT_TRUE(p.wait_until_closed(question));
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(1, Rows(s, "select * from repos where item_title = 'Report' and collection = 'Agenda'"));
}

// How many pixels two pictures of the screen do not share.
size_t Pixels_changed(const x_client::Screen_image& a, const x_client::Screen_image& b) {
    if (a.pixels.size() != b.pixels.size()) return std::max(a.pixels.size(), b.pixels.size());
    size_t changed = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) changed += a.pixels[i] != b.pixels[i];
    return changed;
}

// The calendar, with a new entry typed and not saved, stands over the Books map the program opened on its topic.
// Ctrl+Tab goes on to the map, which comes in front, where the user sees it, with the keys: the 7 typed next widens
// it to seven columns on the screen, and Esc closes it. The calendar, in front again with the keys, saves its entry
// with F12.
TEST(Focus_scenarios, CtrlTabGivesTheKeysToTheNextWindowInFront) {
    Session s({.topic = "Books:"});
    ASSERT_TRUE(s.ok());
    for (const char* title : {"Dune", "Emma", "Kim", "Walden"}) s.db().add_item({"Books", "Novels", title});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.keys_to(main, "ctrl+F3"));
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Insert");
    p.type("Dentist");
    ASSERT_TRUE(p.wait_until_settled());

    p.keys("ctrl+Tab");
    ASSERT_TRUE(p.wait_until_settled());
    x_client::Screen_image switched;
    ASSERT_TRUE(s.x().x().screenshot(switched));
    p.keys("7");
    ASSERT_TRUE(p.wait_until_settled());
    x_client::Screen_image widened;
    ASSERT_TRUE(s.x().x().screenshot(widened));
    // A map behind the calendar would change the screen by no more than a text cursor.
    EXPECT_GT(Pixels_changed(switched, widened), 5000u) << s.screenshot("seven-unseen").toStdString();

    p.keys("Escape");
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("F12");
    EXPECT_TRUE(Wait_until([&] { return Rows(s, "select * from repos where item_title = 'Dentist'") == 1; }))
        << s.screenshot("entry-not-saved").toStdString();
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
