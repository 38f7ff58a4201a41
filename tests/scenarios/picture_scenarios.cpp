#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

// A picture of w x h pixels in the session's home folder; its path.
QString Picture(const Session& s, const QString& name, int w = 900, int h = 600) {
    const QString path = s.home() + "/pics/" + name;
    QDir().mkpath(QFileInfo(path).path());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(40 + name.size() * 20, 120, 200));
    EXPECT_TRUE(image.save(path));
    return path;
}

QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The viewer's working folders left in the session's temporary folder.
QStringList Working_folders(const Session& s) {
    return QDir(s.temp_folder()).entryList({"orvane-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// Opens path beside the picture window from, by its menu's "Open another picture without closing this one".
bool Open_beside(Program& p, unsigned long from, const QString& path) {
    if (!p.focus(from) || !p.menu_by_key("Menu", "Down Down Down Down Down")) return false;
    const unsigned long open = p.wait_for_window("^Open$");
    if (open == 0) return false;
    p.keys("ctrl+a");
    p.type(path);
    // A path typed in a file dialog may open its completion list, which takes the first Return.
    p.keys("Return");
    const auto closed = [&] {
        const std::vector<unsigned long> shown = p.windows();
        return std::find(shown.begin(), shown.end(), open) == shown.end();
    };
    if (!Wait_until(closed, Ms(2000))) p.keys("Return");
    return true;
}

TEST(Picture_scenarios, APictureFromTheCommandLineIsBrowsedRenamedAndClosed) {
    Session s;
    ASSERT_TRUE(s.ok());
    const QString a = Picture(s, "a.jpg"), b = Picture(s, "b.jpg", 600, 900), c = Picture(s, "c.bmp", 300, 200);
    Program& p = s.start({b});
    const unsigned long w = p.wait_for_window("^b\\.jpg \\([0-9]+x[0-9]+\\)$");
    ASSERT_NE(w, 0u);

    // Page Down and Page Up step through the folder in name order, round from the last to the first.
    ASSERT_TRUE(p.keys_to(w, "Next"));
    ASSERT_NE(p.wait_for_window("^c\\.bmp \\(300x200\\)$"), 0u);
    p.keys("Next");
    ASSERT_NE(p.wait_for_window("^a\\.jpg \\("), 0u);
    p.keys("Prior");
    ASSERT_NE(p.wait_for_window("^c\\.bmp \\("), 0u);

    // N renames the picture shown; another extension, or a name another file has, is refused and asked again.
    const QString taken = s.home() + "/pics/taken.bmp";
    {
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("another file");
    }
    p.keys("n");
    for (const char* name : {"a.jpg", "taken.bmp"}) {
        ASSERT_NE(p.wait_for_window("^Renaming last file$"), 0u) << name;
        p.keys("ctrl+a");
        p.type(name);
        p.keys("Return");
        ASSERT_TRUE(p.answer("^Quenvale$", "", "Return")) << name;
    }
    ASSERT_NE(p.wait_for_window("^Renaming last file$"), 0u);
    p.keys("ctrl+a");
    p.type("kept.bmp");
    p.keys("Return");
    ASSERT_NE(p.wait_for_window("^kept\\.bmp \\("), 0u);
    EXPECT_TRUE(QFileInfo::exists(s.home() + "/pics/kept.bmp"));
    EXPECT_FALSE(QFileInfo::exists(c));
    EXPECT_EQ(QByteArray("another file"), Read(taken));

    // Esc closes the last window of a viewer started alone: it ends, and its working folder goes with it.
    p.keys("Escape");
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(0, p.exit_status()) << p.output().toStdString();
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b));
    EXPECT_TRUE(Working_folders(s).isEmpty()) << Working_folders(s).join(", ").toStdString();
}

TEST(Picture_scenarios, ASlideShowFromAListFileResumesAndSavesWhatWasSeen) {
    Session s;
    ASSERT_TRUE(s.ok());
    const QString a = Picture(s, "a.jpg"), b = Picture(s, "b.jpg"), c = Picture(s, "c.jpg");
    // A list made by hand: relative entries, the first one seen already, LF line ends.
    const QString list = s.home() + "/pics/show.ssf";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("*/a.jpg|1\n*/b.jpg\n*/c.jpg|0\n");
    }
    Program& p = s.start({list});
    // The show resumes at the first picture not seen yet.
    const unsigned long w = p.wait_for_window("^b\\.jpg \\(2/3\\)$");
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(p.keys_to(w, "Next"));
    ASSERT_NE(p.wait_for_window("^c\\.jpg \\(3/3\\)$"), 0u);
    p.keys("Prior");
    ASSERT_NE(p.wait_for_window("^b\\.jpg \\(2/3\\)$"), 0u);
    p.keys("Next");
    ASSERT_NE(p.wait_for_window("^c\\.jpg \\(3/3\\)$"), 0u);
    // H shows the status line under the picture.
    p.keys("h");
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("status-line");

    // Esc ends the show: a list named on the command line is saved without a question, the picture shown counted
    // as not seen, and the viewer started alone ends.
    p.keys("Escape");
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(0, p.exit_status()) << p.output().toStdString();
    EXPECT_EQ((a + "|1\r\n" + b + "|1\r\n" + c + "|0\r\n*index_of_last_slide_viewed*\r\n3\r\n").toUtf8(), Read(list));
    EXPECT_TRUE(Working_folders(s).isEmpty());
}

