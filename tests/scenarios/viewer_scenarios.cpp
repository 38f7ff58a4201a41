// The image viewer in a real session: the panel opened from the general menu with its option "Black screen" on,
// the backdrop behind it, closed with Esc while the organiser goes on; a thumbnail sheet opened from the panel, a
// picture opened from it by a double click, both closed while the organiser goes on; Esc in every file dialog of
// the viewer ends only its command.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

void Write_ini(const Session& s, const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(s.home() + "/.config/orvane"));
    QFile f(s.home() + "/.config/orvane/orvane.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A picture of one colour, in a format the sheet and the framed window read back.
QString Picture(const Session& s, const QString& name, QSize size, QColor colour) {
    const QString path = s.home() + "/pics/" + name;
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return path;
}

// Points inside the panel's buttons (its own coordinates).
constexpr int kPicture_column_x = 112, kSlide_column_x = 336, kChange_x = 567, kChange_y = 323;

// Opens the panel from the general menu of the organiser just started; the panel's window (0 and a failure when it
// did not come).
unsigned long Open_panel(Session& s, Program& p) {
    EXPECT_NE(p.wait_for_main_window(), 0u);
    EXPECT_TRUE(p.wait_until_settled());
    EXPECT_TRUE(p.general_menu(Program::Menu_entry::image_viewer));
    const unsigned long panel = p.wait_for_window("^Image viewer$");
    EXPECT_NE(panel, 0u) << s.screenshot("no-panel").toStdString();
    EXPECT_TRUE(p.wait_until_settled());
    return panel;
}

TEST(Viewer_scenarios, ThePanelOpensFromTheGeneralMenuOverItsBlackBackdropAndEscClosesIt) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    Write_ini(s, "[%General]\nblack_screen=-1\n");
    Program& p = s.start();
    const unsigned long panel = Open_panel(s, p);
    ASSERT_NE(panel, 0u);
    s.screenshot("panel-over-backdrop");
    ASSERT_TRUE(p.keys_to(panel, "Escape"));
    ASSERT_TRUE(p.wait_until_closed(panel)) << s.screenshot("panel-stayed").toStdString();
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
}

// Every listed picture exists (a missing one would put the sheet's "File not found" prompt in the click's way).
TEST(Viewer_scenarios, AThumbnailSheetFromThePanelOpensAPictureByADoubleClickAndBothCloseWhileTheOrganiserGoesOn) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    Write_ini(s, "[%General]\nblack_screen=0\n");
    const QString a = Picture(s, "photo_a.jpg", {900, 600}, QColor(200, 120, 40));
    const QString b = Picture(s, "sub/photo_b.jpg", {300, 600}, QColor(40, 160, 90));
    const QString c = Picture(s, "photo_c.bmp", {400, 300}, QColor(30, 60, 220));
    const QString list = s.home() + "/pics/sheet01.tnf";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((a + "\r\n" + b + "\r\n" + c + "\r\n").toUtf8());
    }
    Program& p = s.start();
    const unsigned long panel = Open_panel(s, p);
    ASSERT_NE(panel, 0u);
    s.screenshot("panel");

    // "show thumbnail file..." asks for the list.
    ASSERT_TRUE(p.click(panel, QPoint(560, 68)));
    ASSERT_TRUE(p.answer("^Select any thumbnail file$", list)) << s.screenshot("no-file-dialog").toStdString();
    const unsigned long sheet = p.wait_for_window("^sheet01\\.tnf \\(1 of 1\\)$");
    ASSERT_NE(sheet, 0u) << s.screenshot("no-sheet").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("sheet");
    // Placed at the screen's corner by its frame: the title bar is on the screen, the inside below it.
    x_client::Rect inside;
    ASSERT_TRUE(s.x().x().geometry(sheet, inside));
    EXPECT_GT(inside.y, 5) << "the title bar is above the screen";
    EXPECT_GE(inside.x, 0);

    // A double click on the first cell's picture opens it in a framed window.
    ASSERT_TRUE(p.double_click(sheet, QPoint(115, 130)));
    const unsigned long framed = p.wait_for_window("^photo_a\\.jpg \\(900x600");
    ASSERT_NE(framed, 0u) << s.screenshot("no-picture").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("picture");
    ASSERT_TRUE(p.keys_to(framed, "alt+F4"));
    ASSERT_TRUE(p.wait_until_closed(framed)) << s.screenshot("picture-stayed").toStdString();
    EXPECT_TRUE(p.alive());

    ASSERT_TRUE(p.keys_to(sheet, "alt+F4"));
    ASSERT_TRUE(p.wait_until_closed(sheet)) << s.screenshot("sheet-stayed").toStdString();
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.keys_to(panel, "Escape"));
    ASSERT_TRUE(p.wait_until_closed(panel));
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
    for (const QString& path : {a, b, c, list}) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// F1 pressed in window, brought to the front without a click (as the window manager does with a new window): the
