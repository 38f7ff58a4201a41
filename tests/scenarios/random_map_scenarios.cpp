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

}  // namespace
}  // namespace scenario
