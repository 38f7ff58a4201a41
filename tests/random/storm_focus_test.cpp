/*
 * Checks which tag holds the focus, how that tag looks meanwhile, and how searches move the focus.
 * The tests call the timer's handler directly instead of waiting for ticks. Focus_tag enlarges a
 * text or frames a picture and pulls texts into view, and Clear_focus must put back the saved size
 * and place, so the two are often checked as a pair. The fake window measures captions by a fixed
 * rule, which makes the expected positions exact.
 */
#include <QFile>
#include <set>

#include "core/sounds.h"
#include "shell/inactivity_lock.h"
#include "storm_fixture.h"
#include "support/recording_player.h"

namespace {

using Storm_focus = Storm_test;

// The set catches a tag that comes twice within a cycle. The previous tag is carried over from
// cycle to cycle, so it also catches one that ends a cycle and starts the next.
TEST_F(Storm_focus, TheTimerFocusesEveryTagOncePerCycleAndNeverTheSameTwiceInARow) {
    for (int i = 1; i <= 5; ++i) Add_tag("tag " + QString::number(i), 1000 * i, 1000, 100 + i);
    int previous = 0;
    for (int cycle = 0; cycle < 4; ++cycle) {
        std::set<int> seen;
        for (int n = 0; n < 5; ++n) {
            storm.Timer_focus_Timer();
            const int f = storm.state.focused_tag;
            ASSERT_NE(f, 0);
            EXPECT_NE(f, previous);
            EXPECT_EQ(storm.state.current_item_nr, 100 + f);
            seen.insert(f);
            previous = f;
        }
        EXPECT_EQ(seen.size(), 5u) << "cycle " << cycle;
    }
}

// The rule against repeating a tag has to give way here, or the timer would find nothing to focus.
TEST_F(Storm_focus, ASingleTagTakesTheFocusAtEveryTick) {
    Add_tag("alone", 1000, 1000);
    for (int n = 0; n < 3; ++n) {
        storm.Timer_focus_Timer();
        EXPECT_EQ(storm.state.focused_tag, 1);
    }
}

TEST_F(Storm_focus, TheTimerWaitsForFocusModeAPauseADragAndTheProgramsSwitches) {
    Add_tag("a", 1000, 1000);
    Add_tag("b", 3000, 1000);
    struct Hold {
        const char* what;
        std::function<void(Storm_test&)> set;
    } holds[] = {
        {"focus mode off", [](Storm_test& t) { t.storm.state.focus_mode = false; }},
        {"paused", [](Storm_test& t) { t.storm.state.paused = true; }},
        {"drag", [](Storm_test& t) { t.storm.state.drag_tag = 1; }},
        {"popup", [](Storm_test& t) { t.storm.state.popup_open = true; }},
        {"loading", [](Storm_test& t) { t.storm.state.loading = true; }},
        {"input box", [](Storm_test&) { GLB_input_box_open = true; }},
        {"automatic changes off", [](Storm_test&) { GLB_automatic_changes = false; }},
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.what);
        // Restoring the whole state lets each hold act alone. The two program-wide switches are
        // not part of it and are put back by hand.
        Storm_state saved = storm.state;
        hold.set(*this);
        storm.Timer_focus_Timer();
        EXPECT_EQ(storm.state.focused_tag, 0);
        storm.state = saved;
        GLB_input_box_open = false;
        GLB_automatic_changes = true;
    }
    // A tag given by the caller is focused whatever the mode, and the timer starts its two seconds anew.
    storm.state.focus_mode = false;
    storm.state.paused = true;
    storm.Focus_tag(2);
    EXPECT_EQ(storm.state.focused_tag, 2);
    EXPECT_EQ(window.focus_restarts, 1);
    EXPECT_EQ(GLB_idle_seconds, 0);
}

// The size depends on both the length and the window. At size 24, 45 characters measure 45 * 100 *
// 2.4 = 10800 twips and would fit into 15000, yet 18 is expected; 70 characters get 14 there, but
// 24 in a window twice as wide.
TEST_F(Storm_focus, AFocusedTextTagIsEnlargedByItsLengthAndPulledIntoView) {
    struct {
        int caption_chars;
        double window_width;
        double size;
    } cases[] = {{10, 15000, 24}, {45, 15000, 18}, {70, 15000, 14}, {70, 30000, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption_chars);
        // Setting the count to 0 makes Add_tag reuse tag 1, so each case has a single tag.
        storm.state.tag_count = 0;
        window.width = c.window_width;
        // Add_tag puts a space on both sides of the title, hence the two characters less.
        const int i = Add_tag(QString(c.caption_chars - 2, 'x'), 500, 500);
        storm.Focus_tag(i);
        EXPECT_EQ(storm.lab(i).font_size, c.size);
        storm.Clear_focus();
        EXPECT_EQ(storm.lab(i).font_size, GLB_font_size);
    }

    // Near the right and bottom edges the tag moves in, and back when the focus moves on.
    window.width = 15000;
    storm.state.tag_count = 0;
    const int edge = Add_tag("edge", 14500, 8800);
    storm.Focus_tag(edge);
    // This is a reference, so the checks after Clear_focus read the restored label and not a copy.
    const Storm_label& l = storm.lab(edge);
    EXPECT_DOUBLE_EQ(l.left + l.width, 15000 - 120);
    EXPECT_DOUBLE_EQ(l.top + l.height, 9000 - 620);
    storm.Clear_focus();
    EXPECT_DOUBLE_EQ(l.left, 14500);
    EXPECT_DOUBLE_EQ(l.top, 8800);

    // A tag wider than the window goes to its left edge.
    storm.state.tag_count = 0;
    const int wide = Add_tag(QString(140, 'w'), 600, 500);
    storm.Focus_tag(wide);
    // At size 14 the 142 characters would measure 19880 twips, more than the 15000 of the window,
    // so keeping the right margin would push the start of the text out of sight.
    EXPECT_DOUBLE_EQ(storm.lab(wide).left, 0);
}

