#include <QImage>
#include <algorithm>
#include <optional>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

// The main window's picture, to see whether anything in it moved.
std::vector<std::uint32_t> Picture_of(const Session& s) {
    x_client::Screen_image image;
    if (!s.x().x().screenshot(image)) return {};
    return image.pixels;
}

// Until the screen has stood still for a moment: the windows of the start have all been laid out.
bool Wait_until_still(const Session& s) {
    std::vector<std::uint32_t> last;
    int same = 0;
    return Wait_until([&] {
        std::vector<std::uint32_t> now = Picture_of(s);
        same = !now.empty() && now == last ? same + 1 : 0;
        last = std::move(now);
        return same >= 20;
    });
}

TEST(Random_map_scenarios, ARandomMapOfACategoryMovesTakesAnItemAndClosesWithEsc) {
    // The collection map opens on the command line; R there opens the random map of its category.
    Session s({.topic = "Books:"});
    ASSERT_TRUE(s.ok());
    for (const char* title : {"Dune", "Emma", "Ulysses", "Walden", "Candide", "Solaris", "Kim", "Faust"}) {
        s.db().add_item({"Books", "Novels", title, QString("Notes on ") + title});
    }
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    // The collection map takes the key once it stands in the main window.
    ASSERT_TRUE(Wait_until_still(s));
    ASSERT_TRUE(p.keys_to(main, "r"));

    // The tags drift: the screen changes by itself.
    std::vector<std::uint32_t> before = Picture_of(s);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(Wait_until([&] {
        const std::vector<std::uint32_t> now = Picture_of(s);
        if (now == before) return false;
        before = now;
        // A second change: not the opening alone, the motion.
        return Wait_until([&] { return Picture_of(s) != before; }, Ms(5000));
    }));

    // Insert asks for the title of a new item of the map's category.
    p.keys("Insert");
    ASSERT_TRUE(p.answer("^Adding item to \"Books: Novels\"$", "Neuromancer", "Return"));
    EXPECT_TRUE(p.alive());
    // The question has gone and the item is written before the keys go back to the map (under load the main window
    // takes the focus back only some time after the question closes).
    ASSERT_TRUE(p.wait_until_gone("^Adding item to"));
    ASSERT_TRUE(Wait_until([&] {
        const auto db = s.open_database();
        return !db->OpenRecordset("select * from repos where item_title='Neuromancer'")->Eof();
    }));

    // Esc stops the map, a second Esc closes it; the program goes on.
    ASSERT_TRUE(p.keys_to(main, "Escape"));
    ASSERT_TRUE(p.keys_to(main, "Escape"));
    ASSERT_TRUE(Wait_until([&] {
        const auto db = s.open_database();
        return !db->OpenRecordset("select * from gen_params where param='storm_Books: Novels_left'")->Eof();
    }));
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());

    const auto db = s.open_database();
    const Recordset_ptr rs = db->OpenRecordset("select * from repos where item_title='Neuromancer'");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Field("collection").toString(), "Books");
    EXPECT_EQ(rs->Field("cat").toString(), "Novels");
}

// The help as F1 opens it, once it has stood still; closed again with Esc.
std::vector<std::uint32_t> Help_after_f1(Session& s, Program& p, unsigned long main, const QString& label) {
    if (!p.keys_to(main, "F1")) return {};
    const unsigned long help = p.wait_for_window(" Help$");
    if (help == 0) return {};
    std::vector<std::uint32_t> last = Settled_picture(s, help);
    s.screenshot(label);
    p.keys_to(help, "Escape");
    p.wait_until_closed(help);
    return last;
}

// F1 in a random map opens the help at the random maps' topic, not at the main window's: the map takes every other
// key itself.
TEST(Random_map_scenarios, F1InARandomMapOpensItsOwnHelpTopic) {
    Session s;
    ASSERT_TRUE(s.ok());
    for (const char* title : {"Dune", "Emma", "Kim"}) s.db().add_item({"Books", "Novels", title, ""});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(Wait_until_still(s));
    const std::vector<std::uint32_t> main_topic = Help_after_f1(s, p, main, "help-main");
    ASSERT_FALSE(main_topic.empty());

    // ALT+B opens the map of Books, R there the random map of its items.
    ASSERT_TRUE(p.keys_to(main, "alt+b"));
    ASSERT_TRUE(Wait_until_still(s));
    const std::vector<std::uint32_t> tag_map_topic = Help_after_f1(s, p, main, "help-tag-map");
    ASSERT_FALSE(tag_map_topic.empty());
    const std::vector<std::uint32_t> before = Picture_of(s);
    ASSERT_TRUE(p.keys_to(main, "r"));
    // The map has opened once the screen changes (its tags drift from then on: it never stands still).
    ASSERT_TRUE(Wait_until([&] { return Picture_of(s) != before; }));
    const std::vector<std::uint32_t> map_topic = Help_after_f1(s, p, main, "help-random-map");
    ASSERT_FALSE(map_topic.empty()) << s.screenshot("no-help").toStdString();
    EXPECT_NE(map_topic, main_topic) << "the help shows the main window's topic";
    EXPECT_NE(map_topic, tag_map_topic) << "the help shows the tag maps' topic";
    EXPECT_TRUE(p.alive());
}

