/*
 * Checks how the tags of a map drift, turn at the edges and change colour, and what holds them
 * still. Motion depends on random draws, so tests that need an exact place queue their draws
 * before the step, while the others accept each outcome a draw may give. Some tests call
 * Move_tags_step for the motion alone, others Timer1_Timer, which also recolours and ends an old
 * focus.
 */
#include <set>

#include "storm_fixture.h"

namespace {

// Draws that keep a course (d from 1 to 27), turn left (28), turn right (29) or stop (30).
constexpr double kKeep = 0.1, kLeft = 27.5 / 30, kRight = 28.5 / 30, kStop = 29.5 / 30;

using Storm_motion = Storm_test;

// With a base of 1 the interval is 101 less the number of tags: 10 tags give 91 and 100 tags give
// 1.
TEST_F(Storm_motion, TheIntervalShrinksWithTheNumberOfTags) {
    struct {
        int tags, interval;
    } cases[] = {{1, 100}, {10, 91}, {99, 2}, {100, 1}};
    for (const auto& c : cases) EXPECT_EQ(Storm::Motion_interval(1, c.tags), c.interval) << c.tags;
    Add_tag("a", 1000, 1000);
    storm.Move_tags_step();
    EXPECT_EQ(window.last_interval, 100);
}

TEST_F(Storm_motion, TheCourseIsKeptOrTurnsByTheDraw) {
    struct {
        double draw;
        int before, after;
    } cases[] = {{kKeep, 15, 15}, {kKeep, -15, -15}, {kLeft, 15, -15}, {kRight, -15, 15}, {kStop, 15, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draw);
        storm.state.tag_count = 0;
        const int i = Add_tag("tag", 5000, 3000);
        storm.state.step_x[1] = c.before;
        storm.state.step_y[1] = c.before;
        // The first draw picks the tag, the next two decide its horizontal and vertical course. A
        // draw becomes a number from 1 to 30, so 27.5 / 30 gives 28, a turn to the left.
        draws.add({0.0, c.draw, c.draw});
        storm.Move_tags_step();
        EXPECT_EQ(storm.state.step_x[1], c.after);
        EXPECT_EQ(storm.state.step_y[1], c.after);
        EXPECT_DOUBLE_EQ(storm.lab(i).left, 5000 + c.after);
        EXPECT_DOUBLE_EQ(storm.lab(i).top, 3000 + c.after);
    }
}

TEST_F(Storm_motion, TheEdgesTurnTagsBack) {
    // The left edge puts the tag at 40 moving right at 30.
    const int left = Add_tag("left", 5, 3000);
    storm.state.step_x[1] = -15;
    draws.add({0.0, kKeep, kKeep});
    storm.Move_tags_step();
    // The step would take the tag from 5 to -10, past the edge, so it is placed at 40 instead.
    EXPECT_DOUBLE_EQ(storm.lab(left).left, 40);
    EXPECT_EQ(storm.state.step_x[1], 30);

    // The right edge (window width - 120) sends it back at least 100 a step.
    storm.lab(left).left = 14000 - storm.lab(left).width + 900;
    const double start = storm.lab(left).left;
    storm.state.step_x[1] = 15;
    draws.add({0.0, kKeep, kKeep});
    storm.Move_tags_step();
    EXPECT_EQ(storm.state.step_x[1], -100);
    EXPECT_LE(storm.lab(left).left + storm.lab(left).width, 15000 - 120);
    // The tag goes back from its moved place in whole steps of 100. Its right end starts at 14900,
    // moves to 14915, beyond the limit of 14880, and one step back brings it to 14815.
    EXPECT_DOUBLE_EQ(std::fmod(start + 15 - storm.lab(left).left, 100), 0);
}

// No place fits such a tag, so the search for one has to end anyway. It stops within 100 twips of
// the top with a step of 100 downwards.
TEST_F(Storm_motion, ATagTallerThanTheWindowEndsAtTheTopOrBelowIt) {
    const int i = Add_tag("tall", 2000, 100);
    storm.lab(i).auto_size = false;
    storm.lab(i).height = 20000;
    storm.state.step_y[1] = 15;
    draws.add({0.0, kKeep, kKeep});
    storm.Move_tags_step();
    EXPECT_GE(storm.lab(i).top, 0);
    EXPECT_LT(storm.lab(i).top, 100);
    EXPECT_EQ(storm.state.step_y[1], 100);
}

// No draws are queued, so each free tag may keep its course, turn or stop, and the check allows
// for these. Tag 2 is frozen and tag 3 not loaded, so neither may move.
TEST_F(Storm_motion, OneStepMovesEveryFreeTagOnceAndLeavesTheOthers) {
    for (int i = 1; i <= 6; ++i) Add_tag("t" + QString::number(i), 1000 * i, 1000);
    storm.state.tag_frozen[2] = true;
    storm.state.tag_loaded[3] = false;
    for (int i = 1; i <= 6; ++i) storm.state.step_x[static_cast<size_t>(i)] = 15;
    storm.Move_tags_step();
    std::set<double> moved;
    for (int i = 1; i <= 6; ++i) {
        const double shift = storm.lab(i).left - 1000 * i;
        if (i == 2 || i == 3) {
            EXPECT_EQ(shift, 0) << i;
        } else {
            EXPECT_TRUE(shift == 15 || shift == -15 || shift == 0 || shift == 30) << i << " " << shift;
        }
    }
    // The tags that were passed over are marked as used as well, so the step has dealt with every
    // number.
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(storm.state.tag_used[static_cast<size_t>(i)]) << i;
}

TEST_F(Storm_motion, NothingChangesWhileTheMapIsHeld) {
    struct Hold {
        const char* what;
        std::function<void(Storm_test&)> set;
    } holds[] = {
        {"popup", [](Storm_test& t) { t.storm.state.popup_open = true; }},
        {"drag", [](Storm_test& t) { t.storm.state.drag_tag = 1; }},
        {"automatic changes off", [](Storm_test&) { GLB_automatic_changes = false; }},
        {"input box", [](Storm_test&) { GLB_input_box_open = true; }},
        {"paused", [](Storm_test& t) { t.storm.state.paused = true; }},
        {"minimised", [](Storm_test& t) { t.window.is_minimised = true; }},
        {"slot freed", [](Storm_test& t) { t.window.in_slot = false; }},
        {"both switches off",
         [](Storm_test& t) { t.storm.state.position_change = t.storm.state.color_change = false; }},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.what);
        SetUp();
        storm.state.tag_count = 0;
        const int i = Add_tag("held", 3000, 3000);
        storm.state.step_x[1] = storm.state.step_y[1] = 15;
        const Storm_label before = storm.lab(i);
        hold.set(*this);
        // Twenty ticks give the random motion and colours many chances to show a change.
        for (int n = 0; n < 20; ++n) storm.Timer1_Timer();
        EXPECT_EQ(storm.lab(i).left, before.left);
        EXPECT_EQ(storm.lab(i).top, before.top);
        EXPECT_EQ(storm.lab(i).back_color, before.back_color);
        EXPECT_EQ(storm.lab(i).fore_color, before.fore_color);
        TearDown();
    }
}

