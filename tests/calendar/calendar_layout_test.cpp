/*
 * Checks the calendar's layout as pure arithmetic: a screen class, a window size and the needs of
 * the controls go in, and named rectangles come out, without any window being created. Expected
 * positions are often written as sums, so that the margin, button width and gap behind them stay
 * visible. The cases cover each class at its minimum, sizes below and above it, border extras, and
 * controls that need more room than the design gives them.
 */
#include "calendar/calendar_layout.h"

#include <gtest/gtest.h>

namespace {

// Fills in what most cases vary and leaves the picker width and the control needs at their
// defaults. The mark and category fields are switched off for class 1, as its layout hides them.
Calendar_geometry Layout(int cls, double w, double h, double extra_w = 0, double extra_h = 0) {
    Calendar_layout_input in;
    in.screen_class = cls;
    in.width = w;
    in.height = h;
    in.extra_width = extra_w;
    in.extra_height = extra_h;
    in.mark_cat_shown = cls != 1;
    return Calendar_layout(in);
}

TEST(Calendar_layout, ClassTwoAtItsMinimumSize) {
    const Calendar_geometry g = Layout(2, 10735, 7295);
    EXPECT_EQ(g.frame_width, 10500);
    EXPECT_EQ(g.at("list_expired"), QRectF(90, 300, 4575, 1250));
    // The second list starts one margin after the first: 90 + 4575 + 90 = 4755.
    EXPECT_EQ(g.at("list_today").x(), 4755);
    EXPECT_EQ(g.at("list_today").width(), 5575);
    EXPECT_EQ(g.cell_width, 240);
    EXPECT_EQ(g.at("Lab_day1").width(), 240);
    // The two outer cells are half as wide again as a day cell: 240 x 1.5 = 360.
    EXPECT_EQ(g.at("Lab_day_expired").width(), 360);
    EXPECT_EQ(g.at("lab_day_more").width(), 360);
    EXPECT_EQ(g.at("b_add"), QRectF(70, 550 + 1200, 1200, 330));
    EXPECT_EQ(g.at("b_edit").x(), 70 + 1200 + 100);
    // Buttons repeat every 1300, a width of 1200 and a gap of 100. The eighth starts at 9170 and
    // ends at 10370, inside the frame width of 10500.
    EXPECT_EQ(g.at("b_cancel").x(), 70 + 7 * 1300);
    EXPECT_TRUE(g.hidden.isEmpty());
    // The window keeps the size it was given.
    EXPECT_EQ(g.width, 10735);
    EXPECT_EQ(g.height, 7295);
    // Stacked date pickers, the reminder under the expiry.
    EXPECT_EQ(g.at("t_date_rem").x(), g.at("t_date_exp").x());
    EXPECT_GT(g.at("t_date_rem").y(), g.at("t_date_exp").y());
}

TEST(Calendar_layout, ClassOneHasAFixedSizeAndNoStrip) {
    // The exact size, a larger and a smaller one must all give the same result, since class 1
    // ignores the requested size.
    for (const auto& [w, h] : {std::pair{9335.0, 5650.0}, {12000.0, 9000.0}, {3000.0, 2000.0}}) {
        const Calendar_geometry g = Layout(1, w, h);
        EXPECT_EQ(g.width, 9335);
        EXPECT_EQ(g.height, 5650);
        EXPECT_EQ(g.at("b_add"), QRectF(21, 1200, 1080, 330));
        EXPECT_EQ(g.at("b_edit").x(), 21 + 1080 + 51);
        EXPECT_EQ(g.cell_width, 195);
        EXPECT_EQ(g.at("t_item_title").width(), 8650);
        // Hidden controls still have a rectangle, which is why the strip's position can be read
        // further down.
        EXPECT_TRUE(g.hidden.contains("fra_histo"));
        EXPECT_TRUE(g.hidden.contains("t_mark"));
        EXPECT_TRUE(g.hidden.contains("look_cat_filter"));
        // Side by side.
        EXPECT_EQ(g.at("t_date_rem").y(), g.at("t_date_exp").y());
        EXPECT_EQ(g.at("t_date_rem").x(), 90 + 1900 + 200);
        // The calendar frame ends where the strip would begin, so the hidden strip takes no room.
        EXPECT_EQ(g.at("fra_calendar").height(), g.at("fra_histo").y());
        EXPECT_EQ(g.at("list_expired").height(), 700);
    }
}

TEST(Calendar_layout, ClassThreeKeepsTheUsersSizeAndGivesTheExtraHeightToTheTopLists) {
    const Calendar_geometry small = Layout(3, 10735, 8655);
    EXPECT_EQ(small.height, 8655);
    EXPECT_EQ(small.at("list_expired").height(), 1900);
    EXPECT_EQ(small.extra_edit_height, 1190);
    // The extra 600 goes wholly to the top lists, 1900 + 600 = 2500; the month view and the edit
    // panel keep their heights and the panel moves down by 600.
    const Calendar_geometry tall = Layout(3, 10735, 8655 + 600);
    EXPECT_EQ(tall.height, 8655 + 600);
    EXPECT_EQ(tall.at("list_expired").height(), 2500);
    EXPECT_EQ(tall.at("list_today").height(), 2500);
    EXPECT_EQ(tall.at("monthview").height(), small.at("monthview").height());
    EXPECT_EQ(tall.at("fra_edit").height(), small.at("fra_edit").height());
    EXPECT_EQ(tall.at("fra_edit").y() - small.at("fra_edit").y(), 600);
}

TEST(Calendar_layout, WiderWindowsWidenFramesListsButtonGapsAndCells) {
    const Calendar_geometry a = Layout(2, 10735, 7295), b = Layout(2, 10735 + 1500, 7295);
    EXPECT_EQ(b.width, 10735 + 1500);
    EXPECT_EQ(b.frame_width - a.frame_width, 1500);
    EXPECT_GT(b.at("list_expired").width(), a.at("list_expired").width());
    EXPECT_GT(b.at("List_calendar").width(), a.at("List_calendar").width());
    EXPECT_GT(b.at("t_item_content").width(), a.at("t_item_content").width());
    EXPECT_GT(b.at("b_edit").x() - b.at("b_add").x(), a.at("b_edit").x() - a.at("b_add").x());
    EXPECT_EQ(b.cell_width, 270);  // P15(12235 x 240 / 10735) = P15(273.5)
    // Cell positions stay on multiples of 15 even when the stretched width does not divide evenly.
    EXPECT_EQ(std::fmod(b.at("Lab_day7").x(), 15), 0);
    // The strip stays inside its frame.
    EXPECT_LE(b.at("fra_histo").x() + b.at("fra_histo").width(), b.frame_width);
}

TEST(Calendar_layout, SmallWindowsAreRaisedToTheClassMinimumBeforeTheListsAreSized) {
    // The list height equals the one at the minimum size. Had the lists been sized from the
    // requested 3000 before the window was raised to 7295, they would come out too low.
    const Calendar_geometry g = Layout(2, 5000, 3000);
    EXPECT_EQ(g.width, 10735);
    EXPECT_EQ(g.height, 7295);
    EXPECT_EQ(g.at("list_expired").height(), 1250);
}

// At the class minimum the extras are added on top: 10735 + 30 = 10765 wide and 7295 + 45 = 7340
// high.
TEST(Calendar_layout, BorderExtrasWidenTheWindowByTheirAmount) {
    const Calendar_geometry g = Layout(2, 10735, 7295, 30, 45);
    EXPECT_EQ(g.width, 10735 + 30);
    EXPECT_EQ(g.height, 7295 + 45);
}

TEST(Calendar_layout, ControlsThatNeedMoreThanTheDesignSizeGetItAndTheWindowKeepsTheUsersHeight) {
    Calendar_layout_input in;
    in.screen_class = 3;
    // This is the plain class 3 minimum, which the larger needs below make too small, so the
    // layout must raise it.
    in.width = 10735;
    in.height = 8655;
    in.picker_width = 2800;
    in.needs.month_width = 3900;
    in.needs.month_height = 2900;
    in.needs.label_height = 270;
    in.needs.box_height = 390;
    in.needs.content_label_width = 800;
    in.needs.mark_label_width = 900;
    in.needs.mark_box_width = 1200;
    in.needs.button_width = 1500;
    in.needs.button_height = 420;
    const Calendar_geometry g = Calendar_layout(in);
    EXPECT_EQ(g.at("monthview").size(), QSizeF(3900, 2900));
    EXPECT_EQ(g.at("t_date_exp").height(), 390);
    EXPECT_EQ(g.at("lab_content").width(), 800);
    EXPECT_EQ(g.at("t_mark_filter").width(), 1200) << "\"NOT urgent\" shows whole";
    EXPECT_EQ(g.at("b_add").size(), QSizeF(1500, 420));
    // The minimum grows by what the controls need; at it the lists keep their base height.
    EXPECT_GT(g.min_height, 8655);
    EXPECT_GT(g.min_width, 10735);
    // The requested size lies below the raised minimum, so the window gets exactly that minimum,
    // and the top lists keep their 1900 instead of paying for the larger controls.
    EXPECT_EQ(g.height, g.min_height);
    EXPECT_EQ(g.width, g.min_width);
    EXPECT_EQ(g.at("list_expired").height(), 1900);
    // No control of the edit panel covers another by more than a pixel, and all lie inside the panel.
    const QStringList panel = {
        "lab_title",    "t_item_title",    "lab_content",     "t_item_content", "lab_date_exp",     "t_date_exp",
        "lab_date_rem", "t_date_rem",      "lab_mark",        "t_mark",         "look_mark",        "lab_cat",
        "t_cat",        "look_cat",        "lab_mark_filter", "t_mark_filter",  "look_mark_filter", "lab_cat_filter",
        "t_cat_filter", "look_cat_filter", "b_add",           "b_edit",         "b_save",           "b_delete",
        "b_done",       "b_zoom",          "b_find",          "b_cancel"};
    // Rectangles of the panel's controls are relative to the panel, so it is represented from 0,
    // 0.
    const QRectF frame(0, 0, g.at("fra_edit").width(), g.at("fra_edit").height());
    for (int i = 0; i < panel.size(); ++i) {
        EXPECT_TRUE(frame.contains(g.at(panel[i]))) << panel[i].toStdString();
        // Each pair is compared once, 378 pairs for the 28 names. Taking 15 off the right and
        // bottom edges lets neighbours touch or overlap by that much.
        for (int j = i + 1; j < panel.size(); ++j)
            EXPECT_FALSE(g.at(panel[i]).adjusted(0, 0, -15, -15).intersects(g.at(panel[j]).adjusted(0, 0, -15, -15)))
                << panel[i].toStdString() << " / " << panel[j].toStdString();
    }
    // A taller window still gives its extra height to the top lists and keeps it.
    in.width = g.min_width;
    // Height is added to the raised minimum, not to 8655; only the part above that minimum reaches
    // the lists, again 1900 + 600 = 2500.
    in.height = g.min_height + 600;
    const Calendar_geometry tall = Calendar_layout(in);
    EXPECT_EQ(tall.height, g.min_height + 600);
    EXPECT_EQ(tall.at("list_expired").height(), 2500);
    // Design sizes leave the class minimum as it is.
    EXPECT_EQ(Layout(3, 10735, 8655).min_height, 8655);
    EXPECT_EQ(Layout(2, 10735, 7295).min_width, 10735);
    EXPECT_EQ(Layout(1, 9335, 5650).min_width, 9335);
}

}  // namespace