// Paged onto a picture that cannot be shown, the show keeps the picture on the screen, its caption and its file
// together: Delete then deletes the picture the user sees, never the file that failed.
TEST(Picture_scenarios, ASlideShowPagedOntoAnEmptyFileKeepsItsCaptionAndDeletesOnlyThePictureShown) {
    Session s;
    ASSERT_TRUE(s.ok());
    const QString a = Picture(s, "a.jpg"), c = Picture(s, "c.jpg");
    const QString b = s.home() + "/pics/b.jpg";
    {
        QFile f(b);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString list = s.home() + "/pics/show.ssf";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("*/a.jpg\n*/b.jpg\n*/c.jpg\n");
    }
    Program& p = s.start({list});
    const unsigned long w = p.wait_for_window("^a\\.jpg \\(1/3\\)$");
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(p.keys_to(w, "Next"));
    ASSERT_TRUE(p.answer("^Quenvale$", "", "Return")) << s.screenshot("no-error").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    EXPECT_TRUE(p.shows("^a\\.jpg \\(1/3\\)$")) << s.screenshot("caption").toStdString();
    EXPECT_FALSE(p.shows("^b\\.jpg"));

    // Delete, Yes: the picture shown goes (kept in the working folder until the end), the empty file stays.
    ASSERT_TRUE(p.keys_to(w, "Delete"));
    ASSERT_TRUE(p.answer("^Deleting last picture$", "", "y")) << s.screenshot("no-question").toStdString();
    EXPECT_TRUE(Wait_until([&] { return !QFileInfo::exists(a); }));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_EQ(QByteArray(), Read(b));
    ASSERT_NE(p.wait_for_window("^c\\.jpg \\(3/3\\)$"), 0u) << s.screenshot("no-next").toStdString();

    p.keys("Escape");
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(0, p.exit_status()) << p.output().toStdString();
    EXPECT_TRUE(QFileInfo::exists(b) && QFileInfo::exists(c));
}

