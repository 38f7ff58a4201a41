/*
 * Drives a map of tags and pictures through arranging, dragging, menus and hit tests, then reads
 * positions and flags. Tests place things at known points and call the mouse handlers directly, in
 * the order press, release and, for a label click, click. The press stores where the thing was
 * grabbed, the release combines that with the hit below the pointer, and a completed drop sets the
 * anchor from which the next arrangement starts. Tag indexes start at 1, and a picture shares its
 * index with a label that has to stay at the same place.
 */
#include <set>

#include "storm_fixture.h"

namespace {

using Storm_arrange = Storm_test;

TEST_F(Storm_arrange, InTagOrderTheFirstTagTakesTheLeftmostPlaceAndTheNextItsRight) {
    Add_tag("first", 5000, 3000);
    Add_tag("second", 1200, 4000);
    storm.Arrange_tags(false);
    // The grid starts at the place of the leftmost tag, here the second one at (1200, 4000). The
    // first tag moves there and the second follows at its right edge.
    EXPECT_DOUBLE_EQ(storm.lab(1).left, 1200);
    EXPECT_DOUBLE_EQ(storm.lab(1).top, 4000);
    EXPECT_DOUBLE_EQ(storm.lab(2).left, 1200 + storm.lab(1).width);
    EXPECT_DOUBLE_EQ(storm.lab(2).top, 4000);
    EXPECT_FALSE(storm.state.position_change);
    EXPECT_FALSE(storm.state.arranging);
}

TEST_F(Storm_arrange, TheGridKeepsTheWindowsProportions) {
    // Nine tags of 1000 twips in a window where ten columns and ten rows would fit: 4 columns, rows of 4, 4 and 1.
    window.width = 15000;
    window.height = 3600;
    // Captions of eight equal letters make tags of one width, so that the columns line up.
    for (int i = 1; i <= 9; ++i) Add_tag(QString(8, QChar('a' + i)), 100.0 * i, 100);
    storm.Arrange_tags(false);
    // Equal coordinates collapse in a set, so the sizes are the numbers of columns and rows.
    std::set<double> lefts, tops;
    for (int i = 1; i <= 9; ++i) {
        lefts.insert(storm.lab(i).left);
        tops.insert(storm.lab(i).top);
    }
    EXPECT_EQ(lefts.size(), 4u);
    EXPECT_EQ(tops.size(), 3u);
    // With four columns, tag 5 opens the second row and tag 9 stands alone in the third.
    EXPECT_DOUBLE_EQ(storm.lab(5).left, 100);
    EXPECT_DOUBLE_EQ(storm.lab(5).top, 100 + storm.Template_height());
    EXPECT_DOUBLE_EQ(storm.lab(9).top, 100 + 2 * storm.Template_height());
}

TEST_F(Storm_arrange, RandomOrderPlacesEveryTagOnceAndDropsTheFocus) {
    // Padding to two digits gives captions of equal length, tag01 to tag12.
    for (int i = 1; i <= 12; ++i) Add_tag("tag" + QString::number(i).rightJustified(2, '0'), 300.0 * i, 200.0 * i);
    // A focused tag is needed first, or the check for 0 below would prove nothing.
    storm.Focus_tag(3);
    storm.Arrange_tags(true);
    EXPECT_EQ(storm.state.focused_tag, 0);
    std::set<std::pair<double, double>> places;
    for (int i = 1; i <= 12; ++i) {
        places.insert({storm.lab(i).left, storm.lab(i).top});
        EXPECT_EQ(storm.lab(i).font_size, GLB_font_size) << i;
    }
    // Twelve different places mean that no two tags share a cell, whatever order was drawn.
    EXPECT_EQ(places.size(), 12u);
}

TEST_F(Storm_arrange, TheTagDroppedLastAnchorsTheNextArrangement) {
    Add_tag("one", 100, 100);
    Add_tag("two", 3000, 3000);
    Add_tag("three", 6000, 5000);
    storm.Press_label(3, Qt::LeftButton, 50, 40);
    // Background hits carry map coordinates. Less the grabbed offset of (50, 40), the tag lands at
    // (8000, 7000).
    Storm_hit background{Storm_hit::background, 0, 8050, 7040};
    storm.Release(&background);
    EXPECT_EQ(storm.state.anchor_tag, 3);
    EXPECT_EQ(storm.state.anchor_left, 8000);
    EXPECT_EQ(storm.state.anchor_top, 7000);
    storm.Arrange_tags(false);
    // The first tag takes the anchor's place, although tag 1 itself was leftmost at 100.
    EXPECT_DOUBLE_EQ(storm.lab(1).left, 8000);
    EXPECT_DOUBLE_EQ(storm.lab(1).top, 7000);
}

TEST_F(Storm_arrange, PicturesFormAGridByThePictureSizeAndTheirLabelsCarryThem) {
    struct {
        double width;
        int columns;
    } cases[] = {{15000, 6}, {3000, 1}, {1500, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // The same map serves all three widths, so the count is reset and the pictures are added
        // again from index 1.
        storm.state.tag_count = 0;
        storm.state.picture_tags = true;
        window.width = c.width;
        for (int i = 1; i <= 7; ++i) Add_picture("/p/" + QString::number(i) + ".jpg", 500.0 * i, 700.0 * i);
        storm.Arrange_tags(false);
        EXPECT_FALSE(storm.state.focus_mode);
        EXPECT_DOUBLE_EQ(storm.picx(1).left, 100);
        EXPECT_DOUBLE_EQ(storm.picx(1).top, 100);
        int first_row = 0;
        for (int i = 1; i <= 7; ++i) {
            if (storm.picx(i).top == 100) ++first_row;
            EXPECT_DOUBLE_EQ(storm.lab(i).left, storm.picx(i).left) << i;
            EXPECT_DOUBLE_EQ(storm.lab(i).top, storm.picx(i).top) << i;
        }
        // A column takes 2250 for the picture and 100 for the gap: 15000 holds six such steps and
        // 3000 one. At 1500 not even one fits, but one column remains.
        EXPECT_EQ(first_row, c.columns);
        if (c.columns > 1) {
            EXPECT_DOUBLE_EQ(storm.picx(2).left, 100 + 2250 + 100);
        }
        // Index 1 + columns is the first picture of the second row, one picture height and one gap
        // further down.
        EXPECT_DOUBLE_EQ(storm.picx(1 + c.columns).top, 100 + 2250 + 100);
        // Switched on for the next pass, so that its arrangement has a focus mode to end.
        storm.state.focus_mode = true;
    }
}

TEST_F(Storm_arrange, AnItemsPictureStandsOnItsLabelInsideTheGrid) {
    // Two columns: a text tag and an item's picture in the first row, the next row below the picture.
    window.width = 3000;
    window.height = 2000;
    Add_tag("text", 100, 100);
    const int p = Add_picture("/p/cover.jpg", 5000, 5000, 1500, 1200);
    // Label and picture carry the same text, as both stand for one item.
    storm.lab(p).tag_text = storm.picx(p).tag_text = "12";
    Add_tag("next", 900, 900);
    storm.Arrange_tags(false);
    EXPECT_DOUBLE_EQ(storm.picx(p).left, storm.lab(p).left);
    EXPECT_DOUBLE_EQ(storm.picx(p).top, 100);
    EXPECT_DOUBLE_EQ(storm.lab(p).left, 100 + storm.lab(1).width);
    EXPECT_DOUBLE_EQ(storm.lab(3).left, 100);
    // The row is as high as its tallest member, the picture with 1200, not the text label.
    EXPECT_DOUBLE_EQ(storm.lab(3).top, 100 + 1200);
}

TEST_F(Storm_arrange, SortingLaysOutWholeTagsInTheOrderOfTheirCaptions) {
    Add_tag("pear", 100, 100, 1);
    Add_tag("Apple", 2000, 100, 2);
    Add_tag("fig", 4000, 100, 3);
    const std::vector<int> order = storm.Caption_order();
    // The result lists tag indexes in caption order: Apple is 2, fig is 3, pear is 1.
    EXPECT_EQ(order, (std::vector<int>{2, 3, 1}));
    storm.Arrange_tags_in_order(order);
    // Two columns: Apple and fig in the first row, pear below Apple.
    EXPECT_EQ(QPointF(storm.lab(2).left, storm.lab(2).top), QPointF(100, 100));
    EXPECT_EQ(QPointF(storm.lab(3).left, storm.lab(3).top), QPointF(100 + storm.lab(2).width, 100));
    EXPECT_EQ(QPointF(storm.lab(1).left, storm.lab(1).top), QPointF(100, 100 + storm.Template_height()));
    // Sorting moves the tags but leaves their contents at their indexes, so item numbers held
    // elsewhere by index stay valid.
    EXPECT_EQ(storm.lab(2).caption, " Apple ");
    EXPECT_EQ(storm.item_nr_of(2), 2);
}

TEST_F(Storm_arrange, OneTagOrNoneIsNotArranged) {
    Add_tag("lonely", 4000, 4000);
    storm.state.sfondo.visible = true;
    storm.Arrange_tags(true);
    EXPECT_FALSE(storm.state.sfondo.visible);
    // With fewer than two tags the call returns with position_change set, unlike a real
    // arrangement, which leaves it false.
    EXPECT_TRUE(storm.state.position_change);
    EXPECT_DOUBLE_EQ(storm.lab(1).left, 4000);
}

TEST_F(Storm_arrange, ClicksAndDragsFreezeAndMoveTags) {
    const int a = Add_tag("moving", 1000, 1000, 7);
    const int b = Add_tag("target", 5000, 2000, 8);

    // A press and release in place freezes a moving tag, and frees it again.
    for (bool frozen : {true, false}) {
        storm.Press_label(a, Qt::LeftButton, 10, 10);
        Storm_hit self{Storm_hit::label, a, 10, 10};
        // Releasing on the tag itself at the grabbed point is no move, so the left edge stays at
        // 1000.
        storm.Release(&self);
        storm.Click_label(a);
        // Each press flips the state: the first round freezes the tag, the second frees it.
        EXPECT_EQ(storm.state.tag_frozen[static_cast<size_t>(a)], frozen);
        EXPECT_DOUBLE_EQ(storm.lab(a).left, 1000);
        EXPECT_EQ(storm.state.drag_tag, 0);
        EXPECT_EQ(storm.state.current_item_nr, 7);
    }

    // Grabbed 200 twips right of its edge and let go 500 inside another label: that label's Left + 300; the frozen
    // state stays as the press left it.
    storm.Press_label(a, Qt::LeftButton, 200, 20);
    Storm_hit on_b{Storm_hit::label, b, 500, 30};
    storm.Release(&on_b);
    // The new place is the target's edge plus the hit less the grabbed offset: 5000 + 500 - 200 =
    // 5300, and 2000 + 30 - 20 = 2010.
    EXPECT_DOUBLE_EQ(storm.lab(a).left, 5300);
    EXPECT_DOUBLE_EQ(storm.lab(a).top, 2010);
    EXPECT_TRUE(storm.state.tag_frozen[static_cast<size_t>(a)]);
    EXPECT_EQ(storm.state.anchor_tag, a);

    // Dropped on the background, a tag is frozen where the grabbed point lands.
    storm.state.tag_frozen[static_cast<size_t>(b)] = true;
    storm.Press_label(b, Qt::LeftButton, 100, 50);
    // The press has already freed the frozen tag; the drop on the background freezes it again,
    // whatever the press did.
    EXPECT_FALSE(storm.state.tag_frozen[static_cast<size_t>(b)]);
    Storm_hit background{Storm_hit::background, 0, 9100, 6050};
    storm.Release(&background);
    EXPECT_DOUBLE_EQ(storm.lab(b).left, 9000);
    EXPECT_DOUBLE_EQ(storm.lab(b).top, 6000);
    EXPECT_TRUE(storm.state.tag_frozen[static_cast<size_t>(b)]);

    // Released outside the window: nothing moves, and the map does not stand still for good.
    storm.Press_label(b, Qt::LeftButton, 100, 50);
    // A null hit means that nothing of the map lies below the pointer. The drag must still end, or
    // drag_tag would stay set.
    storm.Release(nullptr);
    EXPECT_DOUBLE_EQ(storm.lab(b).left, 9000);
    EXPECT_EQ(storm.state.drag_tag, 0);
}

TEST_F(Storm_arrange, APictureDroppedOnAPictureLandsThereUnlessItWasAQuickClick) {
    const int p = Add_picture("/p/1.jpg", 1000, 1000);
    const int q = Add_picture("/p/2.jpg", 6000, 3000);
    storm.lab(p).tag_text = storm.picx(p).tag_text = "12";

    // A quick click drops nothing, and the map moves on.
    storm.Press_picture(p, Qt::LeftButton, 100, 100);
    Storm_hit on_self{Storm_hit::picture, p, 100, 100};
    // The clock has not moved since the press, which makes this a quick click.
    storm.Release(&on_self);
    EXPECT_DOUBLE_EQ(storm.picx(p).left, 1000);
    EXPECT_FALSE(storm.state.tag_frozen[static_cast<size_t>(p)]);
    EXPECT_EQ(storm.state.drag_tag, 0);

    storm.Press_picture(p, Qt::LeftButton, 100, 200);
    // The pause turns the next release into a drop.
    clock.advance_ms(200);
    Storm_hit on_q{Storm_hit::picture, q, 400, 500};
    storm.Release(&on_q);
    // 6000 + 400 - 100 = 6300 and 3000 + 500 - 200 = 3300. The label has to follow, since the two
    // share one place.
    EXPECT_DOUBLE_EQ(storm.picx(p).left, 6300);
    EXPECT_DOUBLE_EQ(storm.picx(p).top, 3300);
    EXPECT_DOUBLE_EQ(storm.lab(p).left, 6300);
    EXPECT_TRUE(storm.state.tag_frozen[static_cast<size_t>(p)]);
    EXPECT_EQ(storm.state.anchor_tag, p);
    // The item number comes from the text "12" set above.
    EXPECT_EQ(storm.state.last_item_nr, 12);

    // A picture dropped on a text label lands relative to that label.
    const int t = Add_tag("text", 2000, 7000);
    storm.Press_picture(q, Qt::LeftButton, 50, 50);
    Storm_hit on_text{Storm_hit::label, t, 150, 60};
    storm.Release(&on_text);
    // 2000 + 150 - 50 = 2100 and 7000 + 60 - 50 = 7010.
    EXPECT_DOUBLE_EQ(storm.picx(q).left, 2100);
    EXPECT_DOUBLE_EQ(storm.picx(q).top, 7010);
}

TEST_F(Storm_arrange, ATagMenuStopsTheMapOnlyOverALabel) {
    const int a = Add_tag("label", 1000, 1000, 5);
    const int p = Add_picture("/p/1.jpg", 5000, 1000);
    storm.Press_label(a, Qt::RightButton, 10, 10);
    EXPECT_EQ(storm.state.popup_item_nr, 5);
    // The right button notes the item for the menu but starts no drag.
    EXPECT_EQ(storm.state.drag_tag, 0);
    const bool before = storm.Begin_tag_popup(false);
    EXPECT_TRUE(storm.state.paused);
    EXPECT_TRUE(storm.state.popup_open);
    // The value returned by the opening call goes back into the closing call, so the two belong
    // together as a pair.
    storm.End_tag_popup(false, before);
    EXPECT_FALSE(storm.state.paused);
    EXPECT_FALSE(storm.state.popup_open);

    storm.Press_picture(p, Qt::RightButton, 10, 10);
    EXPECT_EQ(storm.state.pressed_tag, p);
    const bool picture_before = storm.Begin_tag_popup(true);
    // Over a picture the map keeps moving while the menu is open.
    EXPECT_FALSE(storm.state.paused);
    storm.End_tag_popup(true, picture_before);
}

TEST_F(Storm_arrange, HitsFindTheFrontMostThing) {
    const int a = Add_tag("under", 1000, 1000);
    const int b = Add_tag("over", 1000, 1000);
    Storm_hit hit = storm.Hit_test(1050, 1050);
    EXPECT_EQ(hit.kind, Storm_hit::label);
    // Both tags cover the point; the one added later lies in front until the other is raised.
    EXPECT_EQ(hit.tag, b);
    // A label hit is measured from the label's own edge: 1050 - 1000 = 50. Releases rely on this
    // when they compute a drop.
    EXPECT_DOUBLE_EQ(hit.x, 50);
    storm.bring_tag_to_front(a);
    EXPECT_EQ(storm.Hit_test(1050, 1050).tag, a);
    EXPECT_EQ(storm.Hit_test(14000, 8000).kind, Storm_hit::background);
}

}  // namespace
