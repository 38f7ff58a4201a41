/*
 * Checks the edit window's geometry as plain arithmetic in twips, without creating a window.
 * Window() turns an outer size into the client size that Edit_layout_of takes; the tests compare
 * the resulting rectangles, the least sizes and the opening places with sums written out by hand,
 * for the ordinary window and for the note.
 */
#include "items/edit_layout.h"

#include <gtest/gtest.h>

namespace {

Edit_layout_input Window(bool sticky, double outer_width, double outer_height) {
    Edit_layout_input in;
    in.sticky = sticky;
    in.client_width = outer_width - in.nonclient_width;
    in.client_height = outer_height - in.nonclient_height;
    return in;
}

TEST(Edit_layout, TheOrdinaryWindowAtItsLeastSize) {
    const Edit_layout l = Edit_layout_of(Window(false, 6000, 3000));
    EXPECT_EQ(l.t_title, QRectF(100, 150, 5650, 330));
    // The box starts 30 below the title (150 + 330 + 30 = 510) and is 1440 high, so it ends at
    // 1950 and the buttons run from 2100 to 2475.
    EXPECT_EQ(l.t_testo, QRectF(100, 510, 5650, 3000 - 330 - 1230));
    // Five buttons of equal width, 240 apart, in the order Save and exit, Save, Find, Print, Exit without saving.
    const double lefts[] = {180, 1332, 2484, 3636, 4788};
    for (int i = 0; i < kEdit_buttons; ++i) {
        EXPECT_EQ(l.buttons[i], QRectF(lefts[i], l.t_testo.bottom() + 150, 912, 375)) << i;
    }
    // The buttons end 120 twips above the window's inside bottom, the grip in its corner.
    EXPECT_EQ(l.buttons[0].bottom(), 3000 - 405 - 120);
    EXPECT_EQ(l.pic_adjust, QRectF(6000 - 180 - 120, 3000 - 180 - 405, 180, 180));
}

TEST(Edit_layout, ControlsTallerThanDesignedKeepTheButtonsInside) {
    Edit_layout_input in = Window(false, 9000, 6000);
    // Both needs exceed the 330 and 375 used above: the title pushes the box down, but the buttons
    // stay anchored to the inside bottom.
    in.needs.title_height = 420;
    in.needs.button_height = 450;
    const Edit_layout l = Edit_layout_of(in);
    EXPECT_EQ(l.t_testo.top(), 150 + 420 + 30);
    EXPECT_EQ(l.buttons[0].bottom(), in.client_height - 120);
    EXPECT_EQ(l.buttons[0].height(), 450);
}

TEST(Edit_layout, ANoteHasItsCommandsLabelAtTheTopAndNoRoomForButtons) {
    Edit_layout_input in = Window(true, 3000, 3000);
    in.needs.lab_do = {900, 195};
    const Edit_layout l = Edit_layout_of(in);
    EXPECT_EQ(l.lab_do, QRectF(60, 30, 900, 195));
    EXPECT_EQ(l.lab_save.left(), 60 + 900 + 90);
    EXPECT_EQ(l.lab_save.top(), 30);
    // The label row sets the title's top, 30 + 195 + 30 = 255, and the box follows at 255 + 330 +
    // 30 = 615.
    EXPECT_EQ(l.t_title, QRectF(60, 255, 2740, 330));
    EXPECT_EQ(l.t_testo, QRectF(60, 615, 2740, 3000 - 330 - 750));
    EXPECT_LE(l.t_testo.bottom(), in.client_height);
    // A taller caption label takes its room from the box.
    in.needs.lab_do = {900, 400};
    EXPECT_LE(Edit_layout_of(in).t_testo.bottom(), in.client_height - 15);
}

TEST(Edit_layout, TheLeastSizeMakesRoomForTheButtonCaptions) {
    Edit_control_needs needs;
    EXPECT_EQ(Edit_minimum_size(false, needs, 0), QSizeF(6000, 3000));
    EXPECT_EQ(Edit_minimum_size(true, needs, 0), QSizeF(2000, 1500));
    needs.button_width = 1800;
    // Five buttons need six gaps: 30 + 1440 + 9000 = 10470, above the floor of 6000. A note has no
    // buttons, so their width does not count.
    EXPECT_EQ(Edit_minimum_size(false, needs, 30), QSizeF(30 + 6 * 240 + 5 * 1800, 3000));
    EXPECT_EQ(Edit_minimum_size(true, needs, 30), QSizeF(2000, 1500));
}

TEST(Edit_opening_place, StoredOrDefaultGeometryOfBothModes) {
    struct Case {
        const char* what;
        bool sticky;
        Stored_place stored;
        QRectF expected;
    };
    const double sw = 19200, sh = 14400, main_w = 15000;
    // Stored values run top, left, width, height, whereas QRectF takes left before top. A
    // coordinate of 45000 or more becomes 0. Sizes are cut to the screen, less 500 in height,
    // without moving the position.
    const Case cases[] = {
        {"nothing stored", false, {}, QRectF(0, 0, sw, sh - 500)},
        {"stored", false, {1000, 2000, 8000, 6000}, QRectF(2000, 1000, 8000, 6000)},
        {"too tall, too wide", false, {1000, 2000, 30000, 20000}, QRectF(2000, 1000, sw, sh - 500)},
        {"far away", false, {45000, 50000, 8000, 6000}, QRectF(0, 0, 8000, 6000)},
        {"just below far", false, {44999, 44999, 8000, 6000}, QRectF(44999, 44999, 8000, 6000)},
        {"centred",
         false,
         {std::nullopt, std::nullopt, 8000, 6000},
         QRectF((sw - 8000) / 2, (sh - 500 - 6000) / 2, 8000, 6000)},
        {"a new note", true, {}, QRectF(main_w - 3000 - 120, (sh - 500 - 3000) / 2, 3000, 3000)},
        {"a note moved", true, {500, 700, 4000, 2500}, QRectF(700, 500, 4000, 2500)},
        {"a note too wide", true, {500, 700, 40000, 2500}, QRectF(700, 500, sw, 2500)},
    };
    for (const Case& c : cases) EXPECT_EQ(Edit_opening_place(c.sticky, c.stored, sw, sh, main_w), c.expected) << c.what;
}

}  // namespace
