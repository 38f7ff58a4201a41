#pragma once

#include <vector>

#include "tagmap/tagmap_host.h"

// The tags of a map form a column-major grid: tag i stands in column (i - 1) / rows + 1, row (i - 1) mod rows + 1.
int Grid_rows(int tags, int columns);
int Idx_of(int column, int row, int rows);
void Column_row_of(int index, int rows, int& column, int& row);

// Layout constants, twips.
namespace Tag_layout {
constexpr double preview_frame_height = 990;
constexpr double preview_gap = 60;
constexpr double panel_top = 30;
constexpr double frame_height_allowance = 255;
constexpr double frame_width_allowance = 90;
constexpr double default_tag_height = 300;
constexpr double min_tag_height = 195;
constexpr double caption_extra = 800;
constexpr double tag_caption_extra = 30;
constexpr double auto_width_extra = 200;
constexpr double content_line_cap = 10000;
constexpr double main_window_allowance = 600;
// Passes that may react to tags overflowing the main window; the placement of the last one stands.
constexpr int max_fit_passes = 3;
}  // namespace Tag_layout

struct Rect_twips {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

enum class Window_state { normal, minimized, maximized };

// What the width measurement needs: text widths in twips, as drawn in the tag font (captions of tags 1..n at
// [i - 1], and the widest content line of each tag, for the preview).
struct Width_measures {
    double caption_width = 0;  // the window's caption in the caption font
    // What the title bar takes besides the caption (icon, buttons, borders), measured where the window is drawn.
    double caption_allowance = Tag_layout::caption_extra;
    std::vector<double> tag_caption_widths;
    std::vector<double> content_line_widths;
};

// The tag width W of the measurement: wide enough for the window caption shared by the columns, for every caption
// and, with the preview on, for the content lines; at most what the main window leaves, at least the window's
// smallest width.
double Measured_width(const Width_measures& m, int columns, bool preview_on, double main_width, double nonclient_width,
                      double min_window_width);

struct Layout_input {
    int tags = 0;  // real tags, trailing fillers dropped
    int columns = 1;
    bool auto_size = true;
    bool force_auto_size = false;
    bool preview_on = false;
    bool preview_frame_visible = false;
    Window_state state = Window_state::normal;
    Rect_twips window;  // outer geometry in the main window's area
    Rect_twips panel;   // the tag container as it stands
    double min_window_width = 0;
    Width_measures widths;
    Main_window_metrics main;
    double screen_width = 0;
    double screen_height = 0;
    double extra_height = 0;  // the frame's height beyond 405
    double nonclient_width = 120;
};

struct Layout_result {
    int rows = 1;
    int columns = 1;
    double tag_width = 0;
    double tag_height = 0;
    std::vector<Rect_twips> cells;  // tag i at [i - 1], relative to the panel
    Rect_twips window;
    Rect_twips panel;
    Rect_twips preview_frame;
    bool preview_frame_visible = false;
    bool auto_size_switched_off = false;
    Main_window_metrics main;
    bool main_resized = false;
    bool main_restored = false;
    int passes = 1;
};

// Lays the grid out (the measuring, sizing, placing and fitting of a build) without touching any window.
Layout_result Compute_layout(const Layout_input& in);
