/*
 * Works out sizes, offsets and captions for the picture window from plain numbers, so it can be
 * called without a window. One function fits a newly loaded picture to the screen, another refits
 * window and picture after a resize, using the two crop frame functions for its offsets. The key
 * functions work in sequence: the time since the last key gives a step factor, which is then
 * turned into changes of picture position and window size for the caller to apply. Nothing is
 * stored here between calls; the caller keeps the last key time and the offset ratios.
 */
#include "pictures/framed_layout.h"

#include "platform/twips.h"

// Height is fitted first, then width, and each step derives the other side from ratio. With a
// 15360 x 11520 screen, a 120 x 405 frame and a 24000 x 12000 picture, the window height drops
// from 12405 to 11085 and its width becomes 21480. That is still too wide, so the width becomes
// 15360 and the height 8025.
Framed_load_fit Fit_framed_window(double picture_width, double picture_height, double ratio, const Framed_metrics& m,
                                  std::optional<double> main_window_height) {
    Framed_load_fit f;
    f.picture_width = picture_width;
    f.picture_height = picture_height;
    f.window_width = picture_width + m.nonclient_width;
    f.window_height = picture_height + m.nonclient_height;
    // Ratio is a divisor below, so without a usable one the natural size is returned unfitted.
    if (ratio <= 0) return f;
    if (m.screen_height - kTaskbar_band < f.window_height) {
        f.fitted = true;
        f.window_height = main_window_height ? *main_window_height : m.screen_height - kTaskbar_band - m.extra_height;
        f.picture_height = f.window_height - m.nonclient_height;
        f.picture_width = ratio * f.picture_height;
        f.window_width = f.picture_width + m.nonclient_width;
    }
    if (f.window_width > m.screen_width) {
        f.fitted = true;
        f.window_width = m.screen_width;
        f.picture_width = f.window_width - m.nonclient_width;
        f.picture_height = f.picture_width / ratio;
        f.window_height = f.picture_height + m.nonclient_height;
    }
    return f;
}

// When the frame adds 120 plus extra_width, this comes to 30 twips more than the client width: a
// window of 6120 with no extra gives 6030.
double Crop_frame_width(double window_width, const Framed_metrics& m) {
    return window_width - m.extra_width - 90;
}

double Crop_frame_height(double window_height, const Framed_metrics& m) {
    return window_height - m.extra_height - 375;
}

Framed_refit Refit_framed_window(const Framed_rect& window, const Framed_rect& current_picture, double picture_width,
                                 double picture_height, double ratio, bool fit_mode, double offset_ratio_x,
                                 double offset_ratio_y, const Framed_metrics& m) {
    Framed_refit r;
    r.window = window;
    r.picture = current_picture;
    r.offset_ratio_x = offset_ratio_x;
    r.offset_ratio_y = offset_ratio_y;
    // Without a usable ratio the window, picture and offsets go back exactly as they came.
    if (ratio <= 0) return r;
    Framed_rect& w = r.window;
    Framed_rect& p = r.picture;
    const double band = m.screen_height - kTaskbar_band;
    // The natural size serves just to choose the leading side: height for upright and square
    // pictures, width for the others.
    bool by_height = picture_width <= picture_height;
    if (!by_height) {
        if (w.width > m.screen_width) {
            w.left = 0;
            w.width = m.screen_width;
        }
        if (fit_mode && w.width < m.screen_width) {
            w.left = 0;
            w.width = m.screen_width;
        }
        p.width = w.width - m.nonclient_width;
        p.height = p.width / ratio;
        w.height = p.height + m.nonclient_height;
        if (band < w.height) {
            // Too tall for the screen: fitted by its height after all.
            w.height = band;
            w.top = 0;
            // Hands over to the height branch below, which recomputes the picture and the window
            // width from the reduced height.
            by_height = true;
        }
    }
    if (by_height) {
        if (band < w.height) {
            w.top = 0;
            w.height = band;
        }
        if (fit_mode && band > w.height) {
            w.top = 0;
            w.height = band;
        }
        // A window no taller than its own frame would give a zero or negative picture height, so
        // the earlier height is kept.
        if (w.height - m.nonclient_height > 0) p.height = w.height - m.nonclient_height;
        p.width = p.height * ratio;
        w.width = p.width + m.nonclient_width;
    }
    const double frame_w = Crop_frame_width(w.width, m), frame_h = Crop_frame_height(w.height, m);
    if (offset_ratio_x == 0) {
        p.left = 0;
        p.top = 0;
    } else {
        // Offsets are stored as shares of the crop frame, so they scale with the window: a ratio
        // of -0.1 in a frame 6030 wide puts the picture at -603.
        p.left = offset_ratio_x * frame_w;
        p.top = offset_ratio_y * frame_h;
    }
    // A zero frame side gives ratio 0 instead of a division by zero.
    r.offset_ratio_x = frame_w != 0 ? p.left / frame_w : 0;
    r.offset_ratio_y = frame_h != 0 ? p.top / frame_h : 0;
    return r;
}

