#include "pictures/zoom_crop.h"

#include <gtest/gtest.h>

#include "pictures/borderless_layout.h"
#include "pictures/framed_layout.h"

namespace {
constexpr double kPx = 15;

TEST(Web_size, LimitsToWebSizeKeepingProportions) {
    struct Case {
        int w, h;
        int expect_w, expect_h;  // whole pixels, as the caption shows them
    } cases[] = {
        {1200, 900, 725, 544},   // 792 wide would be 594 high: the height limit wins
        {300, 200, 300, 200},    // small pictures keep their size
        {600, 1000, 326, 544},   // portrait: 8160 x 0.6 twips
        {2000, 1000, 792, 396},  // wide: the width limit alone
        {792, 544, 792, 544},    // exactly the limits
        {500, 500, 500, 500},    // square, below the limits
    };
    for (const Case& c : cases) {
        const QSizeF s = Web_size_fit(c.w * kPx, c.h * kPx, double(c.w) / c.h);
        EXPECT_EQ(c.expect_w, int(s.width() / kPx)) << c.w << "x" << c.h;
        EXPECT_EQ(c.expect_h, int(s.height() / kPx)) << c.w << "x" << c.h;
        EXPECT_EQ(QString("Beach.JPG (%1x%2)").arg(c.expect_w).arg(c.expect_h),
                  Framed_caption("Beach.JPG", s.width(), s.height()));
    }
}

TEST(Natural_size, AtTheCornerUnlessMovedThenCentredOverhangingEqually) {
    const Natural_place corner = Natural_size_place(6000, 4500, 9000, 6000, 0);
    EXPECT_EQ(0, corner.left);
    EXPECT_EQ(0, corner.top);
    EXPECT_EQ(0, corner.offset_ratio_x);
    const Natural_place centred = Natural_size_place(6000, 4500, 9000, 6000, -0.1);
    EXPECT_EQ(-1500, centred.left);
    EXPECT_EQ(-750, centred.top);
    EXPECT_DOUBLE_EQ(-0.25, centred.offset_ratio_x);
    EXPECT_DOUBLE_EQ(-750.0 / 4500, centred.offset_ratio_y);
}

TEST(Zoom, OneTwentiethEitherWay) {
    EXPECT_EQ(QSizeF(4200, 3150), Zoom_window(4000, 3000, true));
    EXPECT_EQ(QSizeF(3800, 2850), Zoom_window(4000, 3000, false));
}

TEST(Drag, TheGrabbedPointFollowsThePointerButNotFromTheFirstColumn) {
    const Drag_move m = Drag_step(150, 300, 450, 0);
    EXPECT_TRUE(m.moves());
    EXPECT_EQ(300, m.dx);
    EXPECT_EQ(-300, m.dy);
    EXPECT_FALSE(Drag_step(0, 300, 450, 600).moves());
    EXPECT_FALSE(Drag_step(150, 300, 150, 300).moves());
}

TEST(Visible_part, FractionsAndPixelRegions) {
    // The whole picture filling the client area is the whole picture.
    const Visible_part whole = Visible_fractions(0, 0, 800, 600, 800, 600);
    EXPECT_TRUE(whole.whole());
    const Pixel_region all = Region_in_pixels(4000, 3000, whole);
    EXPECT_EQ(0, all.x);
    EXPECT_EQ(4000, all.width);
    EXPECT_EQ(3000, all.height);

    // A picture shown twice its natural size, moved 100 left and 50 up, in a 300 x 200 client area.
    const Visible_part part = Visible_fractions(-100, -50, 800, 600, 300, 200);
    EXPECT_FALSE(part.whole());
    const Pixel_region r = Region_in_pixels(400, 300, part);
    EXPECT_EQ(50, r.x);
    EXPECT_EQ(25, r.y);
    EXPECT_EQ(150, r.width);
    EXPECT_EQ(100, r.height);

    // Halves round to even: 2.5 -> 2, 3.5 -> 4.
    const Pixel_region halves = Region_in_pixels(5, 7, {0.5, 0.5, 0.5, 0.5});
    EXPECT_EQ(2, halves.x);
    EXPECT_EQ(4, halves.y);
}

TEST(Saved_names, JpegNameAndBackupName) {
    EXPECT_EQ("a.jpg", Jpeg_name_for("a.jpg"));
    EXPECT_EQ("A.JPG", Jpeg_name_for("A.JPG"));
    EXPECT_EQ("a.jpg", Jpeg_name_for("a.gif"));
    EXPECT_EQ("a.jpg", Jpeg_name_for("a.jpeg"));
    EXPECT_EQ("b.jpg", Jpeg_name_for("b.PNG"));
}

TEST(Saved_names, ABackupBelongsToThePicturesFullPath) {
    const QString a = Backup_name_for("/photos/a/IMG_0001.JPG");
    EXPECT_TRUE(a.startsWith("ORIGINAL_IMG_0001.")) << a.toStdString();
    EXPECT_TRUE(a.endsWith(".exe")) << a.toStdString();
    EXPECT_FALSE(a.contains('/'));
    // The same file however its path is spelled; another folder, another type or another letter case is another
    // picture.
    EXPECT_EQ(a, Backup_name_for("/photos/a/../a/./IMG_0001.JPG"));
    for (const char* other : {"/photos/b/IMG_0001.JPG", "/photos/a/IMG_0001.jpg", "/photos/a/IMG_0001.GIF"})
        EXPECT_NE(a, Backup_name_for(other)) << other;
}

// Borderless window sizes, in twips on a 1600 x 1000 pixel screen.
constexpr double kScreen_w = 24000, kScreen_h = 15000;

TEST(Borderless_sizes, EnlargeSnapsToTheScreenAndFitRestoresTheProportions) {
    const QRectF wide = Borderless_enlarge({3000, 1500, 23000, 9000}, kScreen_w, kScreen_h);
    EXPECT_EQ(0, wide.left());
    EXPECT_EQ(kScreen_w, wide.width());
    EXPECT_EQ(1500, wide.top());
    EXPECT_EQ(9450, wide.height());
    const QSizeF fit = Borderless_fit(wide.size(), 4000 * kPx, 2000 * kPx, 2.0);
    EXPECT_DOUBLE_EQ(2.0, fit.width() / fit.height());
    EXPECT_LE(fit.height(), wide.height());
    EXPECT_LE(fit.width(), wide.width());

    const QRectF tall = Borderless_enlarge({0, 100, 3000, 14500}, kScreen_w, kScreen_h);
    EXPECT_EQ(0, tall.top());
    EXPECT_EQ(kScreen_h - kTaskbar_band, tall.height());
}

TEST(Borderless_sizes, FillOnAnUprightPictureIsAsHighAsTheScreenLessTheBand) {
    const QRectF fill = Borderless_fill(kScreen_w, kScreen_h);
    const QSizeF fit = Borderless_fit(fill.size(), 1000 * kPx, 2000 * kPx, 0.5);
    EXPECT_EQ(0, fill.left());
    EXPECT_EQ(0, fill.top());
    EXPECT_DOUBLE_EQ(kScreen_h - kTaskbar_band, fit.height());
    EXPECT_DOUBLE_EQ((kScreen_h - kTaskbar_band) / 2, fit.width());
    // Shrinking starts from the picture's size.
    const QRectF shrunk = Borderless_shrink({30, 45, 9000, 6000}, QSizeF(6000, 3000));
    EXPECT_EQ(QSizeF(5700, 2850), shrunk.size());
    EXPECT_EQ(30, shrunk.left());
}

TEST(Borderless_motion, FirstStepsGoRightAndDownAndBounceOffTheEdges) {
    Motion_state state;
    double r = 0.0;
    const auto random = [&r] { return r; };
    // k = 1 (vertical); both changes due at once: up -> down, left -> right.
    Motion_step s = Motion_tick(state, 5.0, random, {3000, 3000, 1500, 1500}, kScreen_w, kScreen_h);
    EXPECT_TRUE(s.to_front);
    EXPECT_TRUE(s.above_others);
    EXPECT_EQ(3015, s.top);
    EXPECT_EQ(3000, s.left);
    EXPECT_EQ(6.0, state.vertical_change_s);
    r = 0.9;  // k = 4 (horizontal); nothing is due before second 6
    s = Motion_tick(state, 5.5, random, {3000, 3000, 1500, 1500}, kScreen_w, kScreen_h);
    EXPECT_FALSE(s.to_front);
    EXPECT_EQ(3015, s.left);
    // At the right edge the window bounces back and the shared direction turns left for every window.
    s = Motion_tick(state, 5.6, random, {kScreen_w - 1500, 3000, 1500, 1500}, kScreen_w, kScreen_h);
    EXPECT_EQ(kScreen_w - 1500, s.left);
    EXPECT_EQ(3, state.horizontal);
    s = Motion_tick(state, 5.7, random, {6000, 3000, 1500, 1500}, kScreen_w, kScreen_h);
    EXPECT_EQ(5985, s.left);
}
}  // namespace

