/*
 * Computes where the controls of the calendar window go and how big the window must be, from
 * nothing but the input it is given. Layout_pass lays out the window once from top to bottom, and
 * later steps read rectangles that earlier ones stored in the map, so their order matters.
 * Calendar_layout runs it three times: to learn the width the controls need, then the height at
 * that width, then with the caller's size and those minimums. Rectangles are relative to their
 * frame, so a frame's height follows from what stands lowest inside it.
 */
#include "calendar/calendar_layout.h"

#include <algorithm>
#include <cmath>

namespace {

// Design sizes the layout rules leave open.
constexpr double kLabel_height = 240;
constexpr double kBox_height = 315;
constexpr double kPicker_height = 315;
constexpr double kLook_width = 255;
constexpr double kMonth_width = 3330;
constexpr double kDay_cell_height = 240;
constexpr double kHisto_height = 480;  // day cells and count labels
constexpr double kLab_title_left = 60;
constexpr double kLab_title_width = 360;
constexpr double kTitle_left = 420;
constexpr double kTitle_top = 90;
constexpr double kLab_content_width = 485;
constexpr double kButton_height = 330;

// Rounds down to a multiple of 15: 208 becomes 195 and 240 stays 240.
double P15(double x) {
    return std::floor(x / 15) * 15;
}

double Right(const QRectF& r) {
    return r.x() + r.width();
}
double Bottom(const QRectF& r) {
    return r.y() + r.height();
}

}  // namespace

// Looks the name up without adding it. The spelling must match exactly, and an unknown name gives
// a null rectangle rather than an error.
QRectF Calendar_geometry::at(const QString& name) const {
    const auto it = rects.find(name);
    return it == rects.end() ? QRectF() : it->second;
}

double Calendar_min_height(int screen_class) {
    return screen_class == 1 ? 5650 : screen_class == 2 ? 7295 : 8655;
}

double Calendar_min_width(int screen_class) {
    return screen_class == 1 ? 9335 : 10735;
}

double Calendar_list_base_height(int screen_class) {
    return screen_class == 1 ? 700 : screen_class == 2 ? 1250 : 1900;
}

double Calendar_month_height(int screen_class) {
    // Class 1 ends at 3245 + label + month view; classes 2 and 3 keep their height when
    // 2905 + base list height + L + month view + strip equals the minimum height.
    if (screen_class == 1) return 5650 - 3245 - kLabel_height;
    // The same L that Layout_pass adds for the stacked date pickers; if the two differ, the
    // heights no longer add up to the class minimum.
    const double L = screen_class == 2 ? 550 : 1190;
    // Class 2 gives 7295 - 2905 - 1250 - 550 - 480 = 2110, class 3 gives 8655 - 2905 - 1900 - 1190
    // - 480 = 2180. The 2905 is the sum of the fixed distances in Layout_pass, so a change to one
    // of those there has to be made here too.
    return Calendar_min_height(screen_class) - 2905 - Calendar_list_base_height(screen_class) - L - kHisto_height;
}

QString Day_cell_name(int i) {
    return "Lab_day" + QString::number(i);
}

QString Histo_cell_name(int i) {
    return "Lab_histo" + QString::number(i);
}

// fra_histo is a frame but lies inside fra_calendar, so it is not among the window's own frames. A
// name that matches nothing is taken for a control of the edit panel.
QString Calendar_frame_of(const QString& c) {
    static const QSet<QString> top = {"Lab_exp", "Lab_today", "list_expired", "list_today"};
    static const QSet<QString> middle = {"monthview", "List_calendar", "fra_histo"};
    static const QSet<QString> frames = {"fra_exp_and_today", "fra_calendar", "fra_edit"};
    if (frames.contains(c)) return QString();
    if (top.contains(c)) return "fra_exp_and_today";
    if (middle.contains(c)) return "fra_calendar";
    // The prefix test ignores case because the strip mixes Lab_day_expired with lab_day_more.
    // lab_date_exp does not match, as it differs from Lab_day in the last letter.
    if (c.startsWith("Lab_day", Qt::CaseInsensitive) || c.startsWith("Lab_histo", Qt::CaseInsensitive))
        return "fra_histo";
    return "fra_edit";
}

