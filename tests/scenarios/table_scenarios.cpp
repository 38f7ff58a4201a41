#include <QColor>
#include <QImage>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/db_engine.h"
#include "scenarios/scenario.h"

namespace scenario {
namespace {

// A view inside the main window as the screen shows it. The main window's background is magenta, so the one view
// open is what is not magenta in the area below the toolbar.
struct View_picture {
    x_client::Screen_image image;
    x_client::Rect view;  // the view's sub-window, frame included, in screen pixels

    std::uint32_t at(int x, int y) const { return image.pixels[static_cast<size_t>(y) * image.width + x] & 0xffffff; }
};

constexpr std::uint32_t kMagenta = 0xff00ff;

std::optional<View_picture> Picture_of_view(const Session& s, const x_client::Rect& main) {
    View_picture v;
    if (!s.x().x().screenshot(v.image)) return std::nullopt;
    // The area: the rows of the main window's inside that hold magenta.
    int left = main.x + main.width, right = main.x - 1, top = main.y + main.height, bottom = main.y - 1;
    for (int y = std::max(main.y, 0); y < main.y + main.height && y < v.image.height; ++y)
        for (int x = std::max(main.x, 0); x < main.x + main.width && x < v.image.width; ++x)
            if (v.at(x, y) == kMagenta) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right < left) return std::nullopt;
    int vl = right, vr = left, vt = bottom, vb = top;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            if (v.at(x, y) != kMagenta) {
                vl = std::min(vl, x), vr = std::max(vr, x);
                vt = std::min(vt, y), vb = std::max(vb, y);
            }
    if (vr < vl) return std::nullopt;
    v.view = {vl, vt, vr - vl + 1, vb - vt + 1};
    return v;
}

// How many rows (or columns) of the views' background lie between what the view shows and its frame at the
// bottom (or at the right): none when a button or a box runs into the frame, cut by it. The frame is the
// sub-window's border, 4 pixels of the style at scale 1 (some of them in the background's colour themselves); the
// corner's size grip and the frame's ends are left out.
int Margin_inside(const View_picture& v, bool bottom, double scale) {
    const x_client::Rect& r = v.view;
    const int length = bottom ? r.width : r.height;
    // At the right, the lower half: a small view's title bar takes much of the upper.
    const int from = bottom ? length / 10 : length / 2, to = length - length / 10;
    const auto line = [&](int i) {
        std::set<std::uint32_t> colours;
        for (int j = from; j < to; ++j)
            colours.insert(bottom ? v.at(r.x + j, r.y + r.height - 1 - i) : v.at(r.x + r.width - 1 - i, r.y + j));
        return colours;
    };
    const int depth = bottom ? r.height : r.width;
    // The views' own background, the style's window colour.
    constexpr std::uint32_t background = 0xefefef;
    int margin = 0;
    for (int i = qRound(4 * scale); i < depth / 3; ++i, ++margin) {
        const std::set<std::uint32_t> c = line(i);
        if (c.size() != 1 || *c.begin() != background) break;
    }
    return margin;
}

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

// Contacts opens sorted by title: the accented titles stand beside their base letters, as the tag map sorts them,
// not after z. The first row is the current one: what F2 edits there and F12 saves lands on "Äpfel".
TEST(Table_scenarios, TheTitleSortPutsAccentedLettersBesideTheirBaseLetters) {
    Session s({.topic = "Contacts"});
    ASSERT_TRUE(s.ok());
    const std::vector<qint64> nrs = s.db().add_items({{"Contacts", "Friends", "zoo"},
                                                      {"Contacts", "Friends", QString::fromUtf8("\u00d6l")},
                                                      {"Contacts", "Friends", "apple"},
                                                      {"Contacts", "Friends", "Zebra"},
                                                      {"Contacts", "Friends", QString::fromUtf8("\u00c4pfel")},
                                                      {"Contacts", "Friends", "Oben"}});
    Program& p = s.start();
    ASSERT_TRUE(p.answer("^Find records$", "*")) << s.screenshot("no-question").toStdString();
    ASSERT_TRUE(p.wait_until_settled());
    // Äpfel, apple, Oben, Öl, Zebra, zoo.
    const QString shot = s.screenshot("contacts-by-title");
    EXPECT_FALSE(shot.isEmpty());
    p.keys("F2");
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("End");
    p.type(" (first)");
    p.keys("F12");
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("saved").toStdString();
    ASSERT_TRUE(p.quit());
    const auto db = s.open_database();
    const auto first = db->OpenRecordset("select item_nr from repos where instr(item_title, ' (first)') > 0");
    ASSERT_FALSE(first->Eof()) << shot.toStdString();
    EXPECT_EQ(first->Field("item_nr").toLongLong(), nrs[4]) << shot.toStdString();
}

// F11 opens Contacts, Esc answers its Find question; F2, then Tab from the title into the content and Tab out of it
// again, an x and a Tab wherever that leads, F12: the content is stored as it was, with no tab typed into it.
TEST(Table_scenarios, TabLeavesTheContentOfTheEditAreaAndTypesNoTabIntoIt) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Contacts", "Friends", "ann", "phone 111"});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    ASSERT_TRUE(p.keys_to(main, "F11"));
    ASSERT_TRUE(p.answer("^Find records$", QString(), "Escape"));
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("F2");
    ASSERT_TRUE(p.wait_until_settled());
    p.keys("Tab ctrl+End Tab");
    p.type("x");
    p.keys("Tab F12");
    ASSERT_TRUE(p.wait_until_settled()) << s.screenshot("saved").toStdString();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Rows(s, "select * from repos where item_title = 'ann' and item_content = 'phone 111'"), 1)
        << s.screenshot("stored").toStdString();
    EXPECT_EQ(Rows(s, "select * from repos where instr(item_content, char(9)) > 0"), 0);
}

}  // namespace
}  // namespace scenario

