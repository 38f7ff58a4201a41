/*
 * Drives the slide chooser with a table, a show state and a queue of prepared random numbers, so
 * that sequential, random, backward and refresh steps lead to known slides. A fixture step runs
 * choose, take and record in that order, and the tests read the outcome from the shared table
 * (current slide, seen flags) and show state (history, direction). Because that state lasts from
 * step to step, an expectation depends on the steps before it in the same test. The size
 * calculation is tested apart from this, as plain input and output.
 */
#include "pictures/slide_engine.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

class Slide_engine_test : public ::testing::Test {
protected:
    // Slides "/p/1.jpg" .. "/p/n.jpg".
    void Fill(int n) {
        table.clear();
        // Numbers run from 1, since 0 stands for no slide; the false adds the slide as unseen.
        for (int i = 1; i <= n; ++i) table.add("/p/" + QString::number(i) + ".jpg", false);
    }
    // A step as the full-screen window takes it: choose, take, record.
    Slide_choice Step(bool random = false) {
        Slide_choice c = engine.choose(flags, random);
        // With nothing to show, the step ends before the table or the history is touched.
        if (c.slide == 0) return c;
        engine.take(c.slide);
        // A slide replayed from the history has its place there already. The walk back and the
        // later replay rely on the slots staying as they are.
        if (!c.from_history) engine.record(c.slide);
        return c;
    }
    std::vector<int> History() const {
        std::vector<int> h;
        for (int k = 1; k <= kHistory_slots; ++k) h.push_back(show.GLB_slide_history[k]);
        return h;
    }

    Slide_table table;
    Show_state show;
    Show_window_flags flags;
    std::deque<double> randoms;
    // Declared after the members it works on, because members are constructed in order of
    // declaration and the engine is handed the table, the show state and a callback that reads the
    // queue.
    Slide_engine engine{table, show, [this] {
                            // A number r picks slide int(r * n) + 1, so 0.5 among 4 slides means
                            // slide 3. An exhausted queue gives 0.0, which points at slide 1.
                            if (randoms.empty()) return 0.0;
                            const double r = randoms.front();
                            randoms.pop_front();
                            return r;
                        }};
};

TEST_F(Slide_engine_test, SequentialForwardWrapsWithOneBeepAndClearsTheSeenFlags) {
    Fill(3);
    std::vector<int> shown, beeps;
    // The fourth step passes the end of three slides: it beeps, clears all seen flags and then
    // records slide 1 anew, which leaves a seen count of 1.
    for (int i = 0; i < 4; ++i) {
        const Slide_choice c = Step();
        shown.push_back(c.slide);
        beeps.push_back(c.beeps);
    }
    EXPECT_EQ((std::vector<int>{1, 2, 3, 1}), shown);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1}), beeps);
    EXPECT_TRUE(flags.wrapped);
    EXPECT_TRUE(table.seen(1));
    EXPECT_FALSE(table.seen(2) || table.seen(3));
    EXPECT_EQ(1, table.seen_count());
}

TEST_F(Slide_engine_test, OneSlideShowBeepsEveryTimeAndCountsItOnce) {
    Fill(1);
    EXPECT_EQ(1, Step().slide);
    EXPECT_EQ(1, table.seen_count());
    for (int i = 0; i < 3; ++i) {
        const Slide_choice c = Step();
        EXPECT_EQ(1, c.slide);
        EXPECT_EQ(1, c.beeps);
        // The history already ends with slide 1, so the count that the wrap cleared stays 0.
        EXPECT_EQ(0, table.seen_count());
    }
    EXPECT_TRUE(flags.wrapped);
}

TEST_F(Slide_engine_test, SequentialBackwardWrapsSilentlyAndSkipsWhatIsGone) {
    Fill(10);
    table.set_current(1);
    // In sequential order the backward direction holds for one step and then drops, so it is set
    // again before the second step back below.
    show.set_backward(true);
    Slide_choice c = Step();
    EXPECT_EQ(10, c.slide);
    EXPECT_EQ(0, c.beeps);
    EXPECT_FALSE(show.backward());

    // Slide 9 was deleted in another window, slide 8 removed during the run, slide 7 is no picture.
    show.GLB_deleted_paths << "/p/9.jpg";
    table.set_path(8, "");
    table.set_path(7, "/p/7.tif");
    show.set_backward(true);
    // From slide 10 the way back passes 9, 8 and 7, each unusable for a different reason, and
    // stops at 6.
    EXPECT_EQ(6, Step().slide);
}

TEST_F(Slide_engine_test, ForwardPassesOverDeletedRemovedAndOtherFilesToo) {
    Fill(5);
    table.set_current(1);
    show.GLB_deleted_paths << "/p/2.jpg";
    table.set_path(3, "");
    table.set_path(4, "/p/4.tif");
    EXPECT_EQ(5, Step().slide);
    // A deleted path is matched whole, not as a part of a longer one.
    show.GLB_deleted_paths = {"/x/p/1.jpg"};
    const Slide_choice c = Step();
    EXPECT_EQ(1, c.slide);
    EXPECT_EQ(1, c.beeps);
}

