/*
 * Lays the tags of a map out in a grid and handles the mouse gestures that move them. A left press
 * stores the tag and the grab point in the shared state, Release passes the drop to the handler
 * for whatever lies under the pointer, and that handler places the tag. A drop also records the
 * tag as the anchor, from which the next arrangement of a text map starts its grid. drag_tag is 0
 * when nothing is being dragged, so each path through a gesture has to end by clearing it.
 */
#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/general_prefs.h"
#include "random/storm.h"
#include "shell/shell_state.h"

// Measures the caption of label 0 at the general font size. An empty caption is measured as one
// space, so that the height is still that of a line of text.
double Storm::Template_height() const {
    return host_->caption_size(lab(0).caption.isEmpty() ? QStringLiteral(" ") : lab(0).caption, GLB_font_size, false)
        .height();
}

// Returns tag numbers, which start at 1, sorted by caption without regard to case. The sort is
// stable, so equal captions keep their number order: "b", "A", "a" on tags 1 to 3 give 2, 3, 1.
std::vector<int> Storm::Caption_order() const {
    std::vector<int> order(static_cast<size_t>(std::max(0, state.tag_count)));
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return lab(a).caption.compare(lab(b).caption, Qt::CaseInsensitive) < 0; });
    return order;
}

void Storm::Arrange_tags(bool random_order) {
    if (!random_order) {
        std::vector<int> order(static_cast<size_t>(std::max(0, state.tag_count)));
        std::iota(order.begin(), order.end(), 1);
        Arrange_tags_in_order(order);
        return;
    }
    // Every tag once, in the order RANDOM_TAG draws them from a fresh cycle.
    if (state.loading || state.tag_count < 2) {
        // The empty order places nothing, but the call still hides the focus frame when the map is
        // not loading.
        Arrange_tags_in_order({});
        return;
    }
    for (int j = 1; j <= state.tag_count; ++j) state.tag_used[static_cast<size_t>(j)] = false;
    std::vector<int> order;
    order.reserve(static_cast<size_t>(state.tag_count));
    for (int n = 1; n <= state.tag_count; ++n) order.push_back(RANDOM_TAG());
    Arrange_tags_in_order(order);
}

// Places the tags row by row in the given order. It works in three steps: find the start corner,
// choose the number of columns, then walk the order. Nothing happens while the map is loading, and
// a map of one tag or none just loses its focus frame.
void Storm::Arrange_tags_in_order(const std::vector<int>& order) {
    Storm_state& s = state;
    if (s.loading) return;
    s.sfondo.visible = false;
    if (s.tag_count <= 1) return;
    s.position_change = false;
    // The focus is dropped without Clear_focus, which would put the label back at its saved place;
    // the loop below gives the tags of the order a new place and font size anyway.
    s.focused_tag = 0;
    const double w = window_width(), h = window_height();

    int start = 1;
    double total_width = 0;
    if (s.picture_tags) {
        s.focus_mode = false;
        lab(1).left = picx(1).left = 100;
        lab(1).top = picx(1).top = 100;
        total_width = w;
    } else {
        for (int i = 1; i <= s.tag_count; ++i) {
            total_width += lab(i).width;
            // Without an anchor the leftmost label marks the corner of the grid. The strict
            // comparison lets the lowest number win among equals.
            if (lab(i).left < lab(start).left) start = i;
        }
        // The tag dropped last sets the corner. Its stored position is put back first, because the
        // tag may have moved since the drop.
        if (s.anchor_tag != 0 && s.anchor_tag <= s.tag_count) {
            start = s.anchor_tag;
            lab(start).left = s.anchor_left;
            lab(start).top = s.anchor_top;
        }
    }
    const double average = std::floor(total_width / s.tag_count);
    const double row_height = Template_height();

    long columns;
    if (s.picture_tags) {
        // For a picture size of 100 and a window 12000 wide this is floor(12000 / 1300) - 1 = 8
        // columns.
        columns = static_cast<long>(std::floor(w / (s.picture_size * 15.0 - 200))) - 1;
    } else {
        // Labels without width or height (nothing to measure) are laid out as if one twip: no division by zero.
        columns = static_cast<long>(std::floor(w * 0.7 / std::max(average, 1.0)));
        if (columns == 0) columns = 1;
        long rows = static_cast<long>(std::floor(h * 0.7 / std::max(row_height, 1.0)));
        if (rows == 0) rows = 1;
        // Scales the columns by the square root of the share of the grid that the tags fill, so
        // that a few tags form a block and not one long row. With 10 columns, 20 rows and 30 tags
        // it is floor(10 * 5.48 / 14.14) + 1 = 4, and 4 replaces 10.
        const long narrower = static_cast<long>(std::floor(columns * std::sqrt(static_cast<double>(s.tag_count)) /
                                                           std::sqrt(static_cast<double>(rows) * columns))) +
                              1;
        if (narrower < columns) columns = narrower;
    }
    // A window too narrow for one column of pictures, or one of no width, still gets one column.
    if (columns < 1) columns = 1;

    // Copied before the loop, since the loop also moves the start tag and the corner must stay
    // where it was.
    const double x0 = lab(start).left, y0 = lab(start).top;
    const double picture_row = s.picture_size * 15.0 + 100;
    s.arranging = true;
    int previous = 0;
    // In a map of item tags a picture stands on its label in the grid, and its row is as tall as it is: the pictures
    // of a few items stay inside the grid and the window. In a map of text tags alone every row is the template's.
    double row_top = y0, row_bottom = y0 + row_height;
    // The column and row follow from the position in the order, not from the tag number: with 4
    // columns, n = 5 lands in column 1 of row 1. Clearing arranging ends the loop early.
    for (size_t n = 0; n < order.size() && s.arranging; ++n) {
        const int t = order[n];
        if (!valid_tag(t)) continue;
        const long column = static_cast<long>(n) % columns, row = static_cast<long>(n) / columns;
        // The font size is set before the width and height are read for placing this tag and the
        // next.
        set_font_size(t, GLB_font_size);
        // A new row starts below the tallest label of the row before. With y0 = 1000, a template
        // height of 300 and a label 900 high in row 0, row 1 starts at 1900 and not at 1300.
        if (column == 0 && row > 0) {
            row_top = row_bottom;
            row_bottom = row_top + row_height;
        }
        if (column == 0) {
            lab(t).left = x0;
            picx(t).left = x0;
        } else {
            // Each tag stands directly right of the one placed before it, so columns need not line
            // up between rows when widths differ.
            lab(t).left = lab(previous).left + lab(previous).width;
            picx(t).left = picx(previous).left + picx(previous).width + 100;
        }
        if (s.picture_tags) {
            lab(t).top = y0 + row * row_height;
            picx(t).top = y0 + row * picture_row;
            // The picture's label carries it: the two stay together when the tags move again.
            lab(t).left = picx(t).left;
            lab(t).top = picx(t).top;
        } else {
            lab(t).top = row_top;
            row_bottom = std::max(row_bottom, row_top + lab(t).height);
            follow_label(t);
        }
        previous = t;
    }
    s.arranging = false;
    s.drag_tag = 0;
}