namespace scenario {
namespace {

// Every view lays out whole on a desktop of that scale: the table's button row, the calendar, a tag map, the item
// editor and the tree each end inside their frames, and a picture window inside the screen.
void Every_view_lies_whole(double scale, Session_options::Scale_by by) {
    const QString setting = QString("%1%2").arg(by == Session_options::Scale_by::xft_dpi ? "dpi-" : "").arg(scale);
    SCOPED_TRACE(setting.toStdString());
    Session s({.topic = "Contacts", .scale = scale, .scale_by = by});
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("back_color", QString::number(kMagenta));
    // The general menu is counted with the mind-management functions on.
    s.db().add_gen_param("mind_mgt", "Y");
    s.db().add_items({{"Contacts", "Friends", "Bob", "Smith"}, {"Books", "Novels", "Dune", "Herbert"}});
    const QString picture = s.home() + "/photo.jpg";
    {
        QImage image(900, 600, QImage::Format_RGB32);
        image.fill(QColor(40, 160, 90));
        ASSERT_TRUE(image.save(picture));
    }
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    // The Contacts table asks what to show first; Enter shows every row.
    ASSERT_TRUE(p.answer("^Find records$", QString()));
    ASSERT_TRUE(p.wait_until_settled());
    x_client::Rect main_rect;
    ASSERT_TRUE(s.x().x().geometry(main, main_rect));
    const auto check = [&](const char* label) {
        SCOPED_TRACE(label);
        const std::optional<View_picture> v = Picture_of_view(s, main_rect);
        const QString shot = s.screenshot(QString("%1-at-%2").arg(label, setting));
        ASSERT_TRUE(v) << shot.toStdString();
        EXPECT_GT(Margin_inside(*v, true, scale), 0) << "cut at the bottom: " << shot.toStdString();
        EXPECT_GT(Margin_inside(*v, false, scale), 0) << "cut at the right: " << shot.toStdString();
    };
    const auto close_view = [&] {
        p.keys_to(main, "Escape");
        p.wait_until_settled();
    };
    // The Contacts table the command line opened.
    check("table");
    // The item editor of its row.
    ASSERT_TRUE(p.keys_to(main, "F10"));
    ASSERT_TRUE(p.wait_until_settled());
    check("editor");
    close_view();
    close_view();
    ASSERT_TRUE(p.keys_to(main, "ctrl+F3"));
    ASSERT_TRUE(p.wait_until_settled());
    check("calendar");
    close_view();
    ASSERT_TRUE(p.keys_to(main, "alt+b"));
    ASSERT_TRUE(p.wait_until_settled());
    check("tag-map");
    close_view();
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::tree_view));
    ASSERT_TRUE(p.wait_until_settled());
    check("tree");
    close_view();
    ASSERT_TRUE(p.quit());

    // A picture window of the viewer alone, as a file manager opens a picture.
    Program& viewer = s.start({picture});
    const unsigned long framed = viewer.wait_for_window("^photo\\.jpg \\(");
    ASSERT_NE(framed, 0u) << s.screenshot("no-picture").toStdString();
    ASSERT_TRUE(viewer.wait_until_settled());
    x_client::Rect inside;
    ASSERT_TRUE(s.x().x().geometry(framed, inside));
    const QString shot = s.screenshot("picture-at-" + setting);
    EXPECT_GE(inside.x, 0) << shot.toStdString();
    EXPECT_GT(inside.y, 0) << shot.toStdString();
    EXPECT_LE(inside.x + inside.width, qRound(1600 * scale)) << shot.toStdString();
    EXPECT_LE(inside.y + inside.height, qRound(1000 * scale)) << shot.toStdString();
    ASSERT_TRUE(viewer.keys_to(framed, "Escape"));
    ASSERT_TRUE(viewer.wait_for_exit());
}

// On a desktop scaled by 1.5 and by 2, told by QT_SCALE_FACTOR or, as a HiDPI desktop's settings do, by Xft.dpi 144
// and 192, every view lays out whole.
TEST(Table_scenarios, AtDesktopScalesEveryViewShowsItsButtonsInsideItsFrame) {
    using By = Session_options::Scale_by;
    for (const By by : {By::environment, By::xft_dpi}) {
        for (const double scale : {1.5, 2.0}) Every_view_lies_whole(scale, by);
    }
}

}  // namespace
}  // namespace scenario
