/*
 * Works out, in twips, the grid of tag cells and the window, panel and preview frame around it.
 * Grid_rows, Idx_of and Column_row_of share one numbering that starts at 1 and runs down each
 * column first. Compute_layout changes only its own copies of the input and works in passes: it
 * measures a width, corrects the window, picks a cell size and places the cells. A cell that
 * overflows the main window changes those copies and starts the next pass, so a value altered in
 * one pass carries into the following one.
 */
#include "tagmap/tag_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/geometry.h"

using namespace Tag_layout;

namespace {
double Round_half_even(double v) {
    // nearbyint follows the current rounding mode; in the default one a tie goes to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(v);
}

// A difference held in a 16-bit integer.
int To_16(double v) {
    // Clamping comes before the cast, so a huge difference ends at the 16-bit limit instead of
    // wrapping to a small one.
    return static_cast<int>(std::clamp(std::nearbyint(v), double(std::numeric_limits<qint16>::min()),
                                       double(std::numeric_limits<qint16>::max())));
}
}  // namespace

int Grid_rows(int tags, int columns) {
    if (columns < 1) columns = 1;
    // A started column counts as a full one: 10 tags in 3 columns give 10 / 3 = 3, plus 1 for the
    // remainder, so 4 rows. No tags still give one row.
    const int rows = tags / columns + (tags % columns != 0 ? 1 : 0);
    return std::max(rows, 1);
}

int Idx_of(int column, int row, int rows) {
    return (column - 1) * rows + row;
}

void Column_row_of(int index, int rows, int& column, int& row) {
    if (rows < 1) rows = 1;
    row = index % rows;
    column = index / rows;
    // The last row of a column has remainder 0. With 4 rows, index 8 gives 8 / 4 = 2 and lands in
    // column 2, row 4; index 7 gives quotient 1 and remainder 3, so column 2, row 3.
    if (row == 0) {
        row = rows;
    } else {
        ++column;
    }
}

double Measured_width(const Width_measures& m, int columns, bool preview_on, double main_width, double nonclient_width,
                      double min_window_width) {
    if (columns < 1) columns = 1;
    double w = Round_half_even((m.caption_width + m.caption_allowance) / columns);
    for (double caption : m.tag_caption_widths) {
        // The extra is added only when a caption beats the width so far: from 900, a caption of
        // 1000 gives 1030, and a following one of 1020 changes nothing.
        if (caption > w) w = Round_half_even(caption + tag_caption_extra);
    }
    if (preview_on) {
        for (double line : m.content_line_widths) {
            // The cap applies before the columns share the line: a line of 12000 over 4 columns
            // asks for 10000 / 4 = 2500.
            const double per_column = std::min(Round_half_even(line), content_line_cap) / columns;
            if (per_column > w) w = Round_half_even(per_column);
        }
    }
    const double room = main_width - nonclient_width - main_window_allowance;
    if (room < w) w = Round_half_even(room);
    // The minimum is applied last, so it wins even when the main window leaves less room.
    if (w < min_window_width) w = min_window_width;
    return w;
}