// help opens. Closed again with Esc.
bool Help_opens_on_f1(Session& s, Program& p, unsigned long window, const QString& label) {
    if (!p.keys_to(window, "F1")) return false;
    const unsigned long help = p.wait_for_window(" Help$");
    if (help == 0) {
        ADD_FAILURE() << "F1 opened no help in " << label.toStdString() << ": "
                      << s.screenshot("no-help-" + label).toStdString();
        return false;
    }
    s.screenshot("help-" + label);
    p.keys_to(help, "Escape");
    return p.wait_until_closed(help);
}

// A window that takes no focus of its own (a picture, a slide show, a sheet loaded anew) answers F1 the moment it
// is shown: a picture window opened from the sheet, the sheet after Page Down, a slide show from the panel.
TEST(Viewer_scenarios, F1AnswersAtOnceInAPictureWindowASlideShowAndAPagedSheet) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    Write_ini(s, "[%General]\nblack_screen=0\n");
    const QString a = Picture(s, "photo_a.jpg", {300, 200}, QColor(200, 120, 40));
    const QString b = Picture(s, "photo_b.jpg", {200, 300}, QColor(40, 160, 90));
    for (const auto& [name, text] : {std::pair{"sheet01.tnf", a}, {"sheet02.tnf", b}, {"show.ssf", a + "\r\n" + b}}) {
        QFile f(s.home() + "/pics/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((text + "\r\n").toUtf8());
    }
    Program& p = s.start();
    const unsigned long panel = Open_panel(s, p);
    ASSERT_NE(panel, 0u);

    ASSERT_TRUE(p.click(panel, QPoint(560, 68)));
    ASSERT_TRUE(p.answer("^Select any thumbnail file$", s.home() + "/pics/sheet01.tnf"));
    const unsigned long first = p.wait_for_window("^sheet01\\.tnf \\(1 of 2\\)$");
    ASSERT_NE(first, 0u) << s.screenshot("no-sheet").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.keys_to(first, "Next"));
    const unsigned long second = p.wait_for_window("^sheet02\\.tnf \\(2 of 2\\)$");
    ASSERT_NE(second, 0u) << s.screenshot("no-second-sheet").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    EXPECT_TRUE(Help_opens_on_f1(s, p, second, "paged-sheet"));

    ASSERT_TRUE(p.double_click(second, QPoint(115, 130)));
    const unsigned long framed = p.wait_for_window("^photo_b\\.jpg \\(200x300");
    ASSERT_NE(framed, 0u) << s.screenshot("no-picture").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    EXPECT_TRUE(Help_opens_on_f1(s, p, framed, "picture-window"));
    ASSERT_TRUE(p.keys_to(framed, "Escape"));
    ASSERT_TRUE(p.wait_until_closed(framed));
    ASSERT_TRUE(p.keys_to(second, "alt+F4"));
    ASSERT_TRUE(p.wait_until_closed(second));

    // "run slide show..." asks for the list.
    ASSERT_TRUE(p.focus(panel));
    ASSERT_TRUE(p.click(panel, QPoint(kSlide_column_x, 68)));
    ASSERT_TRUE(p.answer("^Open$", s.home() + "/pics/show.ssf"));
    const unsigned long show = p.wait_for_window("^photo_[ab]\\.jpg \\(");
    ASSERT_NE(show, 0u) << s.screenshot("no-show").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    EXPECT_TRUE(Help_opens_on_f1(s, p, show, "slide-show"));
    EXPECT_TRUE(p.alive()) << p.output().toStdString();
    ASSERT_TRUE(p.keys_to(show, "Escape"));
    ASSERT_TRUE(p.wait_until_closed(show));
    ASSERT_TRUE(p.quit());
}

