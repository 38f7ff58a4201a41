/*
 * Works out the size, place and drift of a borderless picture window as plain numbers, without
 * touching a window. The sizing functions turn one rectangle or size into another. Motion_tick
 * also updates the Motion_state passed in, so that directions and their next change times carry
 * over from tick to tick.
 */
#include "pictures/borderless_layout.h"

#include "pictures/framed_layout.h"

QRectF Borderless_enlarge(const QRectF& window, double screen_width, double screen_height) {
    QRectF r = window;
    const double w = window.width(), h = window.height();
    // Snapping also moves the window to the edge: 1000 wide on a screen of 1040 would grow to
    // 1050, so it gets left 0 and width 1040; on a screen of 1100 it grows to 1050 and keeps its
    // left.
    if (w + w / 20 > screen_width) {
        r.moveLeft(0);
        r.setWidth(screen_width);
    } else {
        r.setWidth(w + w / 20);
    }
    if (h + h / 20 > screen_height - kTaskbar_band) {
        r.moveTop(0);
        r.setHeight(screen_height - kTaskbar_band);
    } else {
        r.setHeight(h + h / 20);
    }
    return r;
}

QRectF Borderless_shrink(const QRectF& window, QSizeF picture) {
    return {window.left(), window.top(), picture.width() - picture.width() / 20,
            picture.height() - picture.height() / 20};
}

QRectF Borderless_fill(double screen_width, double screen_height) {
    return {0, 0, screen_width, screen_height - kTaskbar_band};
}

QSizeF Borderless_fit(QSizeF window, double natural_width, double natural_height, double ratio) {
    if (ratio <= 0) return window;
    // The ratio is width over height: a landscape picture of ratio 2 in a 400 x 400 window gets
    // height min(200, 400), so 400 x 200.
    if (natural_width > natural_height) {
        const double height = std::min(window.width() / ratio, window.height());
        return {height * ratio, height};
    }
    const double width = std::min(window.height() * ratio, window.width());
    return {width, width / ratio};
}

Motion_step Motion_tick(Motion_state& state, double now_s, const std::function<double()>& random, const QRectF& window,
                        double screen_width, double screen_height) {
    Motion_step step;
    // k runs from 1 to 4, since random stays below 1: 1 and 2 move vertically, 3 and 4
    // horizontally.
    const int k = 1 + static_cast<int>(4 * random());
    if (state.horizontal == 0) state.horizontal = 3;
    if (state.vertical == 0) state.vertical = 1;
    if (now_s > state.vertical_change_s) {
        state.vertical_change_s = now_s + 1 + static_cast<int>(10 * random());
        state.vertical = state.vertical == 1 ? 2 : 1;
        step.to_front = true;
    }
    if (now_s > state.horizontal_change_s) {
        state.horizontal_change_s = now_s + 1 + static_cast<int>(10 * random());
        state.horizontal = state.horizontal == 3 ? 4 : 3;
        step.above_others = true;
    }
    double x = window.left(), y = window.top();
    if (k <= 2) {
        y += state.vertical == 1 ? -kMotion_step : kMotion_step;
    } else {
        x += state.horizontal == 3 ? -kMotion_step : kMotion_step;
    }
    // The step out is taken back and the direction turned: left 10 moving left gives -5, then 10
    // again, heading right.
    if (x < 0) {
        state.horizontal = 4;
        x += kMotion_step;
    } else if (x + window.width() > screen_width) {
        state.horizontal = 3;
        x -= kMotion_step;
    } else if (y < 0) {
        state.vertical = 2;
        y += kMotion_step;
    } else if (y + window.height() > screen_height) {
        state.vertical = 1;
        y -= kMotion_step;
    }
    step.left = x;
    step.top = y;
    return step;
}
