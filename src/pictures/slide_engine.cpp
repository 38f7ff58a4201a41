/*
 * Picks the slide a full-screen window shows next and works out the size to show it at. A choice
 * uses a pending start slide first, then the history and random picks or the table order, and
 * repeats until one can be shown. It moves positions, direction and wrap flags itself; the caller
 * then reports the slide through take(), and through record() when it did not come from the
 * history. A look ahead runs the same code on copies.
 */
#include "pictures/slide_engine.h"

#include <algorithm>
#include <utility>

#include "core/picture_types.h"

bool Is_showable_picture_name(const QString& path) {
    return Is_picture_file_name(path);
}

Slide_engine::Slide_engine(Slide_table& table, Show_state& show, std::function<double()> random)
    : table_(table), show_(show), random_(std::move(random)) {}

double Slide_engine::draw() {
    // A number kept by peek() serves one draw and is then cleared.
    if (pending_random_) return *std::exchange(pending_random_, std::nullopt);
    return random_();
}

bool Slide_engine::showable(int slide) const {
    // Checked first because path() indexes with slide - 1, and choose() may pass 0 here.
    if (!table_.valid(slide)) return false;
    const QString& path = table_.path(slide);
    return !path.isEmpty() && Is_showable_picture_name(path) && !show_.GLB_deleted_paths.contains(path);
}

bool Slide_engine::any_showable() const {
    for (int i = 1; i <= table_.count(); ++i)
        if (showable(i)) return true;
    return false;
}

// Walks upwards from a random slide, round past n, to the first unseen one that can be shown: with
// n = 5 a draw of 0.5 starts at 3, then tries 4, 5, 1, 2. The pick is already marked seen here. 0
// means that no slide can be shown.
int Slide_engine::random_pick(Show_window_flags& flags, Slide_choice& out) {
    const int n = table_.count();
    // A second round follows a wrap, when every slide that can be shown had been seen.
    for (int round = 0; round < 2; ++round) {
        int p = std::clamp(static_cast<int>(draw() * n) + 1, 1, n);
        for (int probe = 0; probe < n; ++probe) {
            if (!table_.seen(p) && showable(p)) {
                table_.set_seen(p, true);
                return p;
            }
            if (++p > n) p = 1;
        }
        table_.clear_seen();
        ++out.beeps;
        flags.wrapped = true;
        table_.set_seen_count(0);
    }
    return 0;
}

Slide_choice Slide_engine::choose(Show_window_flags& flags, bool random_order) {
    if (!any_showable()) return {};
    const int n = table_.count();
    auto& history = show_.GLB_slide_history;
    int& pos = show_.GLB_history_pos;
    Slide_choice out;
    // Every attempt either shows a slide or moves on by one slide or one history slot, so this many attempts
    // always reach a slide that can be shown.
    const int attempts = 3 * n + 2 * kHistory_slots + 4;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        int slide = 0;
        bool from_history = false;
        if (table_.start_index() != 0) {
            // Taking it clears it, so if it cannot be shown the next attempt follows the normal
            // order.
            slide = table_.take_start();
        } else if (random_order) {
            if (flags.reshow) {
                flags.reshow = false;
                if (pos >= 1) slide = history[pos];
            } else if (!show_.backward() && pos < kHistory_slots && history[pos + 1] != 0) {
                // After steps back, the history is replayed before a new slide is drawn; at slot
                // 20 there is no next slot to read.
                slide = history[++pos];
            } else if (show_.backward()) {
                if (pos > 1 && history[pos - 1] != 0) {
                    slide = history[--pos];
                } else if (pos <= 1) {
                    // The start of the history: the oldest slide again, and the direction turns forward.
                    ++out.beeps;
                    show_.set_backward(false);
                    slide = history[1];
                }
            }
            from_history = slide != 0;
            if (slide == 0) {
                slide = random_pick(flags, out);
                if (slide == 0) return {};
            }
        } else if (show_.backward()) {
            // In table order a backward request lasts one step. From slide 1 of 5 it goes to 5.
            show_.set_backward(false);
            for (int step = 0; step < n; ++step) {
                int current = table_.current() - 1;
                if (current < 1) current += n;
                table_.set_current(current);
                if (showable(current)) {
                    slide = current;
                    break;
                }
            }
        } else {
            int current = table_.current() + 1;
            if (current > n) {
                current = 1;
                ++out.beeps;
                table_.clear_seen();
                table_.set_seen_count(0);
                flags.wrapped = true;
            }
            // Stored even when this slide cannot be shown, so that the next attempt moves past it.
            table_.set_current(current);
            slide = current;
        }
        if (showable(slide)) {
            out.slide = slide;
            out.from_history = from_history;
            return out;
        }
    }
    return {};
}