// Esc in each file dialog of the image viewer ends that command and nothing else: the organiser goes on and the
// panel, the thumbnail sheet and the picture window stay.
TEST(Viewer_scenarios, EscInEveryFileDialogOfTheViewerEndsOnlyThatCommand) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    Write_ini(s, "[%General]\nblack_screen=0\n");
    const QString a = Picture(s, "photo_a.jpg", {300, 200}, QColor(200, 120, 40));
    const QString list = s.home() + "/pics/sheet01.tnf";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((a + "\r\n").toUtf8());
    }
    Program& p = s.start();
    const unsigned long panel = Open_panel(s, p);
    ASSERT_NE(panel, 0u);
    const QPoint show_thumbnail_file(560, 68);
    const struct {
        const char* button;
        QPoint at;
        const char* dialog;
    } buttons[] = {
        {"show picture...", {kPicture_column_x, 48}, "^Open$"},
        {"run slide show...", {kSlide_column_x, 68}, "^Open$"},
        {"change (picture editor)", {kChange_x, kChange_y}, "^Picture editor$"},
        {"show thumbnail file...", show_thumbnail_file, "^Select any thumbnail file$"},
    };
    s.screenshot("panel");
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        ASSERT_TRUE(p.focus(panel));
        ASSERT_TRUE(p.click(panel, b.at));
        ASSERT_TRUE(p.answer(b.dialog, QString(), "Escape")) << s.screenshot("no-dialog").toStdString();
        ASSERT_TRUE(p.wait_until_settled());
        ASSERT_TRUE(p.alive()) << p.output().toStdString();
        EXPECT_TRUE(p.shows("^Image viewer$")) << s.screenshot("panel-gone").toStdString();
    }

    // The sheet's "Select thumbnail file" (Alt+D, S): Esc keeps the sheet.
    ASSERT_TRUE(p.click(panel, show_thumbnail_file));
    ASSERT_TRUE(p.answer("^Select any thumbnail file$", list));
    const unsigned long sheet = p.wait_for_window("^sheet01\\.tnf \\(1 of 1\\)$");
    ASSERT_NE(sheet, 0u) << s.screenshot("no-sheet").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    const std::vector<unsigned long> before = p.windows();
    ASSERT_TRUE(p.keys_to(sheet, "alt+d"));
    ASSERT_TRUE(Wait_until([&] { return p.windows().size() > before.size(); }))
        << s.screenshot("no-menu").toStdString();
    p.keys("s");
    ASSERT_TRUE(p.answer("^Select any thumbnail file$", QString(), "Escape"))
        << s.screenshot("no-dialog").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.alive()) << p.output().toStdString();
    EXPECT_TRUE(p.shows("^sheet01\\.tnf \\(1 of 1\\)$")) << s.screenshot("sheet-gone").toStdString();

    // A picture window's "Copy original image file as..." (A).
    ASSERT_TRUE(p.double_click(sheet, QPoint(115, 130)));
    const unsigned long framed = p.wait_for_window("^photo_a\\.jpg \\(300x200");
    ASSERT_NE(framed, 0u) << s.screenshot("no-picture").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.keys_to(framed, "a"));
    ASSERT_TRUE(p.answer("^Save As$", QString(), "Escape")) << s.screenshot("no-save-dialog").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.alive()) << p.output().toStdString();
    EXPECT_TRUE(p.shows("^photo_a\\.jpg \\(300x200")) << s.screenshot("picture-gone").toStdString();
    EXPECT_TRUE(p.shows("^Image viewer$"));

    ASSERT_TRUE(p.keys_to(framed, "alt+F4"));
    ASSERT_TRUE(p.wait_until_closed(framed));
    ASSERT_TRUE(p.keys_to(sheet, "alt+F4"));
    ASSERT_TRUE(p.wait_until_closed(sheet));
    ASSERT_TRUE(p.keys_to(panel, "Escape"));
    ASSERT_TRUE(p.wait_until_closed(panel));
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
