/*
 * Checks the geometry of a random item window with plain numbers in twips, without opening a
 * window. Measured sizes go in, and rectangles for the labels, the picture and the whole window
 * come out. Separate functions scale the picture beforehand and place the finished window in its
 * area.
 */
#include "random/random_item_layout.h"

#include <gtest/gtest.h>

namespace {

TEST(Random_item_layout, PicturesAreShownAtMostFourThousandFiveHundredTwipsOnTheirLongerSide) {
    struct Case {
        QSizeF natural;
        QSizeF shown;
    };
    // The longer side sets one factor for both: 15 x 90000 shrinks by 0.05 to 0.75 x 4500. Smaller
    // pictures are never enlarged, and a zero side stays zero.
    const Case cases[] = {
        {{9000, 3000}, {4500, 1500}}, {{2000, 6000}, {1500, 4500}}, {{3000, 2000}, {3000, 2000}},
        {{6000, 6000}, {4500, 4500}}, {{4500, 4500}, {4500, 4500}}, {{0, 3000}, {0, 3000}},
        {{15, 90000}, {0.75, 4500}},
    };
    for (const Case& c : cases) EXPECT_EQ(Scaled_picture_size(c.natural), c.shown) << c.natural.width();
}

TEST(Random_item_layout, TheRowAndTheTextTakeOneWidth) {
    Item_layout_input in;
    in.collection = {1500, 300};
    in.cat = {1000, 300};
    in.item = {4000, 600};
    in.colcat_row = true;
    Item_layout out = Lay_out_item(in);
    EXPECT_TRUE(out.row_shown);
    // The row needs 1500 + 1000 = 2500, the text 4000, so the category gets the remaining 4000 -
    // 1500.
    EXPECT_EQ(out.cat, QRectF(1500, 0, 2500, 300)) << "the category widens to the text's end";
    EXPECT_EQ(out.item, QRectF(0, 300, 4000, 600));
    EXPECT_EQ(out.window, QSizeF(4000, 900));

    in.item = {1200, 600};
    out = Lay_out_item(in);
    EXPECT_EQ(out.item.width(), 2500) << "a short text takes the row's width";
    EXPECT_EQ(out.window, QSizeF(2500, 900));

    in.colcat_row = false;
    out = Lay_out_item(in);
    EXPECT_FALSE(out.row_shown);
    EXPECT_EQ(out.item, QRectF(0, 0, 1200, 600));
    EXPECT_EQ(out.window, QSizeF(1200, 600));
}

TEST(Random_item_layout, AnItemWithAPictureShowsItBelowItsTitleOrAlone) {
    Item_layout_input in;
    in.collection = {1500, 300};
    in.cat = {1000, 300};
    in.item = {2000, 400};
    in.picture = true;
    in.picture_size = {4500, 1500};
    in.colcat_row = true;
    Item_layout out = Lay_out_item(in);
    EXPECT_EQ(out.item.width(), 4500) << "the title label is at least as wide as the widest picture";
    // The picture starts below the row and the title, 300 + 400 = 700, and the window ends at 700
    // + 1500 = 2200.
    EXPECT_EQ(out.picture, QRectF(0, 700, 4500, 1500));
    EXPECT_EQ(out.window, QSizeF(4500, 2200));
    EXPECT_TRUE(out.item_shown);

    in.colcat_row = false;
    out = Lay_out_item(in);
    EXPECT_EQ(out.picture, QRectF(0, 0, 4500, 1500));
    EXPECT_EQ(out.window, QSizeF(4500, 1500));
    EXPECT_FALSE(out.item_shown);
}

TEST(Random_item_layout, PlacesStayInsideTheArea) {
    const QSizeF area(12000, 9000);
    EXPECT_EQ(Random_place(0, 0, {3000, 1000}, area), QPointF(0, 0));
    // The fraction applies to the free space less a margin: 0.5 * (12000 - 3000 - 200) = 4400 and
    // 0.5 * (9000 - 1000 - 1000) = 3500.
    EXPECT_EQ(Random_place(0.5, 0.5, {3000, 1000}, area), QPointF(4400, 3500));
    // A window taller than the area less the margin gets a top of 0 or less.
    EXPECT_LE(Random_place(0.5, 0.5, {3000, 8500}, area).y(), 0);

    EXPECT_EQ(Kept_inside_left(-300, 3000, 12000), 0);
    // The largest left that keeps the margin is 12000 - 3000 - 200 = 8800.
    EXPECT_EQ(Kept_inside_left(10000, 3000, 12000), 8800);
    EXPECT_EQ(Kept_inside_left(500, 3000, 12000), 500);
    // Wider than the area: the right edge at the margin, the left edge below 0.
    EXPECT_EQ(Kept_inside_left(0, 13000, 12000), -1200);

    // A window that grows from 3000 to 5000 keeps its centre.
    const double center = Center_of(2000, 3000);
    EXPECT_EQ(center, 3500);
    EXPECT_EQ(Centered_left(center, 5000), 1000);
    // 7.5 is rounded up to 8.
    EXPECT_EQ(Center_of(0, 15), 8);
}

}  // namespace