TEST(Picture_scenarios, SInAFramedWindowShowsTheFolderAndItsSubfoldersAndTheShowIsSavedWhereTheUserSays) {
    Session s;
    ASSERT_TRUE(s.ok());
    const QString a = Picture(s, "a.jpg"), b = Picture(s, "b.jpg"), c = Picture(s, "sub/c.jpg");
    Program& p = s.start({a});
    const unsigned long w = p.wait_for_window("^a\\.jpg \\(");
    ASSERT_NE(w, 0u);

    // S builds a show of the picture's folder: the folder has a subfolder, so the user is asked first.
    ASSERT_TRUE(p.keys_to(w, "s"));
    ASSERT_TRUE(p.answer("^Quenvale$", "", "Return"));  // Yes: the subfolder too
    // The framed window gave its place to the show, which starts at the first picture in name order.
    const unsigned long show = p.wait_for_window("^a\\.jpg \\(1/3\\)$");
    ASSERT_NE(show, 0u);
    EXPECT_TRUE(p.wait_until_gone("^a\\.jpg \\([0-9]+x[0-9]+\\)$"));
    ASSERT_TRUE(p.keys_to(show, "Next"));
    ASSERT_NE(p.wait_for_window("^b\\.jpg \\(2/3\\)$"), 0u);
    p.keys("Next");
    ASSERT_NE(p.wait_for_window("^c\\.jpg \\(3/3\\)$"), 0u);
    p.keys("Prior");
    ASSERT_NE(p.wait_for_window("^b\\.jpg \\(2/3\\)$"), 0u);

    // Esc ends the show; a show built from a folder asks whether to save it, and where (the picture's folder is
    // offered).
    p.keys("Escape");
    ASSERT_TRUE(p.answer("^Quenvale$", "", "Return"));
    ASSERT_TRUE(p.answer("^Save", "", "Return"));
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(0, p.exit_status()) << p.output().toStdString();
    EXPECT_EQ((a + "|1\r\n" + b + "|0\r\n" + c + "|1\r\n*index_of_last_slide_viewed*\r\n2\r\n").toUtf8(),
              Read(s.home() + "/pics/_slide_show.ssf"));
    EXPECT_TRUE(Working_folders(s).isEmpty());
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

TEST(Picture_scenarios, APictureZoomedCroppedAndSavedThenShownFullScreenAndBorderless) {
    Session s;
    ASSERT_TRUE(s.ok());
    const QString a = Picture(s, "a.jpg", 900, 600);
    const QByteArray original = Read(a);
    Program& p = s.start({a});
    const unsigned long w = p.wait_for_window("^a\\.jpg \\([0-9]+x[0-9]+\\)$");
    ASSERT_NE(w, 0u);

    // Zoom in, crop mode, the picture moved under the frame, saved at its own resolution under a new name.
    ASSERT_TRUE(p.keys_to(w, "plus"));
    p.keys("c");
    p.keys("Left Left Up");
    ASSERT_NE(p.wait_for_window("^a\\.jpg \\(-?[0-9.]+, -?[0-9.]+\\)$"), 0u);
    p.keys("j");
    ASSERT_NE(p.wait_for_window("^Save image in JPEG format with original resolution$"), 0u);
    const QString b = s.home() + "/pics/b.jpg";
    p.keys("ctrl+a");
    p.type(b);
    p.keys("Return");
    ASSERT_TRUE(p.answer("^Quenvale$", "", "Return"));  // Yes: keep the new picture
    // The new picture's window is captioned with its file.
    const QString b_window = "^(" + QRegularExpression::escape(b) + "|b\\.jpg \\(.*)$";
    ASSERT_NE(p.wait_for_window(b_window), 0u);
    // The window has its caption before the answer; the file follows the answer.
    ASSERT_TRUE(Wait_until([&] { return !QImage(b).isNull(); }));
    const QImage saved(b);
    EXPECT_LT(saved.width(), 900);
    EXPECT_EQ(original, Read(a));

    // The picture full screen over the whole screen; Esc closes it and the other window stays.
    ASSERT_TRUE(p.keys_to(p.wait_for_window("^a\\.jpg \\("), "b"));
    const unsigned long fs = p.wait_for_window("^a\\.jpg$");
    ASSERT_NE(fs, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("full-screen");
    ASSERT_TRUE(p.keys_to(fs, "Escape"));
    ASSERT_TRUE(p.wait_until_closed(fs));
    EXPECT_TRUE(p.alive());

    // The saved picture in a borderless window; Esc closes it, the last window, and the viewer ends.
    ASSERT_TRUE(p.keys_to(p.wait_for_window(b_window), "h"));
    const unsigned long borderless = p.wait_for_window("^b\\.jpg$");
    ASSERT_NE(borderless, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("borderless");
    ASSERT_TRUE(p.keys_to(borderless, "Escape"));
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(0, p.exit_status()) << p.output().toStdString();
    EXPECT_EQ(original, Read(a));
    EXPECT_TRUE(QFileInfo::exists(b));
    EXPECT_TRUE(Working_folders(s).isEmpty()) << Working_folders(s).join(", ").toStdString();
}

TEST(Picture_scenarios, ACropKeptOverItsPictureIsAskedAboutInFrontAndCtrlZLeavesAnotherFoldersPictureAlone) {
    Session s;
    ASSERT_TRUE(s.ok());
    // Two cameras' pictures of the same name in two folders.
    const auto camera_picture = [&](const QString& folder, int w, int h, QColor colour) {
        const QString path = s.home() + "/pics/" + folder + "/IMG_0001.JPG";
        QDir().mkpath(QFileInfo(path).path());
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path));
        return path;
    };
    const QString a = camera_picture("a", 900, 600, QColor(60, 140, 60));
    const QString b = camera_picture("b", 700, 500, QColor(170, 90, 40));
    const QByteArray a_original = Read(a), b_original = Read(b);
    Program& p = s.start({a});
    const QString framed = "^img_0001\\.jpg \\(";
    const unsigned long wa = p.wait_for_window(framed);
    ASSERT_NE(wa, 0u);
    const auto other_window = [&](const QString& title, unsigned long than) {
        unsigned long found = 0;
        Wait_until([&] {
            for (const unsigned long w : p.windows(title))
                if (w != than) found = w;
            return found != 0;
        });
        return found;
    };

    // A crop made with the arrow keys, saved at its own resolution over the picture itself.
    ASSERT_TRUE(p.keys_to(wa, "c"));
    p.keys("Left Left Up");
    ASSERT_NE(p.wait_for_window("^img_0001\\.jpg \\(-?[0-9.]+, -?[0-9.]+\\)$"), 0u);
    p.keys("j");
    const QString save_dialog = "^Save image in JPEG format with original resolution$";
    // The dialog offers the picture itself.
    const unsigned long dialog = p.wait_for_window(save_dialog);
    ASSERT_NE(dialog, 0u);
    p.keys("Return");
    // The file dialog asks before it replaces a file: Yes.
    const unsigned long overwrite = other_window(save_dialog, dialog);
    ASSERT_NE(overwrite, 0u);
    ASSERT_TRUE(p.focus(overwrite));
    p.keys("y");

    // The question about the new picture stands above the new picture's window, which stands above the picture's
    // own window with its title bar on the screen.
    const unsigned long question = p.wait_for_window("^Quenvale$");
    ASSERT_NE(question, 0u);
    const unsigned long newest = other_window(framed, wa);
    ASSERT_NE(newest, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("keep-question");
    x_client::Rect inside;
    ASSERT_TRUE(s.x().x().geometry(newest, inside));
    EXPECT_GE(inside.x, 0);
    EXPECT_GE(inside.y, 10) << "the title bar is above the screen's top edge";
    const std::vector<unsigned long> stack = s.x().x().stacking_order();
    const auto level = [&](unsigned long w) { return std::find(stack.begin(), stack.end(), w) - stack.begin(); };
    EXPECT_LT(level(wa), level(newest));
    EXPECT_LT(level(newest), level(question));
    ASSERT_TRUE(p.answer("^Quenvale$", "", "Return"));  // Yes: the replace warns the original goes at the end
    ASSERT_TRUE(Wait_until([&] { return Read(a) != a_original; }));
    const QByteArray a_altered = Read(a);

    // The picture of the same name in the other folder opens beside it; Ctrl+Z there changes nothing.
    ASSERT_TRUE(p.wait_until_gone("^img_0001\\.jpg \\(-?[0-9.]+, -?[0-9.]+\\)$"));
    ASSERT_TRUE(Wait_until([&] { return p.windows(framed).size() == 1; }));  // the new picture's window is gone
    ASSERT_TRUE(Open_beside(p, wa, b));
    const unsigned long wb = other_window(framed, wa);
    ASSERT_NE(wb, 0u);
    ASSERT_TRUE(p.keys_to(wb, "ctrl+z"));
    ASSERT_TRUE(p.wait_until_settled());
    EXPECT_FALSE(p.shows("^Quenvale$"));
    EXPECT_EQ(b_original, Read(b));
    EXPECT_EQ(a_altered, Read(a));
    // a's original is still kept aside, and Ctrl+Z in a's window brings it back.
    const QStringList folders = Working_folders(s);
    ASSERT_EQ(1, folders.size());
    const QDir working(s.temp_folder() + "/" + folders[0]);
    const QStringList backups = working.entryList({"ORIGINAL_*"}, QDir::Files);
    ASSERT_EQ(1, backups.size()) << backups.join(", ").toStdString();
    EXPECT_EQ(a_original, Read(working.filePath(backups[0])));
    ASSERT_TRUE(p.keys_to(wa, "ctrl+z"));
    EXPECT_TRUE(Wait_until([&] { return Read(a) == a_original; }));
    EXPECT_EQ(b_original, Read(b));

    ASSERT_TRUE(p.keys_to(wb, "Escape"));
    ASSERT_TRUE(p.keys_to(wa, "Escape"));
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(0, p.exit_status()) << p.output().toStdString();
    EXPECT_TRUE(Working_folders(s).isEmpty());
}

// A click on the black backdrop leaves it behind the picture window (and the organiser's window): the window
// manager keeps it below every window of the program, focused or not.
TEST(Picture_scenarios, AClickOnTheBlackBackdropLeavesItBehindThePictureWindow) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mind_mgt", "Y");
    // The organiser's window at the screen's top left, so that the backdrop shows beside it.
    for (const auto& [key, value] : {std::pair{"mdiform_left", "0"}, std::pair{"mdiform_top", "0"},
                                     std::pair{"mdiform_width", "9000"}, std::pair{"mdiform_height", "6000"}})
        s.db().add_gen_param(key, value);
    const QString a = Picture(s, "a.jpg", 600, 400);
    ASSERT_TRUE(QDir().mkpath(s.home() + "/.config/orvane"));
    {
        QFile ini(s.home() + "/.config/orvane/orvane.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[%General]\nblack_screen=-1\nlast_picture_file=" + a + "\n").toUtf8());
    }
    Program& p = s.start();
    const unsigned long main_window = p.wait_for_main_window();
    ASSERT_NE(main_window, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::image_viewer));
    const unsigned long panel = p.wait_for_window("^Image viewer$");
    ASSERT_NE(panel, 0u) << s.screenshot("no-panel").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    // The backdrop: the program's window that covers the screen from its corner.
    const auto backdrop_window = [&] {
        for (const unsigned long w : p.windows()) {
            x_client::Rect r;
            if (w != main_window && s.x().x().geometry(w, r) && r.x == 0 && r.y == 0 && r.width >= 800 &&
                r.height >= 600)
                return w;
        }
        return 0ul;
    };
    const unsigned long backdrop = backdrop_window();
    ASSERT_NE(backdrop, 0u) << s.screenshot("no-backdrop").toStdString();
    x_client::Rect screen;
    ASSERT_TRUE(s.x().x().geometry(backdrop, screen));

    // "show picture..." opens the picture in a framed window over the backdrop.
    ASSERT_TRUE(p.click(panel, QPoint(60, 49)));
    ASSERT_TRUE(p.answer("^Open$", a)) << s.screenshot("no-file-dialog").toStdString();
    const unsigned long picture = p.wait_for_window("^a\\.jpg \\(");
    ASSERT_NE(picture, 0u) << s.screenshot("no-picture").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(s.x().x().stacked_above(picture, backdrop));

    // A click on the backdrop, at a corner of the screen no window covers.
    std::vector<x_client::Rect> covered;
    for (const unsigned long w : p.windows()) {
        x_client::Rect r;
        if (w != backdrop && s.x().x().geometry(w, r)) covered.push_back(r);
    }
    const auto free_point = [&](QPoint at) {
        for (const x_client::Rect& r : covered)
            if (at.x() >= r.x - 40 && at.x() < r.x + r.width + 40 && at.y() >= r.y - 60 && at.y() < r.y + r.height + 40)
                return false;
        return true;
    };
    QPoint at(-1, -1);
    for (const QPoint corner : {QPoint(screen.width - 8, screen.height - 8), QPoint(8, screen.height - 8),
                                QPoint(screen.width - 8, 8), QPoint(8, 8)})
        if (at.x() < 0 && free_point(corner)) at = corner;
    ASSERT_GE(at.x(), 0) << s.screenshot("no-free-corner").toStdString();
    ASSERT_TRUE(p.click(backdrop, at));
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("after-backdrop-click");
    EXPECT_TRUE(s.x().x().stacked_above(picture, backdrop)) << "the backdrop came above the picture window";
    EXPECT_TRUE(s.x().x().stacked_above(main_window, backdrop)) << "the backdrop came above the organiser";

    // Esc on the backdrop still closes it, and the picture stays.
    p.keys("Escape");
    ASSERT_TRUE(p.wait_until_closed(backdrop)) << s.screenshot("backdrop-stayed").toStdString();
    EXPECT_TRUE(p.shows("^a\\.jpg \\("));
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.keys_to(picture, "alt+F4"));
    ASSERT_TRUE(p.wait_until_closed(picture));
    ASSERT_TRUE(p.quit());
}