// The casts cut off fractions, so a width of 799.9 pixels is shown as 799.
QString Framed_caption(const QString& file_name, double picture_width, double picture_height) {
    return file_name + " (" + QString::number(static_cast<qint64>(picture_width / kTwips_per_pixel)) + "x" +
           QString::number(static_cast<qint64>(picture_height / kTwips_per_pixel)) + ")";
}

QString Crop_offset_caption(const QString& file_name, double picture_left, double picture_top) {
    return file_name + " (" + QString::number(picture_left / kTwips_per_pixel, 'g', 15) + ", " +
           QString::number(picture_top / kTwips_per_pixel, 'g', 15) + ")";
}

// The time is stored whether or not the key counts as a repeat, so each key is measured against
// the one just before it. Keys at 1000, 1400 and 1900 ms give 1, 6 and 1, as a gap of exactly 500
// is no longer a repeat.
double Key_step_factor(std::optional<qint64>& last_key_ms, qint64 now_ms) {
    const bool repeating = last_key_ms && now_ms - *last_key_ms < 500;
    last_key_ms = now_ms;
    return repeating ? 6 : 1;
}

std::optional<Crop_key_effect> Crop_key(int key_code, bool shift, double step_factor) {
    Crop_key_effect e;
    if (shift) {
        // Resizing speeds up less than moving: a repeated key gives 45 twips here against 90
        // without shift.
        const double t = 15.0 * (step_factor == 6 ? 3 : 1);
        switch (key_code) {
            case 37:
                e.window_dw = -t;
                break;
            case 39:
                e.window_dw = t;
                break;
            case 38:
                e.window_dh = -t;
                break;
            case 40:
                e.window_dh = t;
                break;
            default:
                return std::nullopt;
        }
        return e;
    }
    const double s = 15.0 * step_factor;
    switch (key_code) {
        case 37:
            // Picture and window change by the same amount, so the cut moves at the left edge
            // while the same part of the picture stays at the right edge. The up and down keys do
            // likewise for top and bottom.
            e.picture_dx = e.window_dw = -s;
            e.beep_on_left = true;
            break;
        case 39:
            e.picture_dx = e.window_dw = s;
            e.beep_on_left = true;
            break;
        case 38:
            e.picture_dy = e.window_dh = -s;
            e.beep_on_top = true;
            break;
        case 40:
            e.picture_dy = e.window_dh = s;
            e.beep_on_top = true;
            break;
        case 109:
            e.picture_dx = e.picture_dy = -s;
            // The window changes by twice the picture's shift, which keeps the same point of the
            // picture in the middle: with s at 15 the window loses 30 and the picture moves by
            // -15.
            e.window_dw = e.window_dh = -2 * s;
            e.beep_on_left = e.beep_on_top = true;
            break;
        case 107:
            e.picture_dx = e.picture_dy = s;
            e.window_dw = e.window_dh = 2 * s;
            e.beep_on_left = e.beep_on_top = true;
            break;
        default:
            return std::nullopt;
    }
    return e;
}
