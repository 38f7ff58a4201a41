/*
 * Holds the part of a random map that dresses, stacks, hit-tests, draws and places its tags,
 * without knowing the real window. Measurements come through a Storm_host, and everything else
 * lives in state, which other code can reach directly. Caption and font changes go through setters
 * that refit the label, so its size is current when it is placed or hit. One rising counter gives
 * the front order of labels, pictures and the focus frame alike.
 */
#include "random/storm.h"

#include <algorithm>
#include <cmath>

#include "core/general_prefs.h"
#include "core/geometry.h"
#include "platform/clock.h"
#include "shell/preferences.h"

namespace {
// The answers of a window that has gone: no room, minimised, no slot, so nothing moves or takes the focus.
class Gone_window : public Storm_host {
public:
    double window_width() const override { return 0; }
    double window_height() const override { return 0; }
    bool minimised() const override { return true; }
    bool slot_in_use() const override { return false; }
    QSizeF caption_size(const QString&, double, bool) const override { return {}; }
    void set_motion_timer(bool) override {}
    void restart_motion_timer(int) override {}
    void set_focus_timer(bool) override {}
    void restart_focus_timer() override {}
};

// One instance serves every detached map, which works because it holds no data. It also keeps
// host_ from being null.
Gone_window g_gone;
}  // namespace

Storm::Storm(Storm_host* host) : host_(host ? host : &g_gone) {}

void Storm::detach_host() {
    host_ = &g_gone;
}

double Storm::Now_seconds() {
    return Elapsed_ms() / 1000.0;
}

qint64 Storm::Leading_number(const QString& text) {
    const double value = Lenient_number(text);
    // Values that are not finite or lie near the limit of qint64 (about 9.22e18) become 0, since
    // llround could not represent them all.
    if (!std::isfinite(value) || std::abs(value) > 9e18) return 0;
    return std::llround(value);
}

qint64 Storm::item_nr_of(int i) const {
    // The bound is the array's, not tag_count, so a slot beyond the current tags can still be
    // asked.
    if (i < 0 || i > kMax_storm_tags) return 0;
    return Leading_number(lab(i).tag_text);
}

void Storm::fit_label(int i) {
    Storm_label& l = lab(i);
    // A label with a fixed size keeps its width and height whatever its caption or font.
    if (!l.auto_size) return;
    const QSizeF size = host_->caption_size(l.caption, l.font_size, l.bold);
    l.width = size.width();
    l.height = size.height();
}

void Storm::set_caption(int i, const QString& caption) {
    lab(i).caption = caption;
    fit_label(i);
}

void Storm::set_font_size(int i, double size) {
    lab(i).font_size = size;
    fit_label(i);
}

void Storm::set_bold(int i, bool bold) {
    lab(i).bold = bold;
    fit_label(i);
}

void Storm::Color_tag(int i) {
    Storm_label& l = lab(i);
    if (GLB_random_map_transparent != 0) {
        l.fore_color = Random_light_color();
        l.back_color = state.back_color;
        // set_bold also measures the label again, as bold text may need a different width.
        set_bold(i, true);
    } else {
        l.fore_color = 0;
        l.back_color = Random_light_color();
        set_bold(i, false);
    }
}

void Storm::bring_label_to_front(int i) {
    lab(i).z = ++z_counter_;
}

void Storm::bring_picture_to_front(int i) {
    picx(i).z = ++z_counter_;
}

void Storm::bring_frame_to_front() {
    state.sfondo.z = ++z_counter_;
}

void Storm::bring_tag_to_front(int i) {
    bring_label_to_front(i);
    // Raised second, the picture gets the higher number and covers its label.
    bring_picture_to_front(i);
}