int Slide_engine::peek(const Show_window_flags& flags, bool random_order, bool backward) {
    // Repeated peeks reuse the number, so they agree with each other and with the next random
    // pick.
    if (!pending_random_) pending_random_ = random_();
    Slide_table table = table_;
    Show_state show = show_;
    show.set_backward(backward);
    Show_window_flags f = flags;
    const double r = *pending_random_;
    bool first = true;
    // A second draw (after a wrap) cannot be known ahead; any number serves a guess.
    Slide_engine copy(table, show, [&] { return std::exchange(first, false) ? r : 0.5; });
    return copy.choose(f, random_order).slide;
}

void Slide_engine::take(int slide) {
    table_.set_current(slide);
    table_.set_seen(slide, true);
}

void Slide_engine::record(int slide) {
    auto& history = show_.GLB_slide_history;
    int& pos = show_.GLB_history_pos;
    if (pos > 0 && history[pos] == slide) return;
    if (pos < kHistory_slots) {
        ++pos;
    } else {
        // With all 20 slots full, slots 2 to 20 move down by one and the oldest slide is lost.
        std::move(history.begin() + 2, history.end(), history.begin() + 1);
    }
    history[pos] = slide;
    table_.count_one_seen();
}

void Slide_engine::leave_current_unseen() {
    if (table_.valid(table_.current())) table_.set_seen(table_.current(), false);
}

QSizeF Fit_slide(const Slide_fit_input& in) {
    double w = in.picture_width, h = in.picture_height;
    // Without this a zero side would lead to a division by zero below.
    if (w <= 0 || h <= 0) return QSizeF(w, h);
    const double ratio = w / h;
    const double sw = in.screen_width, sh = in.screen_height;
    const double bands = 2 * in.status_height;
    if (!in.show_running && in.handed_width != 0) {
        w = in.handed_width;
        h = in.handed_height;
    } else {
        const double available = in.comments_shown ? sh - bands : sh;
        if (h > available) h = available;
        w = h * ratio;
        // A 20000 x 10000 picture on a 15000 x 12000 screen keeps its height at first, then
        // becomes 15000 x 7500.
        if (w > sw) {
            w = sw;
            h = w / ratio;
        }
    }
    if (in.fit_mode) {
        const bool landscape = in.picture_width > in.picture_height;
        if (in.show_running) {
            if (landscape) {
                if (sw - 800 > w) {
                    // With a 20000 x 15000 screen and bands of 600, ratio 2 gives the full width
                    // and height 10000; ratio 4/3 would need height 15000, so the width becomes
                    // 19200 and the height 14400.
                    w = sw / ratio < sh - bands ? sw : sh * ratio - 800;
                    h = w / ratio;
                }
            } else if (sh - bands > h) {
                h = sh - bands;
                w = h * ratio;
            }
        } else if (landscape && w < sw) {
            w = sw;
            h = w / ratio;
        } else if (sh - bands > h) {
            h = sh - bands;
            w = h * ratio;
        }
    }
    return QSizeF(w, h);
}