Layout_result Compute_layout(const Layout_input& in) {
    Layout_result out;
    Main_window_metrics main = in.main;
    Rect_twips win = in.window;
    Rect_twips panel = in.panel;
    bool frame_visible = in.preview_frame_visible;
    bool auto_size = in.auto_size;
    bool force = in.force_auto_size;
    const bool normal = in.state == Window_state::normal;
    const int c = std::max(1, in.columns);
    const int r = Grid_rows(in.tags, c);
    bool repeated = false;

    for (int pass = 1;; ++pass) {
        out.passes = pass;
        const double measured =
            Measured_width(in.widths, c, in.preview_on, main.width, in.nonclient_width, in.min_window_width);
        if (normal) {
            // The incoming height still includes the preview frame, which must not be shared out
            // among the tags: 3000 becomes 1950. At 1550 or less the height is set to 500.
            if (frame_visible) {
                if (win.height - preview_frame_height - preview_gap > 500) {
                    win.height -= preview_frame_height + preview_gap;
                } else {
                    win.height = 500;
                }
            }
            if (win.top > in.screen_height - 1000 || win.left > in.screen_width - 1000) win.top = win.left = 0;
            if (win.top < 0) win.top = 0;
            if (win.left < 0) win.left = 0;
            // One dimension that is too large resets both.
            if (win.height > in.screen_height - 850 || win.width > in.screen_width) {
                win.height = in.screen_height - 850;
                win.width = in.screen_width;
            }
        }
        // Cleared so that a further pass does not take the preview height off again.
        frame_visible = false;

        const bool use_auto = auto_size || force;
        double w = 0;
        double h = 0;
        if (use_auto) {
            w = measured + auto_width_extra;
            h = default_tag_height;
            // With a main height of 9000 and a toolbar of 600, the limit is 7935: 24 rows need
            // 7665 and keep the default height, 25 need 7965 and share the window's height
            // instead.
            if (r * default_tag_height + 465 > main.height - main.toolbar_height - 465) {
                h = std::floor((win.height - in.extra_height - 255 - 240) / r);
            }
        } else {
            w = std::floor((win.width - 170) / c);
            h = std::floor((win.height - 415 - in.extra_height) / r);
        }
        if (h < min_tag_height) h = min_tag_height;
        const double limit = in.screen_height - 1200 - (in.preview_on ? preview_frame_height : 0);
        // This comes after the minimum and may go below it: with a limit of 10800, 60 rows of 195
        // would need 11700, so the height drops to 180.
        if (r * h > limit) h = std::floor(limit / r);
        if (h < 0) h = 0;
        if (w < 0) w = 0;
        w = Round_to_15(w);
        h = Round_to_15(h);

        if (win.height > frame_height_allowance) {
            panel = {0, panel_top, win.width - frame_width_allowance, win.height - frame_height_allowance};
        }

        // An abandoned pass leaves part of its cells behind.
        out.cells.clear();
        out.cells.reserve(static_cast<size_t>(r) * c);
        bool restart = false;
        for (int x = 1; x <= c && !restart; ++x) {
            for (int y = 1; y <= r; ++y) {
                Rect_twips cell{(x - 1) * w, (y - 1) * h, w, h};
                const bool over_right = cell.right() + 120 > main.width - 120;
                const bool over_bottom = cell.bottom() + 465 > main.height - main.toolbar_height - 465;
                // Passes 1 and 2 react to an overflow; pass 3 places every cell wherever it falls.
                if ((over_right || over_bottom) && pass < max_fit_passes) {
                    // A second overflow means that growing the main window was not enough, so the
                    // next pass derives the cells from the window's size.
                    if (repeated) {
                        if (normal) win.height = main.height - main.toolbar_height - 465;
                        auto_size = force = false;
                        out.auto_size_switched_off = true;
                    }
                    if (main.minimized) {
                        main.minimized = false;
                        out.main_restored = true;
                    }
                    if (over_right && main.normal()) {
                        // Exactly enough for this cell: a right edge at 9000 gives 9240, and 9120
                        // > 9120 is false. Columns further right are not considered, so they may
                        // overflow in the next pass.
                        main.width = cell.right() + 240;
                        out.main_resized = true;
                    }
                    if (over_bottom && main.normal()) {
                        main.height = std::min(cell.bottom() + 465 + main.toolbar_height + 465, in.screen_height - 450);
                        out.main_resized = true;
                    }
                    if (main.normal()) {
                        main.width = std::min(main.width, in.screen_width);
                        main.height = std::min(main.height, in.screen_height - 450);
                    }
                    // Tested again because the screen limit may have held the main window's growth
                    // back.
                    if (cell.bottom() + 465 > main.height - main.toolbar_height - 465) {
                        auto_size = force = false;
                        out.auto_size_switched_off = true;
                    }
                    repeated = true;
                    restart = true;
                    break;
                }
                // With manual sizes, the bottom cell of each column absorbs a small difference to
                // the panel's height. With a panel of 3000, a cell bottom at 2700 and no extra
                // height, d is 75 and the cell grows by 75. Differences of 400 or more are left
                // alone.
                if (!use_auto && y == r) {
                    const int d = To_16(panel.height - cell.bottom() - 225);
                    if (d > 0 && d < 400) {
                        cell.height += d - in.extra_height;
                    } else if (d < 0 && d > -400) {
                        cell.height += d - 15;
                    }
                    if (cell.height < 0) cell.height = 0;
                }
                out.cells.push_back(cell);
            }
        }
        if (restart) continue;

        out.rows = r;
        out.columns = c;
        out.tag_width = w;
        out.tag_height = h;
        // Rows and columns are at least 1 and a finished pass fills the whole grid, so there is a
        // last cell; it may lie beyond the last tag.
        const Rect_twips& last = out.cells.back();
        panel.width = last.right() + 70;
        panel.height = last.bottom() + in.extra_height + 60;
        // The window is fitted around the panel only in its normal state. Its width must be set
        // before the preview frame, which is derived from it.
        if (normal) win.width = panel.width + 110;
        if (normal) win.height = panel.bottom() + 390;
        if (in.preview_on) {
            out.preview_frame = {0, panel.bottom() + 20, win.width - 120, preview_frame_height};
            if (normal) win.height += preview_frame_height + 30;
            frame_visible = true;
        }
        break;
    }
    out.window = win;
    out.panel = panel;
    out.preview_frame_visible = frame_visible;
    out.main = main;
    return out;
}