// Under the window manager's own frame, W gives the framed window a client area of the picture's size, and H hands
// the picture to a borderless window at the very place on the screen where it was.
TEST(Picture_scenarios, WebSizeFitsTheFrameToThePictureAndHidingTheBordersLeavesThePictureInPlace) {
    Session s;
    ASSERT_TRUE(s.ok());
    const QString path = Picture(s, "web.jpg", 1200, 900);
    Program& p = s.start({path});
    const unsigned long framed = p.wait_for_window("^web\\.jpg \\([0-9]+x[0-9]+\\)$");
    ASSERT_NE(framed, 0u);
    ASSERT_TRUE(p.keys_to(framed, "w"));
    ASSERT_NE(p.wait_for_window("^web\\.jpg \\(725x544\\)$"), 0u);
    x_client::Rect inside;
    const auto client_is = [&](unsigned long w, int width, int height) {
        return s.x().x().geometry(w, inside) && inside.width == width && inside.height == height;
    };
    Wait_until([&] { return client_is(framed, 725, 544); });
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("web-size");
    ASSERT_TRUE(s.x().x().geometry(framed, inside));
    EXPECT_EQ(inside.width, 725);
    EXPECT_EQ(inside.height, 544);
    const x_client::Rect picture = inside;

    p.keys("h");
    const unsigned long borderless = p.wait_for_window("^web\\.jpg$");
    ASSERT_NE(borderless, 0u);
    ASSERT_TRUE(p.wait_until_closed(framed));
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("borders-hidden");
    x_client::Rect shown;
    ASSERT_TRUE(s.x().x().geometry(borderless, shown));
    EXPECT_NEAR(shown.x, picture.x, 1);
    EXPECT_NEAR(shown.y, picture.y, 1);
    EXPECT_EQ(shown.width, 725);
    EXPECT_EQ(shown.height, 544);

    ASSERT_TRUE(p.keys_to(borderless, "Escape"));
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(0, p.exit_status()) << p.output().toStdString();
}

