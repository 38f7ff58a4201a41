#include "random/random_item_effects.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

// Targets handed out in order, so that a test knows each colour the effect draws.
struct Targets {
    std::deque<Rgb> queue;
    int drawn = 0;
    Rgb operator()() {
        ++drawn;
        Rgb c = queue.empty() ? Rgb{200, 200, 200} : queue.front();
        if (!queue.empty()) queue.pop_front();
        return c;
    }
};

TEST(Fading_effect, OnBlackTheTextReachesItsTargetInTwentySixTicksAndFadesOutInTwenty) {
    Fade_state s;
    s.rising = true;
    s.has_target = true;
    s.target = {200, 100, 60};
    s.red = s.green = s.blue = 1;
    Targets targets;
    const Rgb black{0, 0, 0};
    int ticks = 0;
    while (s.rising && ticks < 100) {
        Fade_tick(s, black, std::ref(targets));
        ++ticks;
        if (ticks == 1) {
            EXPECT_NEAR(s.red, 1 + 2000 / 255.0, 1e-9) << "steps of 7.84";
        }
        if (ticks == 25) {
            EXPECT_LT(s.red, 200);
        }
    }
    EXPECT_EQ(ticks, 26);
    EXPECT_EQ(Fade_color(s), (Rgb{200, 100, 60}));
    EXPECT_EQ(targets.drawn, 0);

    int out = 0;
    while (!s.rising && out < 100) {
        Fade_tick(s, black, std::ref(targets));
        ++out;
    }
    EXPECT_EQ(out, 20);
    // At the back colour a new target is drawn and the text starts again from dark.
    EXPECT_EQ(targets.drawn, 1);
    EXPECT_DOUBLE_EQ(s.red, 1);
}

TEST(Fading_effect, TheFirstTickDrawsATargetFadesOutAtOnceAndDrawsASecond) {
    Fade_state s;
    Targets targets{{Rgb{120, 130, 140}, Rgb{250, 60, 60}}};
    Fade_tick(s, Rgb{0, 0, 0}, std::ref(targets));
    EXPECT_EQ(targets.drawn, 2);
    EXPECT_TRUE(s.rising);
    EXPECT_EQ(s.target, (Rgb{250, 60, 60}));
    EXPECT_EQ(Fade_color(s), (Rgb{1, 1, 1}));
}

TEST(Fading_effect, FadingOutStopsAtALightBackColourAndStartsAgainFromDark) {
    Fade_state s;
    s.has_target = true;
    s.target = {255, 255, 255};
    s.red = 255;
    s.green = 215;
    s.blue = 185;
    Targets targets;
    const Rgb back{250, 190, 190};
    Fade_tick(s, back, std::ref(targets));
    EXPECT_EQ(Fade_color(s), (Rgb{250, 205, 190}));
    EXPECT_FALSE(s.rising);
    Fade_tick(s, back, std::ref(targets));
    EXPECT_EQ(targets.drawn, 0);
    Fade_tick(s, back, std::ref(targets));
    EXPECT_TRUE(s.rising);
    EXPECT_EQ(targets.drawn, 1);
    EXPECT_EQ(Fade_color(s), (Rgb{1, 1, 1}));
}

TEST(Size_effect, SevenPerCentATickBetweenThirtyAndSevenPoints) {
    struct Case {
        double size;
        bool rising;
        double asked;
        bool rising_after;
    };
    const Case cases[] = {
        {28, true, 29.96, true},
        {29.96, true, 32.0572, false},
        {7.5, false, 6.975, true},
        {20, false, 18.6, false},
    };
    for (const Case& c : cases) {
        const double asked = Size_effect_request(c.size, c.rising);
        EXPECT_NEAR(asked, c.asked, 1e-9) << c.size;
        // The size the font system gives decides; here it gives what was asked.
        EXPECT_EQ(Size_effect_rising(asked, c.rising), c.rising_after) << c.size;
    }
    // A font system that cannot go below 8 points still turns back to growing once it stops shrinking there.
    EXPECT_FALSE(Size_effect_rising(8, false));
    EXPECT_TRUE(Size_effect_rising(7, false));
}

TEST(Fading_effect, ANewEntryStartsDarkWhenTwentyTicksFitIntoTheChange) {
    EXPECT_EQ(Fade_restart_component(3000, 150), 0);
    EXPECT_EQ(Fade_restart_component(3000, 151), 255);
    EXPECT_EQ(Fade_restart_component(3000, 1), 0);
}

}  // namespace
