/*
 * Checks the arithmetic of the tag grid with plain numbers, without opening a window. Small
 * functions come first: rows for a number of columns, index to position and back, and the width a
 * tag needs. The fixture then builds a standard Layout_input, a test alters a few of its fields,
 * and Compute_layout returns the tag size, cells, panel, window and main window to compare. Many
 * expected sizes are written as sums, so the fixed margins stay visible beside the grid's share.
 */
#include "tagmap/tag_layout.h"

#include <gtest/gtest.h>

namespace {

// Tags are numbered from 1 down each column, so the number of rows decides where an index lands.
// Rows are tags / columns rounded up, and no tags still give one row.
TEST(Tagmap_grid, RowsIndexesAndPositions) {
    struct Case {
        int tags, columns, rows;
    };
    const Case cases[] = {{7, 3, 3}, {6, 3, 2}, {1, 5, 1}, {0, 4, 1}, {10, 1, 10}, {500, 3, 167}};
    for (const Case& c : cases) EXPECT_EQ(Grid_rows(c.tags, c.columns), c.rows) << c.tags << "/" << c.columns;

    EXPECT_EQ(Idx_of(2, 1, 3), 4);
    struct Pos {
        int index, rows, column, row;
    };
    // An index that is a multiple of the rows stays at the foot of its column: 6 with 3 rows is
    // column 2, row 3, not the start of column 3.
    const Pos positions[] = {{6, 3, 2, 3}, {7, 3, 3, 1}, {1, 3, 1, 1}, {3, 3, 1, 3}, {9, 1, 9, 1}};
    for (const Pos& p : positions) {
        int column = 0, row = 0;
        Column_row_of(p.index, p.rows, column, row);
        EXPECT_EQ(column, p.column) << p.index;
        EXPECT_EQ(row, p.row) << p.index;
        EXPECT_EQ(Idx_of(column, row, p.rows), p.index);
    }
}

TEST(Tagmap_grid, MeasuredWidth) {
    Width_measures m;
    m.caption_width = 1000;
    // 599 lies just under the caption's share of 600. The 30 is not part of that comparison,
    // otherwise the first result would be 629.
    m.tag_caption_widths = {500, 599};
    // The caption shared by three columns: (1000 + 800) / 3.
    EXPECT_EQ(Measured_width(m, 3, false, 12000, 120, 0), 600);
    // A wider tag caption: its width + 30.
    m.tag_caption_widths = {500, 900, 650};
    EXPECT_EQ(Measured_width(m, 3, false, 12000, 120, 0), 930);
    // Content lines count only with the preview, shared by the columns and capped at 10000.
    m.content_line_widths = {4500, 30000};
    EXPECT_EQ(Measured_width(m, 3, false, 12000, 120, 0), 930);
    // The cap comes before the sharing: 30000 becomes 10000, and 10000 / 3 = 3333. The other order
    // would give 10000.
    EXPECT_EQ(Measured_width(m, 3, true, 12000, 120, 0), 3333);
    // At most what the main window leaves, at least the window's smallest width.
    EXPECT_EQ(Measured_width(m, 3, true, 3000, 120, 0), 2280);
    EXPECT_EQ(Measured_width(m, 3, false, 12000, 120, 1500), 1500);
}

class Tagmap_layout : public ::testing::Test {
protected:
    Layout_input Input(int tags, int columns, bool auto_size) {
        Layout_input in;
        in.tags = tags;
        in.columns = columns;
        in.auto_size = auto_size;
        in.window = {300, 200, 9600, 7200};
        in.panel = {0, 30, 100, 100};
        in.min_window_width = 900;
        in.widths.caption_width = 1000;
        in.widths.tag_caption_widths.assign(size_t(tags), 100);
        // The second tag is the widest, so with three columns the measured width is 900 + 30 =
        // 930, where the auto-size sums start.
        if (tags > 1) in.widths.tag_caption_widths[1] = 900;
        in.main.width = 12000;
        in.main.height = 9000;
        in.main.client_width = 11880;
        in.main.client_height = 8400;
        in.main.toolbar_height = 600;
        in.screen_width = 18000;
        in.screen_height = 13500;
        return in;
    }
};

TEST_F(Tagmap_layout, AutoSizeFitsTheWindowToItsTags) {
    const Layout_result r = Compute_layout(Input(7, 3, true));
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(r.columns, 3);
    EXPECT_EQ(r.tag_width, 1125);  // 930 + 200, down to a multiple of 15
    EXPECT_EQ(r.tag_height, 300);
    // The grid is filled up to 3 x 3 cells for 7 tags. Cells count from 0 and run down the
    // columns, so cells[8] is column 3, row 3: left 2 * 1125, top 2 * 300.
    ASSERT_EQ(r.cells.size(), 9u);
    EXPECT_EQ(r.cells[3].left, 1125);  // tag 4: column 2, row 1
    EXPECT_EQ(r.cells[3].top, 0);
    EXPECT_EQ(r.cells[8].left, 2250);
    EXPECT_EQ(r.cells[8].top, 600);
    EXPECT_EQ(r.panel.width, 3375 + 70);
    EXPECT_EQ(r.panel.height, 900 + 60);
    EXPECT_EQ(r.window.left, 300);
    EXPECT_EQ(r.window.top, 200);
    EXPECT_EQ(r.window.width, 3445 + 110);
    // The 30 is the panel's top from the input. The window comes to 1380 and gives up the 7200 it
    // started with.
    EXPECT_EQ(r.window.height, 30 + 960 + 390);
    EXPECT_FALSE(r.preview_frame_visible);
    EXPECT_FALSE(r.auto_size_switched_off);
    EXPECT_EQ(r.passes, 1);
}

TEST_F(Tagmap_layout, PreviewAddsItsFrameBelowTheGrid) {
    Layout_input in = Input(7, 3, true);
    const Layout_result without = Compute_layout(in);
    in.preview_on = true;
    const Layout_result with = Compute_layout(in);
    // Comparing two results cancels the grid's own height and leaves the frame's 990 and a further
    // 30.
    EXPECT_EQ(with.window.height - without.window.height, 990 + 30);
    EXPECT_TRUE(with.preview_frame_visible);
    EXPECT_EQ(with.preview_frame.top, with.panel.bottom() + 20);
    EXPECT_EQ(with.preview_frame.width, with.window.width - 120);
    EXPECT_EQ(with.preview_frame.height, 990);

    // Switching it off takes the frame's height and gap off before the grid sets the height again.
    in.preview_on = false;
    // The input carries the state the last layout left behind: the frame still showing and the
    // window still at its taller height.
    in.preview_frame_visible = true;
    in.window.height = with.window.height;
    const Layout_result off = Compute_layout(in);
    EXPECT_EQ(off.window.height, without.window.height);
    EXPECT_FALSE(off.preview_frame_visible);
}

TEST_F(Tagmap_layout, FixedSizeSharesTheWindowAndEvensTheLastRow) {
    const Layout_result r = Compute_layout(Input(7, 3, false));
    // Both sizes are also rounded down to a multiple of 15: 9430 / 3 = 3143 gives 3135, and 6785 /
    // 3 = 2261 gives 2250.
    EXPECT_EQ(r.tag_width, 3135);   // (9600 - 170) / 3
    EXPECT_EQ(r.tag_height, 2250);  // (7200 - 415) / 3
    // The last tag of each column takes up the rest of the panel: 6945 - 6750 - 225 = -30, so 2250 - 45.
    EXPECT_EQ(r.cells[2].height, 2205);
    EXPECT_EQ(r.cells[8].height, 2205);
    EXPECT_EQ(r.cells[1].height, 2250);
    EXPECT_EQ(r.panel.height, 2 * 2250 + 2205 + 60);
    // The window shrinks to what the rounded tags need: 9585 instead of 9600 wide and 7185 instead
    // of 7200 high.
    EXPECT_EQ(r.window.width, 2 * 3135 + 3135 + 70 + 110);
    EXPECT_EQ(r.window.height, 30 + r.panel.height + 390);
}

TEST_F(Tagmap_layout, WindowIsBroughtBackOntoTheScreen) {
    Layout_input in = Input(2, 1, true);
    in.window.top = 13000;
    in.window.left = 50;
    // 13000 plus the window's height passes the screen's 13500. The top then goes to 0, not just
    // up to where the window would fit.
    EXPECT_EQ(Compute_layout(in).window.top, 0);
    EXPECT_EQ(Compute_layout(in).window.left, 0);
    in.window.top = -45;
    in.window.left = 500;
    EXPECT_EQ(Compute_layout(in).window.top, 0);
    EXPECT_EQ(Compute_layout(in).window.left, 500);
    in.state = Window_state::maximized;
    const Layout_result maximized = Compute_layout(in);
    EXPECT_EQ(maximized.window.top, -45) << "a maximized window is not moved or resized";
    EXPECT_EQ(maximized.window.height, 7200);
}

TEST_F(Tagmap_layout, TallGridsGetLowerTagsAndTheFittingEnds) {
    // 100 rows: the minimum of 195 applies first, then the screen limit makes the tags lower still.
    const Layout_result r = Compute_layout(Input(100, 1, true));
    EXPECT_EQ(r.tag_height, 120);  // (13500 - 1200) / 100, down to a multiple of 15
    EXPECT_EQ(r.cells.size(), 100u);
    EXPECT_LE(r.passes, Tag_layout::max_fit_passes);
    EXPECT_TRUE(r.auto_size_switched_off);
    EXPECT_TRUE(r.main_resized);
    // By the sums of the auto-size test, 100 tags of 120 need a window of 30 + 12060 + 390 =
    // 12480, which is more than the main window's 9000.
    EXPECT_GT(r.main.height, 9000);
    EXPECT_LE(r.main.height, 13500 - 450);
}

TEST_F(Tagmap_layout, HugeGridInATinyMainWindowStillEnds) {
    Layout_input in = Input(500, 3, true);
    in.main.width = 1500;
    in.main.height = 1500;
    in.screen_width = 1600;
    in.screen_height = 1600;
    const Layout_result r = Compute_layout(in);
    EXPECT_EQ(r.cells.size(), 501u);
    // Nothing fits here, so the pass limit ends the loop. By the formula for tall grids a tag gets
    // (1600 - 1200) / 167 = 2, which rounds down to 0, so the height is only required not to be
    // negative.
    EXPECT_EQ(r.passes, Tag_layout::max_fit_passes);
    EXPECT_GE(r.tag_height, 0);
}

TEST_F(Tagmap_layout, MinimizedMainWindowIsRestoredWhenTagsOverflow) {
    Layout_input in = Input(60, 1, true);
    in.main.minimized = true;
    const Layout_result r = Compute_layout(in);
    EXPECT_TRUE(r.main_restored);
    EXPECT_FALSE(r.main.minimized);
    const Layout_result fits = Compute_layout(Input(3, 1, true));
    EXPECT_FALSE(fits.main_restored);
    EXPECT_FALSE(fits.main_resized);
}

TEST_F(Tagmap_layout, WideGridWidensTheMainWindow) {
    Layout_input in = Input(10, 10, true);
    in.widths.tag_caption_widths.assign(10, 1200);
    const Layout_result r = Compute_layout(in);
    EXPECT_TRUE(r.main_resized);
    // Ten tags of 1200 + 30 + 200, rounded down to 1425, need 14250 + 70 + 110 = 14430: wider than
    // the main window, but within the screen's 18000.
    EXPECT_GT(r.main.width, 12000);
    EXPECT_LE(r.main.width, 18000);
}

}  // namespace