// Remembers where the tag stands now, rounded to whole units, as the corner for the next
// arrangement. Call it after the tag has its final position.
void Storm::set_anchor(int d) {
    state.anchor_tag = d;
    state.anchor_left = static_cast<qint32>(std::lround(lab(d).left));
    state.anchor_top = static_cast<qint32>(std::lround(lab(d).top));
}

void Storm::drop_end_label(int d) {
    state.drag_tag = 0;
    lab(d).visible = true;
    set_font_size(d, GLB_font_size);
    bring_label_to_front(d);
}

// Places the dragged tag relative to the target it was dropped on and freezes it there. x and y
// are measured inside the target, drag_x and drag_y inside the dragged tag: a target at left 2000,
// x = 150 and drag_x = 50 give 2100, which keeps the grabbed point under the pointer.
void Storm::Drop_tag_at(int target, double x, double y) {
    Storm_state& s = state;
    const int d = s.drag_tag;
    if (!valid_tag(d) || !valid_tag(target)) {
        s.drag_tag = 0;
        return;
    }
    // This comes before any position is read or set, because it can move the focused label back to
    // its saved place and would otherwise undo the drop or shift the target.
    Clear_focus();
    s.tag_frozen[static_cast<size_t>(d)] = true;
    if (s.drag_is_picture) {
        picx(d).left = picx(target).left + x - s.drag_x;
        picx(d).top = picx(target).top + y - s.drag_y;
        lab(d).left = picx(d).left;
        lab(d).top = picx(d).top;
        set_anchor(d);
        s.drag_tag = 0;
        picx(d).visible = true;
    } else {
        lab(d).left = lab(target).left + x - s.drag_x;
        lab(d).top = lab(target).top + y - s.drag_y;
        set_anchor(d);
        drop_end_label(d);
    }
    s.last_item_nr = item_nr_of(d);
}

void Storm::Form_DragDrop(double x, double y) {
    Storm_state& s = state;
    const int d = s.drag_tag;
    if (s.loading || !valid_tag(d)) return;
    // Set outright and not toggled: the press on a label has already flipped the flag, so a tag
    // that was frozen before the drag is frozen again here.
    s.tag_frozen[static_cast<size_t>(d)] = true;
    Clear_focus();
    if (s.drag_is_picture) {
        picx(d).left = lab(d).left = x - s.drag_x;
        picx(d).top = lab(d).top = y - s.drag_y;
        picx(d).visible = true;
        s.drag_tag = 0;
    } else {
        lab(d).left = x - s.drag_x;
        lab(d).top = y - s.drag_y;
        drop_end_label(d);
    }
    set_anchor(d);
}

