#pragma once

#include <QRectF>
#include <QSizeF>
#include <functional>

// The borderless picture window's sizing and drifting as plain arithmetic, in twips.

// "+": one twentieth larger; an edge that would pass the screen (less the task-bar band in height) snaps to it.
QRectF Borderless_enlarge(const QRectF& window, double screen_width, double screen_height);
// "-": the picture's size less one twentieth.
QRectF Borderless_shrink(const QRectF& window, QSizeF picture);
// "*": the whole screen above the task-bar band.
QRectF Borderless_fill(double screen_width, double screen_height);
// The fit after a resize: the largest size of the picture's proportions within the window; the window takes it.
QSizeF Borderless_fit(QSizeF window, double natural_width, double natural_height, double ratio);

// The drift shared by all borderless windows: they change direction together.
struct Motion_state {
    int horizontal = 0;            // 3 left, 4 right; 0 not set yet
    int vertical = 0;              // 1 up, 2 down
    double vertical_change_s = 0;  // when each direction changes next, on the monotonic clock in seconds
    double horizontal_change_s = 0;
};
constexpr double kMotion_step = 15;

struct Motion_step {
    double left = 0, top = 0;
    bool to_front = false;      // the vertical direction changed: the window comes to the front
    bool above_others = false;  // the horizontal direction changed: raised without taking the focus
};
// One tick: a step of 15 twips along one axis picked at random, directions flipping every 1 to 10 seconds, and a
// bounce off the screen's edges. random gives numbers from 0 up to but excluding 1; now_s is monotonic.
Motion_step Motion_tick(Motion_state& state, double now_s, const std::function<double()>& random, const QRectF& window,
                        double screen_width, double screen_height);
