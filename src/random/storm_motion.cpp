/*
 * Moves and recolours the tags of a random map, one timer tick at a time. A tick first lets an old
 * focus lapse, then has Move_tags_step shift the tags that are free to move, then picks one tag at
 * random to recolour and perhaps raise. Both methods work on the window's shared state and ask the
 * host whether the slot is still in use before going on.
 */
#include <algorithm>

#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/program_state.h"
#include "random/storm.h"
#include "shell/shell_state.h"

namespace {
// A course kept nine times in ten; otherwise left, right or still, each one time in thirty.
int Next_course(double draw, int course, int step, bool& changed) {
    // A draw from 0 up to but not including 1 gives 1..30: 0.5 gives 16 and keeps the course, 0.95
    // gives 29 and turns it to +step.
    const int d = static_cast<int>(30 * draw) + 1;
    changed = d >= 28;
    if (d == 28) return -step;
    if (d == 29) return step;
    if (d == 30) return 0;
    return course;
}

bool Strictly_between(double low, double value, double high) {
    return low < value && value < high;
}
}  // namespace

// Fewer tags make a longer interval: with a base of 50, 20 tags give 50 + 80 = 130, while 100 tags
// give 50.
int Storm::Motion_interval(int base_interval, int tag_count) {
    return tag_count < kMax_storm_tags ? base_interval + (kMax_storm_tags - tag_count) : base_interval;
}

void Storm::Timer1_Timer() {
    Storm_state& s = state;
    if (s.popup_open || s.tag_count == 0 || s.drag_tag != 0 || !GLB_automatic_changes || GLB_input_box_open) return;
    // Stands before the pause and minimised checks, so a focus lapses after three seconds without
    // user action even while the motion is held.
    if (Now_seconds() - s.last_user_action > 3 && s.focused_tag > 0 && !s.focus_mode) Clear_focus();
    if (s.loading || s.unloading || (!s.color_change && !s.position_change) || host_->minimised() || s.paused) return;
    if (!host_->slot_in_use()) return;
    Move_tags_step();
    if (!host_->slot_in_use()) return;

    const int r = static_cast<int>(s.tag_count * rnd()) + 1;
    if (r != s.focused_tag) {
        if (GLB_random_map_transparent != 0) {
            lab(r).fore_color = Random_light_color();
            set_bold(r, true);
        } else {
            set_bold(r, false);
            lab(r).back_color = Random_light_color();
        }
    }
    bool to_front = true;
    if (s.focused_tag > 0) {
        // Coinciding edges do not count as between, so the focused tag compared with itself still
        // comes to the front.
        const Storm_label& f = lab(s.focused_tag);
        const Storm_label& l = lab(r);
        const double f_right = f.left + f.width, f_bottom = f.top + f.height;
        if (Strictly_between(f.left, l.left, f_right) || Strictly_between(f.left, l.left + l.width, f_right) ||
            Strictly_between(f.top, l.top, f_bottom) || Strictly_between(f.top, l.top + l.height, f_bottom)) {
            // A tag overlapping the focused one stays behind it.
            to_front = false;
        }
    }
    if (to_front) bring_tag_to_front(r);
    // ins_item adds to the map of this item when the window has no collection name or no map
    // caption.
    s.last_item_nr = item_nr_of(r);
}

void Storm::Move_tags_step() {
    Storm_state& s = state;
    if (!s.position_change || s.tag_count == 0 || s.paused || host_->minimised() || s.drag_tag != 0) return;
    s.step = 15;
    host_->restart_motion_timer(Motion_interval(s.base_interval, s.tag_count));
    // No step yields to the event loop, so nothing can change the slot, the drag, the pause or the window between
    // two tags: these are looked at once.
    if (!host_->slot_in_use()) return;
    const double w = window_width(), h = window_height();
    for (int turn = 1; turn <= s.tag_count; ++turn) {
        const int i = draw_without_repetition(s.tag_used, static_cast<int>(s.tag_count * rnd()) + 1, false);
        if (i < 1 || i > s.tag_count) return;
        if (!s.tag_loaded[static_cast<size_t>(i)] || i == s.drag_tag || s.tag_frozen[static_cast<size_t>(i)]) continue;
        Storm_label& l = lab(i);
        int& sx = s.step_x[static_cast<size_t>(i)];
        int& sy = s.step_y[static_cast<size_t>(i)];
        bool changed = false;

        int delta = Next_course(rnd(), sx, s.step, changed);
        if (changed) sx = delta;
        if (l.left + delta < 0) {
            l.left = 40;
            sx = 30;
        } else {
            l.left += delta;
        }
        follow_label(i);
        // Backs away from the right margin by at least 100 a turn and keeps that as the new
        // course. With w 6000, a tag 1000 wide at 5015 goes to 4915, then 4815, where its right
        // edge 5815 is within 5880; sx is then -100. The test on left ends the loop for a tag too
        // wide to fit.
        while (l.left + l.width > w - 120 && l.left > 100) {
            delta = std::max(delta, 100);
            if (l.left - delta < 0) {
                l.left = 0;
                delta = 0;
            } else {
                l.left -= delta;
            }
            sx = -delta;
            follow_label(i);
        }

        delta = Next_course(rnd(), sy, s.step, changed);
        if (changed) sy = delta;
        l.top += delta;
        follow_label(i);
        while (l.top + l.height > h - 400) {
            delta = std::max(delta, 100);
            l.top -= delta;
            sy = -delta;
            follow_label(i);
        }
        // Runs after the bottom margin, so the top edge wins for a tag too tall for both. A top of
        // -30 becomes 70 and sy becomes 100, downwards.
        while (l.top < 0) {
            delta = std::min(delta, -100);
            l.top -= delta;
            sy = -delta;
            follow_label(i);
        }

        bring_tag_to_front(s.focused_tag > 0 ? s.focused_tag : i);
    }
}