// Only the motion is off here, so the colour change has to work by itself. A normal tag gets a
// coloured background with black text; a transparent one shows its colour in the text.
TEST_F(Storm_motion, EveryTickRecoloursOneTagAlsoWithoutPositionChange) {
    const int i = Add_tag("one", 3000, 3000, 42);
    storm.lab(i).back_color = 0;
    storm.state.position_change = false;
    storm.Timer1_Timer();
    EXPECT_NE(storm.lab(i).back_color, 0);
    EXPECT_EQ(storm.lab(i).fore_color, 0);
    EXPECT_FALSE(storm.lab(i).bold);
    // The item of the recoloured tag is remembered.
    EXPECT_EQ(storm.state.last_item_nr, 42);

    // Transparent tags take a light text colour in bold.
    Set_random_map_transparent(-1);
    storm.Timer1_Timer();
    EXPECT_NE(storm.lab(i).fore_color, 0);
    EXPECT_TRUE(storm.lab(i).bold);

    // A focused tag keeps its colours.
    storm.state.focused_tag = i;
    const Storm_label focused = storm.lab(i);
    storm.Timer1_Timer();
    EXPECT_EQ(storm.lab(i).fore_color, focused.fore_color);
}

TEST_F(Storm_motion, TheFocusOfAClickEndsThreeSecondsLaterOutsideFocusMode) {
    const int i = Add_tag("focused", 3000, 3000);
    Add_tag("other", 6000, 3000);
    // Focus mode is off, so this focus is one the timer may end.
    storm.state.focus_mode = false;
    storm.state.last_user_action = Storm::Now_seconds();
    storm.Focus_tag(i);
    ASSERT_EQ(storm.state.focused_tag, i);
    clock.advance_ms(2000);
    storm.Timer1_Timer();
    EXPECT_EQ(storm.state.focused_tag, i);
    // That makes 3500 ms since the last action, past the limit, where 2000 was still within it.
    clock.advance_ms(1500);
    storm.Timer1_Timer();
    EXPECT_EQ(storm.state.focused_tag, 0);

    // Enter makes the last action look long past: the focus goes at once.
    storm.Focus_tag(i);
    // The action is set to now, so only Enter can explain that the focus ends without the clock
    // moving.
    storm.state.last_user_action = Storm::Now_seconds();
    storm.Enter_key();
    EXPECT_EQ(storm.state.focused_tag, 0);
}

}  // namespace