// Unlike a drop on the background, this leaves tag_frozen as the press set it. A label released
// over itself comes here with target equal to d; if the pointer has not moved, x equals drag_x and
// the label stays where it is.
void Storm::lab_DragDrop(int target, double x, double y) {
    Storm_state& s = state;
    const int d = s.drag_tag;
    if (s.loading || !valid_tag(d) || !valid_tag(target)) return;
    Clear_focus();
    // The point is inside the label that was dropped on; a picture lands relative to that label too.
    const double left = lab(target).left + x - s.drag_x, top = lab(target).top + y - s.drag_y;
    if (s.drag_is_picture) {
        picx(d).left = lab(d).left = left;
        picx(d).top = lab(d).top = top;
        set_anchor(d);
        s.drag_tag = 0;
        picx(d).visible = true;
        bring_picture_to_front(d);
    } else {
        lab(d).left = left;
        lab(d).top = top;
        set_anchor(d);
        drop_end_label(d);
    }
}

void Storm::picx_DragDrop(int target, double x, double y) {
    // A release within 0.1 seconds of the last press or Drag_over counts as a click and moves
    // nothing; Release then ends the drag.
    if (!state.loading && Now_seconds() - state.last_user_action > 0.1) Drop_tag_at(target, x, y);
}

// Ends every gesture. Without a hit, or over the focus frame, the tag stays where it was.
void Storm::Release(const Storm_hit* hit) {
    if (state.drag_tag != 0 && hit) {
        switch (hit->kind) {
            case Storm_hit::background:
                Form_DragDrop(hit->x, hit->y);
                break;
            case Storm_hit::label:
                lab_DragDrop(hit->tag, hit->x, hit->y);
                break;
            case Storm_hit::picture:
                picx_DragDrop(hit->tag, hit->x, hit->y);
                break;
            case Storm_hit::frame:
                break;
        }
    }
    // A release that dropped nothing (a quick click on a picture, a release outside the window) must not leave the
    // map standing still for good.
    state.drag_tag = 0;
}

void Storm::Drag_over() {
    state.last_user_action = Now_seconds();
}

void Storm::Press_background(Qt::MouseButton button) {
    if (button != Qt::RightButton) state.last_user_action = Now_seconds();
}

// A left press starts a drag and flips the frozen state; a right press just notes the item for the
// tag menu, whose commands read popup_item_nr.
void Storm::Press_label(int i, Qt::MouseButton button, double x, double y) {
    Storm_state& s = state;
    if (!valid_tag(i)) return;
    s.pressed_tag = i;
    s.current_item_nr = item_nr_of(i);
    if (button == Qt::RightButton) {
        s.popup_item_nr = item_nr_of(i);
        return;
    }
    lab(i).fore_color = 0;
    // One press and release is one gesture: it frees a frozen tag or freezes a moving one, once.
    s.tag_frozen[static_cast<size_t>(i)] = !s.tag_frozen[static_cast<size_t>(i)];
    s.last_user_action = Now_seconds();
    Clear_focus();
    s.drag_is_picture = false;
    s.drag_tag = i;
    s.drag_x = x;
    s.drag_y = y;
}

// Starts a drag without touching tag_frozen; for a picture the drop does the freezing.
void Storm::Press_picture(int i, Qt::MouseButton button, double x, double y) {
    Storm_state& s = state;
    if (!valid_tag(i)) return;
    s.pressed_tag = i;
    if (button == Qt::RightButton) {
        s.popup_item_nr = item_nr_of(i);
        return;
    }
    s.last_user_action = Now_seconds();
    s.drag_is_picture = true;
    s.drag_tag = i;
    s.drag_x = x;
    s.drag_y = y;
}

void Storm::Click_label(int i) {
    if (!valid_tag(i)) return;
    state.last_user_action = Now_seconds();
    lab(i).fore_color = 0;
    set_bold(i, false);
    state.current_item_nr = item_nr_of(i);
}

void Storm::Double_click_label(int i) {
    Click_label(i);
}

// Holds the focus back while a tag menu is open; the menu of a label pauses the map as well. The
// caller must hand the returned value to End_tag_popup, so that a map paused before the menu stays
// paused after it.
bool Storm::Begin_tag_popup(bool on_picture) {
    const bool before = state.paused;
    if (!on_picture) state.paused = true;
    state.popup_open = true;
    return before;
}

void Storm::End_tag_popup(bool on_picture, bool paused_before) {
    state.popup_open = false;
    if (!on_picture) state.paused = paused_before;
}
