#include "scenarios/scenario.h"

namespace scenario {
namespace {

// The pixels of the main window's area below its toolbar that are not the black background: what the random item
// windows inside it show.
class Area_watch {
public:
    Area_watch(const Session& s, unsigned long main) : s_(s) { s.x().x().geometry(main, rect_); }

    std::vector<std::uint32_t> snapshot() const {
        x_client::Screen_image image;
        std::vector<std::uint32_t> area;
        if (!s_.x().x().screenshot(image)) return area;
        for (int y = rect_.y + 60; y < rect_.y + rect_.height - 30 && y < image.height; ++y) {
            for (int x = rect_.x + 10; x < rect_.x + rect_.width - 10 && x < image.width; ++x)
                area.push_back(image.pixels[static_cast<size_t>(y) * image.width + x] & 0xffffff);
        }
        return area;
    }
    qsizetype lit() const {
        const std::vector<std::uint32_t> area = snapshot();
        return std::count_if(area.begin(), area.end(), [](std::uint32_t p) { return p != 0; });
    }

private:
    const Session& s_;
    x_client::Rect rect_;
};

TEST(Random_item_scenarios, ARandomItemOpensFromTheGeneralMenuChangesStepsBackAndCloses) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_items({{"Books", "Novels", "Dune", "Herbert"},
                      {"Books", "Novels", "Emma", "Austen"},
                      {"Contacts", "Friends", "Bob", "555 1234"}});
    s.db().add_gen_param("mind_mgt", "Y");
    s.db().add_gen_param("change_interval", "1");
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    const Area_watch area(s, main);
    ASSERT_TRUE(Wait_until([&] { return area.lit() == 0; })) << "the background is empty at first";

    ASSERT_TRUE(p.general_menu(Program::Menu_entry::random_item_from_all_collections));
    ASSERT_TRUE(p.answer("^Quenvale$", "1"));
    ASSERT_TRUE(Wait_until([&] { return area.lit() > 0; })) << "the window shows inside the main window";

    // It changes by itself, in colour, place or item.
    const std::vector<std::uint32_t> first = area.snapshot();
    ASSERT_TRUE(Wait_until([&] { return area.snapshot() != first; }));

    // Back one entry, which also stops the changes; then the collection and category row through the window's
    // popup (its sixth entry), which the preferences keep.
    ASSERT_TRUE(p.keys_to(main, "BackSpace"));
    const size_t shown = p.windows().size();
    p.keys("Menu");
    ASSERT_TRUE(Wait_until([&] { return p.windows().size() > shown; })) << "the popup opened";
    p.keys("Down Down Down Down Down Down Return");
    ASSERT_TRUE(Wait_until([&] { return p.windows().size() == shown; }));
    ASSERT_TRUE(p.alive());

    // Escape with the changes off closes the window.
    ASSERT_TRUE(p.keys_to(main, "Escape"));
    ASSERT_TRUE(Wait_until([&] { return area.lit() == 0; })) << "the window closed";
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());

    const auto db = s.open_database();
    const auto rs = db->OpenRecordset("select value from gen_params where param='random_item_colcat_visible'");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Field("value").toString(), "-1");
    EXPECT_EQ(db->OpenRecordset("select * from repos")->RecordCount(), 3);
}

}  // namespace
}  // namespace scenario