TEST_F(Slide_engine_test, StartIndexComesFirstAndIsTakenOnce) {
    Fill(10);
    table.start_at(7);
    // The start index wins even over random order, and reading it as 0 afterwards shows that it
    // was used up.
    EXPECT_EQ(7, Step(true).slide);
    EXPECT_EQ(0, table.start_index());
    EXPECT_EQ(1, show.GLB_history_pos);
    EXPECT_EQ(7, show.GLB_slide_history[1]);
    EXPECT_EQ(1, table.seen_count());
    // An index beyond the table names no slide: the order in force goes on.
    table.start_at(99);
    EXPECT_EQ(8, Step().slide);
}

TEST_F(Slide_engine_test, RandomHistoryKeepsTheLastTwentyAndPreviousWalksBack) {
    Fill(30);
    for (int i = 0; i < 25; ++i) {
        // The half puts the number in the middle of a slide's share, so rounding cannot tip it to
        // a neighbour: i = 0 gives 0.5 / 30 and slide 1.
        randoms.push_back((i + 0.5) / 30.0);
        EXPECT_EQ(i + 1, Step(true).slide);
    }
    std::vector<int> last20;
    for (int s = 6; s <= 25; ++s) last20.push_back(s);
    // 25 picks into 20 slots push out slides 1 to 5, so slot 1 holds slide 6 and slot 20 holds
    // slide 25.
    EXPECT_EQ(last20, History());
    EXPECT_EQ(20, show.GLB_history_pos);
    EXPECT_EQ(25, table.seen_count());

    show.set_backward(true);
    // The position starts on slot 20 (slide 25), so 19 steps lead to slot 1. Unlike in sequential
    // order, the direction stays backward between these steps.
    for (int s = 24; s >= 6; --s) {
        const Slide_choice c = Step(true);
        EXPECT_EQ(s, c.slide);
        EXPECT_TRUE(c.from_history);
        EXPECT_EQ(0, c.beeps);
    }
    // At the oldest: a beep, the oldest again, and the direction turns forward.
    Slide_choice c = Step(true);
    EXPECT_EQ(6, c.slide);
    EXPECT_EQ(1, c.beeps);
    EXPECT_FALSE(show.backward());
    // Forward steps replay the history before new picks.
    EXPECT_EQ(7, Step(true).slide);
    EXPECT_EQ(8, Step(true).slide);
    // Neither the walk back nor the replay records anything, so the count is still that of the 25
    // picks.
    EXPECT_EQ(25, table.seen_count());
}

TEST_F(Slide_engine_test, RandomPickProbesForAnUnseenSlideAndWrapsWhenAllAreSeen) {
    Fill(4);
    table.set_seen(3, true);
    randoms = {0.5};  // slide 3, seen: the next one is taken
    EXPECT_EQ(4, Step(true).slide);
    table.set_seen(1, true);
    table.set_seen(2, true);
    // Two numbers are needed: the first belongs to the pick that finds no unseen slide, the second
    // to the pick after the wrap, where 0.25 * 4 + 1 gives slide 2.
    randoms = {0.0, 0.25};  // everything seen: beep, all unseen, then a fresh pick
    const Slide_choice c = Step(true);
    EXPECT_EQ(2, c.slide);
    EXPECT_EQ(1, c.beeps);
    EXPECT_TRUE(flags.wrapped);
    EXPECT_FALSE(table.seen(1) || table.seen(3) || table.seen(4));
}

TEST_F(Slide_engine_test, RefreshShowsTheSameSlideAndCountsItOnce) {
    Fill(5);
    Step();
    Step();
    ASSERT_EQ(2, table.current());
    ASSERT_EQ(2, table.seen_count());
    // Sequential: one back, then Next.
    table.set_current(table.current() - 1);
    // Set once for both refreshes below and expected to be down after the random one. Slide 2 is
    // already last in the history, so showing it again adds nothing to the count.
    flags.reshow = true;
    EXPECT_EQ(2, Step().slide);
    EXPECT_EQ(2, table.seen_count());
    // Random: the history slot again.
    EXPECT_EQ(2, Step(true).slide);
    EXPECT_FALSE(flags.reshow);
    EXPECT_EQ(2, table.seen_count());
}

TEST_F(Slide_engine_test, PreviousWithAnEmptyHistoryNeverTakesSlideZero) {
    Fill(3);
    show.set_backward(true);
    // With no history to walk back through, the step falls through to a fresh pick: 0.7 * 3 is
    // 2.1, hence slide 3.
    randoms = {0.7};
    const Slide_choice c = Step(true);
    EXPECT_EQ(3, c.slide);
    EXPECT_FALSE(c.from_history);
}