// The pixels of the main window's area and the first row of the area below the toolbar: the first of 30 black rows
// at its left edge (the area's background is black and nothing stands there).
struct Area_picture {
    int top = -1;
    int width = 0;
    std::vector<std::uint32_t> pixels;
};

Area_picture Area_of(const Session& s, unsigned long main) {
    Area_picture area;
    x_client::Rect r;
    x_client::Screen_image image;
    if (!s.x().x().geometry(main, r) || !s.x().x().screenshot(image)) return area;
    const auto at = [&](int x, int y) { return image.pixels[static_cast<size_t>(y) * image.width + x] & 0xffffff; };
    for (int y = r.y; y + 30 < r.y + r.height && area.top < 0; ++y) {
        bool black = true;
        for (int k = 0; k < 30 && black; ++k) black = at(r.x + 40, y + k) == 0;
        if (black) area.top = y - r.y;
    }
    area.width = r.width - 20;
    for (int y = r.y + std::max(0, area.top); y < r.y + r.height - 10 && y < image.height; ++y) {
        for (int x = r.x + 10; x < r.x + r.width - 10 && x < image.width; ++x) area.pixels.push_back(at(x, y));
    }
    return area;
}

size_t Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    size_t n = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
    return n;
}

// A random item window opened over a maximised random map and then clicked stays in front of the map at its own
// small size, and the map stays maximised behind it.
TEST(Random_map_scenarios, ARandomItemClickedOverAMaximisedMapStaysInFront) {
    Session s({.topic = "Books:"});
    ASSERT_TRUE(s.ok());
    for (const char* title : {"Dune", "Emma", "Ulysses", "Walden", "Candide", "Solaris", "Kim", "Faust"}) {
        s.db().add_item({"Books", "Novels", title, QString("Notes on ") + title});
    }
    s.db().add_gen_param("mind_mgt", "Y");
    s.db().add_gen_param("show_toolbar", "Y");
    s.db().add_gen_param("change_interval", "3600");
    // The map opens at a known place, away from the area's left edge.
    for (const auto& [suffix, value] : {std::pair{"left", "3000"}, {"top", "0"}, {"width", "6000"}, {"height", "4500"}})
        s.db().add_gen_param(QString("storm_Books: Novels_") + suffix, value);
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(Wait_until_still(s));
    ASSERT_TRUE(p.keys_to(main, "r"));
    ASSERT_TRUE(Wait_until([&] { return Area_of(s, main).top >= 0; }));
    const int top = Area_of(s, main).top;  // the map's title bar
    // A double click on the map's title bar maximises it; Escape then stops its motion.
    ASSERT_TRUE(p.double_click(main, QPoint(200 + 100, top + 10)));
    ASSERT_TRUE(p.keys_to(main, "Escape"));
    ASSERT_TRUE(Wait_until_still(s));
    const Area_picture map = Area_of(s, main);
    ASSERT_FALSE(map.pixels.empty());

    // The toolbar's "Random item view of active form", found by its picture (small or large buttons).
    std::optional<QPoint> button;
    ASSERT_TRUE(Wait_until(
        [&] {
            for (const char* file : {"/icons/pic56.png", "/icons/pic156.png"}) {
                if (!button) button = Place_of_picture(s, main, map.top, s.program_folder() + file);
            }
            return button.has_value();
        },
        Ms(5000)))
        << "the button's picture is shown once in the toolbar";
    ASSERT_TRUE(p.click(main, *button));
    if (Wait_until([&] { return p.shows("^Quenvale$"); }, Ms(3000))) {
        ASSERT_TRUE(p.answer("^Quenvale$", "1"));
    }
    ASSERT_TRUE(Wait_until([&] { return Differing(Area_of(s, main).pixels, map.pixels) > 0; }));
    ASSERT_TRUE(Wait_until_still(s));
    const Area_picture with_item = Area_of(s, main);
    ASSERT_EQ(with_item.top, map.top);
    const size_t item_pixels = Differing(with_item.pixels, map.pixels);
    EXPECT_LT(item_pixels, map.pixels.size() / 4) << "the item window is small and the map stays maximised";

    // A click on the item window: it stays in front, small, and the map behind it keeps its place.
    size_t first = 0;
    while (first < with_item.pixels.size() && with_item.pixels[first] == map.pixels[first]) ++first;
    ASSERT_LT(first, with_item.pixels.size());
    const QPoint on_item(10 + static_cast<int>(first % map.width) + 3,
                         with_item.top + static_cast<int>(first / map.width) + 3);
    ASSERT_TRUE(p.click(main, on_item));
    ASSERT_TRUE(Wait_until_still(s));
    const size_t after = Differing(Area_of(s, main).pixels, map.pixels);
    EXPECT_GT(after, 0u) << "the item window is not behind the map";
    EXPECT_LT(after, map.pixels.size() / 4) << "the item window is small and the map stays maximised";
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