Storm_hit Storm::Hit_test(double x, double y) const {
    Storm_hit best;
    quint64 best_z = 0;
    bool any = false;
    const auto consider = [&](Storm_hit::Kind kind, int tag, double left, double top, double width, double height,
                              quint64 z) {
        // The left and top edges belong to the rectangle, the right and bottom do not: left 100
        // and width 50 take in 100 but not 150.
        if (x < left || y < top || x >= left + width || y >= top + height) return;
        // On equal z the later candidate wins: a picture over its label, a higher tag over a lower
        // one, the frame over both.
        if (any && z < best_z) return;
        any = true;
        best_z = z;
        best = {kind, tag, x - left, y - top};
    };
    for (int i = 1; i <= state.tag_count; ++i) {
        const Storm_label& l = lab(i);
        if (l.visible) consider(Storm_hit::label, i, l.left, l.top, l.width, l.height, l.z);
        const Storm_picture& p = picx(i);
        if (p.visible) consider(Storm_hit::picture, i, p.left, p.top, p.width, p.height, p.z);
    }
    const Storm_frame& f = state.sfondo;
    if (f.visible) consider(Storm_hit::frame, 0, f.left, f.top, f.width, f.height, f.z);
    if (!any) best = {Storm_hit::background, 0, x, y};
    return best;
}

int Storm::draw_without_repetition(std::array<bool, kMax_storm_tags + 1>& flags, int r, bool draw_anew) {
    const int n = state.tag_count;
    if (n < 1) return 0;
    // An index out of range is turned into tag 1 before it is used on the flags.
    if (r < 1 || r > n) r = 1;
    if (flags[static_cast<size_t>(r)]) {
        bool found = false;
        for (int k = 1; k <= n; ++k) {
            // Walks on from r and wraps round: with 5 tags and r = 4 used, it tries 5, 1, 2, 3 and
            // finally 4 itself.
            const int j = (r - 1 + k) % n + 1;
            if (!flags[static_cast<size_t>(j)]) {
                r = j;
                found = true;
                break;
            }
        }
        if (!found) {
            // The cycle is over: every tag may come again.
            for (int j = 1; j <= n; ++j) flags[static_cast<size_t>(j)] = false;
            // The new draw may hit the tag that ended the last cycle, so a tag can come twice
            // running across the border. Without draw_anew, r stays as it was.
            if (draw_anew) r = static_cast<int>(n * rnd()) + 1;
        }
    }
    flags[static_cast<size_t>(r)] = true;
    return r;
}

int Storm::RANDOM_TAG() {
    // 0 means that there is no tag to draw; tags count from 1.
    if (state.tag_count < 1) return 0;
    return draw_without_repetition(state.tag_used, static_cast<int>(state.tag_count * rnd()) + 1, true);
}

void Storm::Set_lab_position(int i) {
    Storm_label& l = lab(i);
    const double w = window_width(), h = window_height();
    // Keeps 140 twips free on the right and 440 below. In a window 10000 wide, a label of 2000
    // gets 7860 * rnd() + 1; a draw that lands past 7860 is moved left by the label's width.
    l.left = (w - 140 - l.width) * rnd() + 1;
    if (l.left + l.width > w - 140) l.left -= l.width;
    l.top = (h - 440 - l.height) * rnd() + 1;
    if (l.top + l.height > h - 440) l.top -= l.height;
}

void Storm::follow_label(int i) {
    const Storm_label& l = lab(i);
    if (shows_picture(i)) {
        picx(i).left = l.left;
        picx(i).top = l.top;
    }
    // The frame starts 120 up and left of the label, so a label at (1000, 800) puts it at (880,
    // 680). The frame is raised before the picture, otherwise it would cover it.
    if (i == state.focused_tag) {
        state.sfondo.left = l.left - 120;
        state.sfondo.top = l.top - 120;
        bring_frame_to_front();
        bring_picture_to_front(i);
    }
}

void Storm::Enter_key() {
    // Set before the tick so that the tick already sees it; the clock is in seconds, so this is
    // over 16 minutes back.
    state.last_user_action = Now_seconds() - 1000;
    Timer1_Timer();
}
