/*
 * Checks the size and key arithmetic of framed picture windows with plain numbers, without opening
 * a window. Each table test walks its rows through one function and names the row, by its text or
 * its key number, when a value differs. Lengths are in twips, 15 to a pixel, and the layout tests
 * share a screen of 15360 x 11520 made by one helper. The expected sizes put 120 twips of width
 * and 405 of height between a picture and its window, so changing those margins changes nearly all
 * the layout rows.
 */
#include "pictures/framed_layout.h"

#include <gtest/gtest.h>

namespace {

// Takes pixels and stores twips, so 1024 x 768 becomes 15360 x 11520. The other metrics keep their
// defaults, and the expected numbers below depend on those too.
Framed_metrics Screen(double w_px, double h_px) {
    Framed_metrics m;
    m.screen_width = w_px * 15;
    m.screen_height = h_px * 15;
    return m;
}

TEST(Framed_load_fit, ShrinksToTheScreenKeepingTheShape) {
    const Framed_metrics m = Screen(1024, 768);
    // The second row is limited by height: 11085 - 405 leaves 10680 for the picture, 10680 x 4/3
    // gives a width of 14240, and 120 more makes the window 14360. In the last row the shape is
    // 8:1, so that height would need a width of 85440; the width decides instead, with 15360 - 120
    // = 15240 and 15240 / 8 = 1905.
    struct Case {
        const char* what;
        double w, h;
        // When set, this height takes the place of the screen's limit: 9000 - 405 = 8595 for the
        // picture, and 8595 x 4/3 = 11460 for its width.
        std::optional<double> main_height;
        Framed_load_fit want;
    } cases[] = {
        {"small picture: its own size", 400 * 15, 300 * 15, {}, {6000, 4500, 6120, 4905, false}},
        {"4000 x 3000: fitted by height", 60000, 45000, {}, {14240, 10680, 14360, 11085, true}},
        {"with the organiser open: the random map height", 60000, 45000, 9000.0, {11460, 8595, 11580, 9000, true}},
        {"very wide: then by width", 4000 * 15, 500 * 15, {}, {15240, 1905, 15360, 2310, true}},
    };
    for (const Case& c : cases) {
        const Framed_load_fit f = Fit_framed_window(c.w, c.h, c.w / c.h, m, c.main_height);
        EXPECT_NEAR(c.want.picture_width, f.picture_width, 0.01) << c.what;
        EXPECT_NEAR(c.want.picture_height, f.picture_height, 0.01) << c.what;
        EXPECT_NEAR(c.want.window_width, f.window_width, 0.01) << c.what;
        EXPECT_NEAR(c.want.window_height, f.window_height, 0.01) << c.what;
        EXPECT_EQ(c.want.fitted, f.fitted) << c.what;
        // Compares the shape by itself, because a width and a height could each be close to the
        // wanted value and still distort the picture.
        EXPECT_NEAR(c.w / c.h, f.picture_width / f.picture_height, 0.001) << c.what;
    }
}

TEST(Framed_refit, FollowsTheWindowAndFillsTheScreenInFitMode) {
    const Framed_metrics m = Screen(1024, 768);  // the band above the task bar ends at 11085 twips
    // The first row keeps the user's width: 8120 - 120 = 8000, the 4:3 shape gives 6000, and the
    // window becomes 6405 high. In the landscape fit row the full width would need 15240 x 3/4 +
    // 405 = 11835, more than 11085, so the height decides. Both portrait rows keep left at 300 but
    // move top to 0, since a window 11085 high has no room lower down.
    struct Case {
        const char* what;
        Framed_rect window;
        double pw, ph;
        bool fit_mode;
        Framed_rect want_window;
        Framed_rect want_picture;
    } cases[] = {
        {"landscape widened by the user: the height follows",
         {300, 200, 8120, 6000},
         4000,
         3000,
         false,
         {300, 200, 8120, 6405},
         {0, 0, 8000, 6000}},
        {"landscape in fit mode: the screen's width, then too tall, so fitted by height",
         {300, 200, 6120, 4905},
         6000,
         4500,
         true,
         {0, 0, 14360, 11085},
         {0, 0, 14240, 10680}},
        {"portrait in fit mode: the screen's height less the band",
         {300, 200, 3120, 4905},
         3000,
         4500,
         true,
         {300, 0, 7240, 11085},
         {0, 0, 7120, 10680}},
        {"portrait too tall", {300, 200, 3120, 20000}, 3000, 4500, false, {300, 0, 7240, 11085}, {0, 0, 7120, 10680}},
    };
    for (const Case& c : cases) {
        // The two zeros are the picture's offset ratios, so these rows expect an unmoved picture
        // whatever the 1 x 1 rectangle passed for its old place.
        const Framed_refit r =
            Refit_framed_window(c.window, {0, 0, 1, 1}, c.pw, c.ph, c.pw / c.ph, c.fit_mode, 0, 0, m);
        EXPECT_NEAR(c.want_window.left, r.window.left, 0.01) << c.what;
        EXPECT_NEAR(c.want_window.top, r.window.top, 0.01) << c.what;
        EXPECT_NEAR(c.want_window.width, r.window.width, 0.01) << c.what;
        EXPECT_NEAR(c.want_window.height, r.window.height, 0.01) << c.what;
        EXPECT_NEAR(c.want_picture.width, r.picture.width, 0.01) << c.what;
        EXPECT_NEAR(c.want_picture.height, r.picture.height, 0.01) << c.what;
    }
}

TEST(Framed_refit, AMovedPictureKeepsItsRelativePlace) {
    const Framed_metrics m = Screen(1024, 768);
    // The picture stood at 10% and 20% of the crop frame; the window is made wider.
    const Framed_refit r =
        Refit_framed_window({0, 0, 6120, 4905}, {0, 0, 6000, 4500}, 8000, 6000, 8000.0 / 6000, false, 0.1, 0.2, m);
    // The wanted place is worked out from the window that came back, so this holds for whatever
    // size the refit chose. The ratios must come back unchanged, or repeated refits would let the
    // picture drift.
    EXPECT_NEAR(0.1 * Crop_frame_width(r.window.width, m), r.picture.left, 0.01);
    EXPECT_NEAR(0.2 * Crop_frame_height(r.window.height, m), r.picture.top, 0.01);
    EXPECT_NEAR(0.1, r.offset_ratio_x, 1e-9);
    EXPECT_NEAR(0.2, r.offset_ratio_y, 1e-9);
}

TEST(Framed_captions, SizesAndOffsets) {
    EXPECT_EQ("IMG_0001.JPG (800x600)", Framed_caption("IMG_0001.JPG", 800 * 15, 600 * 15));
    // 14240 / 15 is 949.33, so a caption shows whole pixels although the fitted size has a
    // fraction.
    EXPECT_EQ("a.jpg (949x712)", Framed_caption("a.jpg", 14240, 10680));
    // Offsets keep their fraction, unlike sizes: -100 / 15 is written with 15 significant digits,
    // and a whole number such as 0 gets no decimals.
    EXPECT_EQ("c.JPG (-6.66666666666667, 0)", Crop_offset_caption("c.JPG", -100, 0));
}

TEST(Framed_keys, HeldKeysMoveSixTimesAsFar) {
    // Carries the time of the previous key from call to call, so the order of the calls below
    // matters. Gaps of 300 and 499 ms count as a held key, and 601 ms starts afresh. The call at
    // 1799 passes because the one at 1300 moved the time on; measured from 1000 the gap would be
    // 799.
    std::optional<qint64> last;
    EXPECT_EQ(1, Key_step_factor(last, 1000));
    EXPECT_EQ(6, Key_step_factor(last, 1300));
    EXPECT_EQ(6, Key_step_factor(last, 1799));
    EXPECT_EQ(1, Key_step_factor(last, 2400));
    // A clock that starts at zero still counts its first key as the first.
    std::optional<qint64> fresh;
    EXPECT_EQ(1, Key_step_factor(fresh, 0));
    EXPECT_EQ(6, Key_step_factor(fresh, 100));
}

TEST(Framed_keys, CropModeMovesAndResizes) {
    struct Case {
        int key;
        bool shift;
        double factor;
        // Without shift the arrow keys change the picture's place and the window's size by the
        // same 15 twips times the factor, while 107 and 109 change the window by twice the
        // picture's move. With shift the picture stays put, no beep is asked for, and factor 6
        // gives 45 rather than 90.
        Crop_key_effect want;
    } cases[] = {
        {37, false, 1, {-15, 0, -15, 0, true, false}},     {39, false, 6, {90, 0, 90, 0, true, false}},
        {38, false, 1, {0, -15, 0, -15, false, true}},     {40, false, 1, {0, 15, 0, 15, false, true}},
        {109, false, 1, {-15, -15, -30, -30, true, true}}, {107, false, 6, {90, 90, 180, 180, true, true}},
        {37, true, 1, {0, 0, -15, 0, false, false}},       {39, true, 6, {0, 0, 45, 0, false, false}},
        {38, true, 6, {0, 0, 0, -45, false, false}},       {40, true, 1, {0, 0, 0, 15, false, false}},
    };
    for (const Case& c : cases) {
        const auto e = Crop_key(c.key, c.shift, c.factor);
        // An unhandled key gives an empty result, so this must stop the test before the result is
        // dereferenced.
        ASSERT_TRUE(e) << c.key;
        EXPECT_EQ(c.want.picture_dx, e->picture_dx) << c.key;
        EXPECT_EQ(c.want.picture_dy, e->picture_dy) << c.key;
        EXPECT_EQ(c.want.window_dw, e->window_dw) << c.key;
        EXPECT_EQ(c.want.window_dh, e->window_dh) << c.key;
        EXPECT_EQ(c.want.beep_on_left, e->beep_on_left) << c.key;
        EXPECT_EQ(c.want.beep_on_top, e->beep_on_top) << c.key;
    }
    // Shift takes the resizing away from 109, which has an effect without it.
    EXPECT_FALSE(Crop_key(109, true, 1));
    EXPECT_FALSE(Crop_key(65, false, 1));
}

}  // namespace