TEST_F(Slide_engine_test, NothingShowableEndsTheChoiceInsteadOfLooping) {
    struct Case {
        const char* what;
        QStringList paths;
        bool random;
    } cases[] = {
        {"empty table", {}, false},
        {"all removed", {"", "", ""}, false},
        {"all removed, random", {"", ""}, true},
        {"all of other types", {"/p/a.psd", "/p/b.tif"}, false},
        {"all of other types, random", {"/p/a.psd", "/p/b.tif"}, true},
        {"all deleted", {"/p/d.jpg"}, true},
    };
    for (const Case& c : cases) {
        table.clear();
        for (const QString& p : c.paths) table.add(p, false);
        // Assigned in place, because the engine keeps working on this same object; it drops the
        // history and direction of the case before.
        show = Show_state{};
        show.GLB_deleted_paths << "/p/d.jpg";
        table.set_current(0);
        // Called directly, as there is no slide to take or record; a faulty search would hang here
        // and not fail.
        const Slide_choice choice = engine.choose(flags, c.random);
        EXPECT_EQ(0, choice.slide) << c.what;
        EXPECT_FALSE(engine.any_showable()) << c.what;
    }
}

TEST_F(Slide_engine_test, PeekForetellsTheNextChoiceWithoutChangingAnything) {
    Fill(50);
    for (const bool random : {false, true}) {
        for (int i = 0; i < 10; ++i) {
            // Queued in both rounds, though sequential steps need no numbers. The values are
            // spread out (i = 3 gives 21.5 / 50, slide 22), so a number that peek used up and
            // dropped would make peek and step disagree.
            randoms.push_back((i * 7 % 50 + 0.5) / 50.0);
            const int seen = table.seen_count();
            const int current = table.current();
            const int peeked = engine.peek(flags, random, show.backward());
            EXPECT_EQ(seen, table.seen_count());
            EXPECT_EQ(current, table.current());
            EXPECT_EQ(peeked, Step(random).slide) << random << " " << i;
        }
    }
}

TEST_F(Slide_engine_test, LeavingTheShowMarksTheCurrentSlideUnseen) {
    Fill(3);
    Step();
    Step();
    // Slides 1 and 2 have been shown and 2 is current, so its flag alone is taken back and it can
    // come up again later.
    engine.leave_current_unseen();
    EXPECT_TRUE(table.seen(1));
    EXPECT_FALSE(table.seen(2));
}

TEST(Slide_fit, ShrinksEnlargesAndTakesTheHandedSize) {
    // Twips; the screen is 1024 x 768 pixels.
    const double sw = 1024 * 15, sh = 768 * 15;
    struct Case {
        const char* what;
        // The values are, in order: picture width and height, screen width and height, band
        // height, status line shown, fit mode, show running, and the size handed over.
        Slide_fit_input in;
        QSizeF want;
    } cases[] = {
        {"small, fit mode off: natural size", {600 * 15, 400 * 15, sw, sh, 300, false, false, true}, {9000, 6000}},
        {"tall: the screen's height", {1000 * 15, 2000 * 15, sw, sh, 300, false, false, true}, {sh / 2, sh}},
        {"tall, status line shown: less two bands",
         {1000 * 15, 2000 * 15, sw, sh, 300, true, false, true},
         {(sh - 600) / 2, sh - 600}},
        {"wide: the screen's width", {4000 * 15, 1000 * 15, sw, sh, 300, false, false, true}, {sw, sw / 4}},
        {"fit mode in a show: landscape to the screen width",
         {600 * 15, 400 * 15, sw, sh, 300, false, true, true},
         {sw, sw / 1.5}},
        {"fit mode in a show: portrait to the screen height less the bands",
         {400 * 15, 600 * 15, sw, sh, 300, false, true, true},
         {(sh - 600) / 1.5, sh - 600}},
        {"handed over alone: the size it had",
         {600 * 15, 400 * 15, sw, sh, 300, false, false, false, 3000, 2000},
         {3000, 2000}},
        {"handed over in a show: fitted anew",
         {600 * 15, 400 * 15, sw, sh, 300, false, false, true, 3000, 2000},
         {9000, 6000}},
    };
    for (const Case& c : cases) {
        // Worked case: 15000 x 30000 twips is too tall for a screen of 15360 x 11520, so it
        // becomes 5760 x 11520; with the status line, two bands of 300 come off and the height is
        // 10920.
        const QSizeF got = Fit_slide(c.in);
        EXPECT_NEAR(c.want.width(), got.width(), 0.01) << c.what;
        EXPECT_NEAR(c.want.height(), got.height(), 0.01) << c.what;
    }
}

}  // namespace