namespace {

// Least widths that keep the day list, the title and the content box usable and the buttons apart.
constexpr double kMin_list_width = 2000;
constexpr double kMin_content_width = 1200;
constexpr double kMin_button_gap = 30;

double Ceil15(double x) {
    return std::ceil(x / 15) * 15;
}

// One layout with the given minimum size; needed_width tells what width the controls need.
Calendar_geometry Layout_pass(const Calendar_layout_input& in, int cls, double min_w, double min_h,
                              double& needed_width) {
    Calendar_geometry g;
    auto& r = g.rects;
    const Calendar_control_needs& need = in.needs;
    const double label_h = std::max(kLabel_height, need.label_height);
    const double box_h = std::max(kBox_height, need.box_height);
    const double picker_h = std::max(kPicker_height, need.box_height);
    const double day_h = kDay_cell_height;
    const double histo_h = kHisto_height;

    // 1. Window size.
    double W = in.width, H = in.height;
    // Class 1 has a fixed size, so the caller's width and height are ignored; the other classes
    // only have theirs raised to the minimum.
    if (cls == 1) {
        H = min_h;
        W = min_w;
    }
    if (H < min_h) H = min_h;
    if (W < min_w) W = min_w;
    // The 235 is the 75 to the left of each frame plus the 160 that step 13 adds on the right, so
    // without extras the final width comes back to W.
    const double FW = W - 235;
    g.frame_width = FW;

    // 2. Mark and category fields.
    if (!in.mark_cat_shown) {
        for (const char* n : {"lab_mark", "lab_mark_filter", "t_mark", "t_mark_filter", "look_mark", "look_mark_filter",
                              "lab_cat", "lab_cat_filter", "t_cat", "t_cat_filter", "look_cat", "look_cat_filter"})
            g.hidden.insert(n);
    }

    // 3, 4. Top frame with the due and today lists.
    const double base = Calendar_list_base_height(cls);
    const double list_top = 30 + label_h + 30;
    const double exp_width = (FW - 30) / 2 - 660;
    // The lists take up all the height beyond the minimum: in class 2 with a minimum of 7295, a
    // window 8000 high gives lists of 1250 + 705 = 1955. H is at least min_h here, so they do not
    // fall below the base height.
    const double list_height = base + (H - min_h);
    r["list_expired"] = QRectF(90, list_top, exp_width, list_height);
    const double today_width = FW - exp_width - 350;
    r["list_today"] = QRectF(90 + exp_width + 90, list_top, today_width, list_height);
    r["Lab_exp"] = QRectF(90, 30, exp_width, label_h);
    r["Lab_today"] = QRectF(r["list_today"].x(), 30, today_width, label_h);
    r["fra_exp_and_today"] = QRectF(75, 90, FW, Bottom(r["list_expired"]) + 60);

    // 5. Middle frame.
    const double month_h = std::max(Calendar_month_height(cls), need.month_height);
    const double month_w = std::max(kMonth_width, need.month_width);
    r["monthview"] = QRectF(60, 60, month_w, month_h);
    const QRectF month = r["monthview"];
    // The width waits for step 7, when the strip's right end is known.
    r["fra_histo"] = QRectF(60, Bottom(month) + 60, 0, histo_h);

    // 6. Day strip.
    const double W0 = cls == 1 ? P15(W * 208 / 9335) : P15(W * 240 / 10735);
    g.cell_width = W0;
    r["Lab_day_expired"] = QRectF(-30, 0, 1.5 * W0, day_h);
    r["Lab_histo_expired"] = QRectF(-30, day_h, 1.5 * W0, histo_h - day_h);
    const double after_expired = Right(r["Lab_day_expired"]);
    for (int i = 1; i <= kStrip_days; ++i) {
        // Rounding the left edge matters when one and a half cells is not a multiple of 15: with
        // cells of 195 the expired label ends at 262.5 and day 1 starts at 255.
        const double left = P15(after_expired + (i - 1) * W0);
        r[Day_cell_name(i)] = QRectF(left, 0, P15(W0), day_h);
        r[Histo_cell_name(i)] = QRectF(left, day_h, P15(W0), histo_h - day_h);
    }
    const double more_left = Right(r[Day_cell_name(kStrip_days)]);
    r["lab_day_more"] = QRectF(more_left, 0, 1.5 * W0, day_h);
    r["lab_histo_more"] = QRectF(more_left, day_h, 1.5 * W0, histo_h - day_h);

    // 7. Day list and strip width.
    r["List_calendar"] = QRectF(Right(month) + 60, month.y() + 30, FW - month_w - 290, month_h - 30);
    r["fra_histo"].setWidth(Right(r["lab_histo_more"]));

    // 8. Height of the middle frame.
    const double cal_top = Bottom(r["fra_exp_and_today"]) + 90;
    double cal_height;
    if (cls == 1) {
        cal_height = r["fra_histo"].y();
        g.hidden.insert("fra_histo");
    } else {
        cal_height = Bottom(r["fra_histo"]) + 120;
    }
    r["fra_calendar"] = QRectF(75, cal_top, FW, cal_height);
    const double edit_top = Bottom(r["fra_calendar"]) + 90;

    // 9. Edit panel: title and date pickers.
    double L = 0, button_width = 1200;
    const double pw = in.picker_width;
    const double title_label_w = std::max(kLab_title_width, need.title_label_width);
    double title_width = FW - title_label_w - 240;
    r["lab_title"] = QRectF(kLab_title_left, kTitle_top + 30, title_label_w, label_h);
    // Where the reminder picker ends at design sizes (1105 in class 1, 1580 in class 2); step 11
    // takes the excess over it as growth.
    double dates_bottom_design = 0;
    if (cls == 1) {
        button_width = 1080;
        title_width = 8650 - (title_label_w - kLab_title_width);
        const double dates_top = std::max(550.0, kTitle_top + box_h + 65);
        r["lab_date_exp"] = QRectF(90, dates_top, pw, label_h);
        r["t_date_exp"] = QRectF(90, dates_top + label_h, pw, picker_h);
        const double rem_left = 90 + pw + 200;
        r["t_date_rem"] = QRectF(rem_left, dates_top + label_h, pw, picker_h);
        r["lab_date_rem"] = QRectF(rem_left, dates_top, pw, label_h);
        dates_bottom_design = 550 + kLabel_height + kPicker_height;
    } else {
        L = cls == 2 ? 550 : 1190;
        // Below the title box however tall it is.
        r["lab_date_exp"] = QRectF(90, std::max(L - 80, kTitle_top + box_h + 65), pw, label_h);
        r["t_date_exp"] = QRectF(90, Bottom(r["lab_date_exp"]), pw, picker_h);
        r["lab_date_rem"] = QRectF(90, Bottom(r["t_date_exp"]), pw, label_h);
        r["t_date_rem"] = QRectF(90, Bottom(r["lab_date_rem"]), pw, picker_h);
        dates_bottom_design = L - 80 + 2 * (kLabel_height + kPicker_height);
    }
    g.extra_edit_height = L;
    button_width = std::max(button_width, need.button_width);
    const double title_left = kLab_title_left + title_label_w;
    r["t_item_title"] = QRectF(title_left, kTitle_top, title_width, box_h);

    // 10. Mark and category on the expiry row, their filters on the reminder row.
    const QRectF de = r["t_date_exp"], dr = r["t_date_rem"], le = r["lab_date_exp"], lr = r["lab_date_rem"];
    const double mark_left = Right(de) + 90;
    const double mark_label_w = std::max(500.0, need.mark_label_width);
    const double cat_label_w = std::max(1400.0, need.cat_label_width);
    const double mark_box_w = std::max(500.0, need.mark_box_width);
    r["lab_mark"] = QRectF(mark_left, le.y(), mark_label_w, label_h);
    r["t_mark"] = QRectF(mark_left, de.y(), mark_box_w, de.height());
    r["look_mark"] = QRectF(mark_left + mark_box_w, de.y() + 30, kLook_width, de.height() - 15);
    // Starts 90 past the wider of the mark label and the mark box with look_mark, so a long
    // caption does not run into the category.
    const double cat_left = std::max(Right(r["look_mark"]), mark_left + mark_label_w) + 90;
    r["lab_cat"] = QRectF(cat_left, le.y(), cat_label_w, label_h);
    r["t_cat"] = QRectF(cat_left, de.y(), 1400, de.height());
    r["look_cat"] = QRectF(cat_left + 1400, de.y() + 30, kLook_width, de.height() - 15);
    r["lab_mark_filter"] = QRectF(mark_left, lr.y(), mark_label_w, label_h);
    r["t_mark_filter"] = QRectF(mark_left, dr.y(), mark_box_w, dr.height());
    r["look_mark_filter"] = QRectF(mark_left + mark_box_w, dr.y() + 30, kLook_width, dr.height() - 15);
    r["lab_cat_filter"] = QRectF(cat_left, lr.y(), cat_label_w, label_h);
    r["t_cat_filter"] = QRectF(cat_left, dr.y(), 1400, dr.height());
    r["look_cat_filter"] = QRectF(cat_left + 1400, dr.y() + 30, kLook_width, dr.height() - 15);

    // 11. Content box; taller fields push the buttons and the panel's bottom down by what they add.
    const double grow = std::max(0.0, Bottom(dr) - dates_bottom_design);
    const double buttons_top = L + 1200 + grow;
    const double button_h = std::max(kButton_height, need.button_height);
    const double cat_right = std::max(Right(r["look_cat"]), cat_left + cat_label_w);
    // The 500 is the design label width of 485 plus the gap of 15, so with that label the content
    // box starts exactly at the category's right edge, or at the reminder picker's when mark and
    // category are hidden.
    const double content_label_left = (in.mark_cat_shown ? cat_right : Right(dr)) - 500;
    const double content_label_w = std::max(kLab_content_width, need.content_label_width);
    const double content_label_top = std::max(450.0, kTitle_top + box_h + 45);
    r["lab_content"] = QRectF(content_label_left, content_label_top, content_label_w, label_h);
    const double content_left = content_label_left + content_label_w + 15;
    const double content_top = content_label_top + 50;
    r["t_item_content"] = QRectF(content_left, content_top, FW - content_left - 150, buttons_top - 85 - content_top);
    r["fra_edit"] = QRectF(75, edit_top, FW, buttons_top + button_h + 75);

    // 12. Buttons.
    const double gap = std::nearbyint((FW - 8 * button_width) / 9);
    double left = gap - 30;
    for (const char* b : {"b_add", "b_edit", "b_save", "b_delete", "b_done", "b_zoom", "b_find", "b_cancel"}) {
        r[b] = QRectF(left, buttons_top, button_width, button_h);
        left += button_width + gap;
    }

    // 13. The window fits its content.
    g.height = Bottom(r["fra_edit"]) + 430 + in.extra_height;
    g.width = Right(r["fra_edit"]) + 160 + in.extra_width;

    // The width the controls need: buttons apart, the day list, title and content box of a usable width. The
    // strip's cells keep their share of the width; their text is fitted to them.
    needed_width =
        std::max({8 * button_width + 9 * kMin_button_gap + 235, content_left + kMin_content_width + 150 + 235,
                  month_w + 290 + kMin_list_width + 235, title_left + kMin_content_width + 180 + 235});
    // None of these terms depends on W, so one pass at any width finds the need. Rounding up keeps
    // the result from falling below it.
    needed_width = Ceil15(needed_width);
    return g;
}

}  // namespace

Calendar_geometry Calendar_layout(const Calendar_layout_input& in) {
    const int cls = in.screen_class < 1 ? 1 : in.screen_class > 3 ? 3 : in.screen_class;
    double min_w = Calendar_min_width(cls), min_h = Calendar_min_height(cls);
    // Laid out at its minimum size without border extras, the window shows what the controls need.
    Calendar_layout_input probe = in;
    probe.width = min_w;
    probe.height = min_h;
    probe.extra_width = probe.extra_height = 0;
    double needed_w = 0;
    // This pass is run only for needed_w. The next one, at the widened minimum, is run for its
    // height, which counts any growth of labels, boxes, month view and buttons.
    Layout_pass(probe, cls, min_w, min_h, needed_w);
    min_w = std::max(min_w, needed_w);
    probe.width = min_w;
    const Calendar_geometry at_min = Layout_pass(probe, cls, min_w, min_h, needed_w);
    min_h = std::max(min_h, at_min.height);
    Calendar_geometry g = Layout_pass(in, cls, min_w, min_h, needed_w);
    g.min_width = min_w;
    g.min_height = min_h;
    return g;
}