// The frame starts 120 before the picture and is 240 larger both ways: 3000 - 120 = 2880 and 2250
// + 240 = 2490.
TEST_F(Storm_focus, AFocusedPictureGetsAFrame120TwipsWideOnEverySide) {
    const int p = Add_picture("/pictures/a.jpg", 3000, 2000, 2250, 1500);
    storm.Focus_tag(p);
    const Storm_frame& f = storm.state.sfondo;
    EXPECT_TRUE(f.visible);
    EXPECT_DOUBLE_EQ(f.left, 2880);
    EXPECT_DOUBLE_EQ(f.top, 1880);
    EXPECT_DOUBLE_EQ(f.width, 2490);
    EXPECT_DOUBLE_EQ(f.height, 1740);
    // The picture must stay above the frame, which would otherwise cover it.
    EXPECT_GT(storm.picx(p).z, f.z);
    EXPECT_EQ(storm.state.current_item_nr, 0);
    storm.Clear_focus();
    EXPECT_FALSE(f.visible);
    EXPECT_EQ(storm.state.focused_tag, 0);
}

TEST_F(Storm_focus, AHiddenTagNeverTakesTheFocusNorIsFound) {
    Add_tag("apple", 1000, 1000);
    Add_tag("apple pie", 3000, 1000);
    storm.lab(1).visible = false;
    for (int n = 0; n < 4; ++n) {
        storm.Timer_focus_Timer();
        EXPECT_EQ(storm.state.focused_tag, 2);
    }
    // Starting again from the first tag makes the hidden "apple" the first candidate, so the hit
    // on tag 2 shows it was skipped.
    storm.state.find_last = 0;
    ASSERT_TRUE(storm.Find_next("apple"));
    EXPECT_EQ(storm.state.find_last, 2);
}

// A caption matches when it contains the text in any case, so "crab apple" counts. A failed search
// leaves the last hit alone, which is why the empty text then continues from 2 to 3.
TEST_F(Storm_focus, SearchesGoRoundFromTheLastHit) {
    Add_tag("pear", 1000, 1000);
    Add_tag("crab apple", 3000, 1000);
    Add_tag("apple", 5000, 1000);
    std::vector<int> hits;
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(storm.Find_next("APPLE"));
        hits.push_back(storm.state.focused_tag);
        EXPECT_EQ(storm.state.pressed_tag, storm.state.focused_tag);
    }
    EXPECT_EQ(hits, (std::vector<int>{2, 3, 2}));
    EXPECT_FALSE(storm.Find_next("plum"));
    EXPECT_EQ(storm.state.find_last, 2);
    // An empty text (a cancelled question) takes the next tag after the last hit.
    ASSERT_TRUE(storm.Find_next(""));
    EXPECT_EQ(storm.state.focused_tag, 3);
    // A found tag is focused even when it was focused already in the cycle.
    storm.state.tag_focused.fill(true);
    ASSERT_TRUE(storm.Find_next("pear"));
    EXPECT_EQ(storm.state.focused_tag, 1);

    // Even the empty text, which takes any next tag, must fail when there are no tags.
    storm.state.tag_count = 0;
    EXPECT_FALSE(storm.Find_next(""));
}

TEST_F(Storm_focus, OnlyASoundOfTheTagsItemPlaysWhenItTakesTheFocus) {
    Recording_player player;
    const QString wave = env.write_file("bell.wav", QByteArray("RIFF"));
    const QString text = env.write_file("notes.txt", QByteArray("notes"));
    const int sound = Add_tag("sound", 1000, 1000);
    storm.lab(sound).tool_tip = "LINK=" + wave + "\r\nthe bell";
    const int other = Add_tag("document", 3000, 1000);
    // The text mentions a sound, but the link is a document: nothing is run by the timer.
    storm.lab(other).tool_tip = "LINK=" + text + "\r\nsee also bell.wav";
    // The document goes first, while the player's list is still empty, so a sound started by it
    // could not be mistaken for the bell.
    storm.Focus_tag(other);
    EXPECT_TRUE(player.played.isEmpty());
    EXPECT_FALSE(GLB_sound_playing);
    storm.Focus_tag(sound);
    ASSERT_EQ(player.played, QStringList{wave});
    EXPECT_EQ(player.modes.front(), Sound_mode::loop);
    EXPECT_TRUE(GLB_sound_playing);
}

TEST_F(Storm_focus, BringingANewTagIntoViewKeepsTheFocusCycle) {
    Add_tag("Dune", 14000, 8700);
    Add_tag("dune", 1000, 1000);
    // Both captions match when case is ignored, and the lower number wins.
    storm.Set_current_tag("DUNE");
    EXPECT_EQ(storm.state.focused_tag, 1);
    EXPECT_EQ(storm.state.current_item_nr, 0);
    // The tag is not marked as visited, so the timer will still come to it in this cycle.
    EXPECT_FALSE(storm.state.tag_focused[1]);
    EXPECT_DOUBLE_EQ(storm.lab(1).left + storm.lab(1).width, 15000 - 120);
    EXPECT_DOUBLE_EQ(storm.state.focus_saved_left, 14000);
    storm.Clear_focus();
    EXPECT_DOUBLE_EQ(storm.lab(1).left, 14000);
}

}  // namespace
