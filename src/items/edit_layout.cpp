#include "items/edit_layout.h"

#include <algorithm>
#include <cmath>

#include "platform/twips.h"
#include "shell/preferences.h"

namespace {
// The gap between the buttons: 250 cut to whole pixels.
constexpr double kGap = 240;
constexpr double kFirst_button_left = kGap - 60;
constexpr double kFar_away = 45000;
constexpr double kScreen_height_margin = 500;
constexpr double kNote_size = 3000;
constexpr double kNote_right_gap = 120;
// The least room kept below the content box of a note, and the least height of the box.
constexpr double kNote_bottom_margin = 15;
constexpr double kLeast_box_height = 150;

double Edge(double stored) {
    return stored >= kFar_away ? 0 : stored;
}
}  // namespace

Edit_layout Edit_layout_of(const Edit_layout_input& in) {
    const Edit_control_needs& n = in.needs;
    // The formulas measure the whole window, frame included.
    const double W = in.client_width + in.nonclient_width;
    const double H = in.client_height + in.nonclient_height;
    Edit_layout l;
    l.lab_do = QRectF(60, 30, n.lab_do.width(), n.lab_do.height());
    l.lab_save = QRectF(l.lab_do.right() + 90, l.lab_do.top(), n.lab_save.width(), n.lab_save.height());

    const double left = in.sticky ? 60 : 100;
    // Never wider than the inside: a thick frame must not push the boxes' right edges out of sight.
    const double width = std::max(0.0, std::min(W - (in.sticky ? 260 : 350), in.client_width - left - 15));
    const double title_top = in.sticky ? l.lab_do.bottom() + 30 : 150;
    l.t_title = QRectF(left, title_top, width, n.title_height);
    const double testo_top = l.t_title.bottom() + 30;
    double testo_height = 0;
    if (in.sticky) {
        testo_height = H - in.extra_height - n.title_height - 750;
        // A caption label taller than designed takes its room from the box, not from below the window's edge.
        testo_height = std::min(testo_height, in.client_height - kNote_bottom_margin - testo_top);
    } else {
        // Buttons taller than designed take their extra height from the box too.
        testo_height = H - in.extra_height - n.title_height - 1230 - (n.button_height - 375);
    }
    l.t_testo = QRectF(left, testo_top, width, std::max(kLeast_box_height, testo_height));

    const double button_width = std::max(0.0, std::floor((W - in.extra_width - 6 * kGap) / kEdit_buttons));
    double x = kFirst_button_left;
    for (QRectF& b : l.buttons) {
        b = QRectF(x, l.t_testo.bottom() + 150, button_width, n.button_height);
        x = b.right() + kGap;
    }
    l.pic_adjust = QRectF(
        in.sticky ? W - n.pic_adjust.width() - 120 - in.extra_width : W - n.pic_adjust.width() - in.nonclient_width,
        in.sticky ? H - n.pic_adjust.height() - 380 : H - n.pic_adjust.height() - in.nonclient_height,
        n.pic_adjust.width(), n.pic_adjust.height());
    return l;
}

QSizeF Edit_minimum_size(bool sticky, const Edit_control_needs& needs, double extra_width) {
    if (sticky) return {2000, 1500};
    return {std::max(6000.0, extra_width + 6 * kGap + kEdit_buttons * needs.button_width), 3000};
}

QRectF Edit_opening_place(bool sticky, const Stored_place& stored, double screen_width, double screen_height,
                          double main_width) {
    const double usable_height = screen_height - kScreen_height_margin;
    const double height =
        stored.height ? std::min(*stored.height, usable_height) : (sticky ? kNote_size : usable_height);
    const double width = stored.width ? std::min(*stored.width, screen_width) : (sticky ? kNote_size : screen_width);
    const double top = stored.top ? Edge(*stored.top) : (usable_height - height) / 2;
    double left = 0;
    if (stored.left) {
        left = Edge(*stored.left);
    } else if (sticky) {
        left = main_width - width - kNote_right_gap;
    } else {
        left = (screen_width - width) / 2;
    }
    return {left, top, width, height};
}

Stored_place Read_stored_place(const std::function<QString(const char* name)>& text_of) {
    const auto value = [&text_of](const char* name) -> std::optional<double> {
        const QString v = text_of(name);
        if (v.isEmpty()) return std::nullopt;
        return Lenient_number(v);
    };
    return {value("top"), value("left"), value("width"), value("height")};
}

QRect Twips_rect_to_px(const QRectF& twips) {
    return QRect(Twips_to_px(twips.left()), Twips_to_px(twips.top()), Twips_to_px(twips.width()),
                 Twips_to_px(twips.height()));
}