namespace {
TEST(Full_screen_zoom, AFifthEitherWayKeepingTheProportions) {
    EXPECT_EQ(QSizeF(1200, 600), Full_screen_zoom(QSizeF(1000, 500), 2.0, true, true));
    EXPECT_EQ(QSizeF(800, 400), Full_screen_zoom(QSizeF(1000, 500), 2.0, true, false));
    EXPECT_EQ(QSizeF(300, 600), Full_screen_zoom(QSizeF(250, 500), 0.5, false, true));
}

TEST(Status_line, LabelsFromTheLeftAndTheStepLabelsInTheMiddleUnlessCrowded) {
    Status_widths w;
    w.show_hide = 1000;
    w.auto_mode = 1000;
    w.interval = 1000;
    w.random = 1000;
    w.exit = 500;
    w.unseen = 1000;
    w.backward = 600;
    w.forward = 600;
    w.filename = 3000;
    const Status_lefts wide = Status_line_lefts(w, 30000, 30000);
    EXPECT_EQ(1300, wide.auto_mode);
    EXPECT_EQ(6000, wide.unseen);
    EXPECT_EQ(14100, wide.backward);
    EXPECT_EQ(15200, wide.forward);
    EXPECT_EQ(26910, wide.filename);
    // On a narrow screen "<<<<<" follows the unseen label 200 twips on, and ">>>>>" 200 after it.
    const Status_lefts narrow = Status_line_lefts(w, 12000, 12000);
    EXPECT_EQ(7200, narrow.backward);
    EXPECT_EQ(8000, narrow.forward);
}
}  // namespace