// F5 in one picture window and, while its large picture loads again, a move to another picture window: the window
// the user moved to keeps the keys once the reload is over.
TEST(Picture_scenarios, AMoveToAnotherWindowDuringAReloadKeepsTheKeysThere) {
    Session s;
    ASSERT_TRUE(s.ok());
    // A picture large enough, and varied enough, for its decoding to take a while.
    const QString a = s.home() + "/pics/a/large.jpg";
    QDir().mkpath(QFileInfo(a).path());
    {
        QImage image(6000, 4000, QImage::Format_RGB32);
        quint32 x = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int i = 0; i < image.width(); ++i) line[i] = 0xff000000u | ((x = x * 1664525u + 1013904223u) >> 8);
        }
        ASSERT_TRUE(image.save(a, "JPG", 95));
    }
    const QString b = Picture(s, "b/small.jpg", 500, 400);
    Program& p = s.start({a});
    const unsigned long wa = p.wait_for_window("^large\\.jpg \\(");
    ASSERT_NE(wa, 0u);
    ASSERT_TRUE(Open_beside(p, wa, b));
    const unsigned long wb = p.wait_for_window("^small\\.jpg \\(");
    ASSERT_NE(wb, 0u);

    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(p.keys_to(wa, "F5"));
        ASSERT_TRUE(p.focus(wb));
        ASSERT_TRUE(p.wait_until_settled());
        EXPECT_EQ(wb, s.x().x().active_window()) << "round " << round;
    }
    ASSERT_TRUE(p.keys_to(wb, "Escape"));
    ASSERT_TRUE(p.wait_until_closed(wb));
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.keys_to(wa, "Escape"));
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(0, p.exit_status()) << p.output().toStdString();
}

}  // namespace
}  // namespace scenario
