/*
 * Computes the pad's rectangles in twips purely from the sizes passed in, with no window touched
 * and no state kept. Pad_layout_of lays out the box first, because the buttons hang below its
 * bottom edge, and Pad_minimum_width solves the same button sum for the window's width.
 * Pad_opening_place settles height and width before top and left, since centring needs the final
 * size.
 */
#include "items/pad_layout.h"

#include <algorithm>

namespace {
constexpr double kGap = 120;
constexpr double kFar_away = 45000;

double Edge(double stored) {
    return stored >= kFar_away ? 0 : stored;
}
}  // namespace

Pad_layout Pad_layout_of(const Pad_layout_input& in, const QRectF& former_testo) {
    const double W = in.client_width + in.nonclient_width;
    const double H = in.client_height + in.nonclient_height;
    Pad_layout l;
    const double width = W - 350 - in.extra_width;
    // Buttons taller than designed take their extra height from the box.
    const double height = H - 1200 - in.extra_height - (in.button_height - 375);
    // Width and height fall back separately: a window too narrow but tall enough keeps the former
    // width and takes the new height, and t_testo is then set all the same.
    QRectF testo(100, 180, width > 0 ? width : former_testo.width(), height > 0 ? height : former_testo.height());
    if (width > 0 || height > 0) l.t_testo = testo;
    l.testo_bottom = testo.bottom();
    // With W = 7800 this gives (7800 - 200 - 720) / 5 = 1376 for each button; the floor of 0 keeps
    // a very narrow window from producing negative widths.
    const double button_width = std::max(0.0, (W - 200 - 6 * kGap) / kPad_buttons);
    double x = 150;
    for (QRectF& b : l.buttons) {
        b = QRectF(x, l.testo_bottom + 150, button_width, in.button_height);
        x = b.right() + kGap;
    }
    l.pic_adjust =
        QRectF(W - in.pic_adjust.width() - in.nonclient_width, H - in.pic_adjust.height() - in.nonclient_height,
               in.pic_adjust.width(), in.pic_adjust.height());
    return l;
}

double Pad_minimum_width(double button_width) {
    return 200 + 6 * kGap + kPad_buttons * button_width;
}

QRectF Pad_opening_place(const Stored_place& stored, double main_width, double main_height) {
    const double usable_height = main_height - 500;
    const double height = stored.height && *stored.height <= usable_height ? *stored.height : usable_height;
    const double width = stored.width && *stored.width <= main_width ? *stored.width : main_width;
    // For a main height of 8000 the usable height is 7500, so a stored height of 6000 without a
    // stored top opens at 750.
    const double top = stored.top ? Edge(*stored.top) : (usable_height - height) / 2;
    const double left = stored.left ? Edge(*stored.left) : (main_width - width) / 2;
    return {left, top, width, height};
}
