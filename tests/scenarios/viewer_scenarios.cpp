#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

QString Picture(const Session& s, const QString& name, int w, int h) {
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

// A thumbnail list from the command line draws its sheet; a double click opens a picture, the panel opened from
// the sheet searches the pictures below the home folder, and its results play as a show.
TEST(Viewer_scenarios, AThumbnailSheetOpensAPictureAndThePanelSearchesAndShowsItsResults) {
    Session s;
    ASSERT_TRUE(s.ok());
    const QString a = Picture(s, "photo_a.jpg", 900, 600), b = Picture(s, "sub/photo_b.gif", 300, 600),
                  c = Picture(s, "photo_c.bmp", 400, 300);
    const QString list = s.home() + "/pics/sheet01.tnf";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((a + "\r\n" + b + "\r\n" + c + "\r\n").toUtf8());
    }
    Program& p = s.start({list});
    const unsigned long sheet = p.wait_for_window("^sheet01\\.tnf \\(1 of 1\\)$");
    ASSERT_NE(sheet, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("sheet");

    // A double click on the first cell's picture opens it in a framed window.
    p.click(sheet, QPoint(110, 120));
    p.click(sheet, QPoint(110, 120));
    const unsigned long framed = p.wait_for_window("^photo_a\\.jpg \\(");
    ASSERT_NE(framed, 0u);
    p.keys_to(framed, "Escape");
    ASSERT_TRUE(p.wait_until_closed(framed));

    // The sheet's menu opens the panel; its search fields take the typing.
    ASSERT_TRUE(p.keys_to(sheet, "alt+d"));
    p.keys("m");
    const unsigned long panel = p.wait_for_window("^Image viewer$");
    ASSERT_NE(panel, 0u);
    ASSERT_TRUE(p.focus(panel));
    p.type("photo");
    p.keys("Return");
    p.keys("space");
    ASSERT_TRUE(p.answer("^Quenvale$", "", "Return"));
    ASSERT_TRUE(p.wait_until_settled());
    s.screenshot("panel");

    // "slide show from search results..." plays the three results from "Show.ssf".
    p.keys("Tab Tab Tab Tab Tab Tab Tab");
    p.keys("space");
    ASSERT_NE(p.wait_for_window("\\(1/3\\)$"), 0u);
    QStringList shows;
    for (const QString& folder : QDir(s.temp_folder()).entryList({"orvane-*"}, QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFileInfo::exists(s.temp_folder() + "/" + folder + "/Show.ssf"))
            shows << s.temp_folder() + "/" + folder + "/Show.ssf";
    ASSERT_EQ(1, shows.size());
    EXPECT_EQ(3, Read(shows[0]).count("\r\n"));
    p.keys("Escape");
    ASSERT_NE(p.wait_for_window("^Image viewer$"), 0u);
    EXPECT_TRUE(p.alive());

    // Esc closes the panel; the sheet stays, and the viewer ends with it.
    p.keys_to(p.wait_for_window("^Image viewer$"), "Escape");
    ASSERT_TRUE(p.wait_until_gone("^Image viewer$"));
    EXPECT_TRUE(p.alive());
    p.keys_to(sheet, "alt+F4");
    ASSERT_TRUE(p.wait_for_exit());
    EXPECT_EQ(0, p.exit_status()) << p.output().toStdString();
    EXPECT_TRUE(QFileInfo::exists(a) && QFileInfo::exists(b) && QFileInfo::exists(c));
}

}  // namespace
}  // namespace scenario
