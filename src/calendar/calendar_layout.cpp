#include "calendar/calendar_layout.h"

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
    const double L = screen_class == 2 ? 550 : 1190;
    return Calendar_min_height(screen_class) - 2905 - Calendar_list_base_height(screen_class) - L - kHisto_height;
}

QString Day_cell_name(int i) {
    return "Lab_day" + QString::number(i);
}

QString Histo_cell_name(int i) {
    return "Lab_histo" + QString::number(i);
}

QString Calendar_frame_of(const QString& c) {
    static const QSet<QString> top = {"Lab_exp", "Lab_today", "list_expired", "list_today"};
    static const QSet<QString> middle = {"monthview", "List_calendar", "fra_histo"};
    static const QSet<QString> frames = {"fra_exp_and_today", "fra_calendar", "fra_edit"};
    if (frames.contains(c)) return QString();
    if (top.contains(c)) return "fra_exp_and_today";
    if (middle.contains(c)) return "fra_calendar";
    if (c.startsWith("Lab_day", Qt::CaseInsensitive) || c.startsWith("Lab_histo", Qt::CaseInsensitive))
        return "fra_histo";
    return "fra_edit";
}

Calendar_geometry Calendar_layout(const Calendar_layout_input& in) {
    Calendar_geometry g;
    auto& r = g.rects;
    const int cls = in.screen_class < 1 ? 1 : in.screen_class > 3 ? 3 : in.screen_class;

    // 1. Window size.
    double W = in.width, H = in.height;
    if (cls == 1) {
        H = 5650;
        W = 9335;
    }
    const double min_h = Calendar_min_height(cls), min_w = Calendar_min_width(cls);
    if (H < min_h) H = min_h;
    if (W < min_w) W = min_w;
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
    r["Lab_exp"] = QRectF(90, 30, 0, kLabel_height);
    const double list_top = 30 + kLabel_height + 30;
    const double exp_width = (FW - 30) / 2 - 660;
    const double list_height = base + (H - min_h);
    r["list_expired"] = QRectF(90, list_top, exp_width, list_height);
    const double today_width = FW - exp_width - 350;
    r["list_today"] = QRectF(90 + exp_width + 90, list_top, today_width, list_height);
    r["Lab_exp"] = QRectF(90, 30, exp_width, kLabel_height);
    r["Lab_today"] = QRectF(r["list_today"].x(), 30, today_width, kLabel_height);
    r["fra_exp_and_today"] = QRectF(75, 90, FW, Bottom(r["list_expired"]) + 60);

    // 5. Middle frame.
    const double month_h = Calendar_month_height(cls);
    r["monthview"] = QRectF(60, 60, kMonth_width, month_h);
    const QRectF month = r["monthview"];
    r["fra_histo"] = QRectF(60, Bottom(month) + 60, 0, kHisto_height);

    // 6. Day strip.
    const double W0 = cls == 1 ? P15(W * 208 / 9335) : P15(W * 240 / 10735);
    g.cell_width = W0;
    r["Lab_day_expired"] = QRectF(-30, 0, 1.5 * W0, kDay_cell_height);
    r["Lab_histo_expired"] = QRectF(-30, kDay_cell_height, 1.5 * W0, kHisto_height - kDay_cell_height);
    const double after_expired = Right(r["Lab_day_expired"]);
    for (int i = 1; i <= kStrip_days; ++i) {
        const double left = P15(after_expired + (i - 1) * W0);
        r[Day_cell_name(i)] = QRectF(left, 0, P15(W0), kDay_cell_height);
        r[Histo_cell_name(i)] = QRectF(left, kDay_cell_height, P15(W0), kHisto_height - kDay_cell_height);
    }
    const double more_left = Right(r[Day_cell_name(kStrip_days)]);
    r["lab_day_more"] = QRectF(more_left, 0, 1.5 * W0, kDay_cell_height);
    r["lab_histo_more"] = QRectF(more_left, kDay_cell_height, 1.5 * W0, kHisto_height - kDay_cell_height);

    // 7. Day list and strip width.
    r["List_calendar"] = QRectF(Right(month) + 60, month.y() + 30, FW - kMonth_width - 290, month_h - 30);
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
    double title_width = FW - kLab_title_width - 240;
    r["lab_title"] = QRectF(kLab_title_left, kTitle_top + 30, kLab_title_width, kLabel_height);
    if (cls == 1) {
        button_width = 1080;
        title_width = 8650;
        r["lab_date_exp"] = QRectF(90, 550, pw, kLabel_height);
        r["t_date_exp"] = QRectF(90, 550 + kLabel_height, pw, kPicker_height);
        const double rem_left = 90 + pw + 200;
        r["t_date_rem"] = QRectF(rem_left, 550 + kLabel_height, pw, kPicker_height);
        r["lab_date_rem"] = QRectF(rem_left, 550, pw, kLabel_height);
    } else {
        L = cls == 2 ? 550 : 1190;
        r["lab_date_exp"] = QRectF(90, L - 80, pw, kLabel_height);
        r["t_date_exp"] = QRectF(90, Bottom(r["lab_date_exp"]), pw, kPicker_height);
        r["lab_date_rem"] = QRectF(90, Bottom(r["t_date_exp"]), pw, kLabel_height);
        r["t_date_rem"] = QRectF(90, Bottom(r["lab_date_rem"]), pw, kPicker_height);
    }
    g.extra_edit_height = L;
    r["t_item_title"] = QRectF(kTitle_left, kTitle_top, title_width, kBox_height);

    // 10. Mark and category on the expiry row, their filters on the reminder row.
    const QRectF de = r["t_date_exp"], dr = r["t_date_rem"], le = r["lab_date_exp"], lr = r["lab_date_rem"];
    const double mark_left = Right(de) + 90;
    r["lab_mark"] = QRectF(mark_left, le.y(), 500, kLabel_height);
    r["t_mark"] = QRectF(mark_left, de.y(), 500, de.height());
    r["look_mark"] = QRectF(mark_left + 500, de.y() + 30, kLook_width, de.height() - 15);
    const double cat_left = Right(r["look_mark"]) + 90;
    r["lab_cat"] = QRectF(cat_left, le.y(), 1400, kLabel_height);
    r["t_cat"] = QRectF(cat_left, de.y(), 1400, de.height());
    r["look_cat"] = QRectF(cat_left + 1400, de.y() + 30, kLook_width, de.height() - 15);
    r["lab_mark_filter"] = QRectF(mark_left, lr.y(), 500, kLabel_height);
    r["t_mark_filter"] = QRectF(mark_left, dr.y(), 500, dr.height());
    r["look_mark_filter"] = QRectF(mark_left + 500, dr.y() + 30, kLook_width, dr.height() - 15);
    r["lab_cat_filter"] = QRectF(cat_left, lr.y(), 1400, kLabel_height);
    r["t_cat_filter"] = QRectF(cat_left, dr.y(), 1400, dr.height());
    r["look_cat_filter"] = QRectF(cat_left + 1400, dr.y() + 30, kLook_width, dr.height() - 15);

    // 11. Content box.
    const double content_label_left = (in.mark_cat_shown ? Right(r["look_cat"]) : Right(dr)) - 500;
    r["lab_content"] = QRectF(content_label_left, 450, kLab_content_width, kLabel_height);
    const double content_left = content_label_left + kLab_content_width + 15;
    r["t_item_content"] = QRectF(content_left, 500, FW - content_left - 150, L + 615);
    r["fra_edit"] = QRectF(75, edit_top, FW, L + 1605);

    // 12. Buttons.
    const double gap = std::nearbyint((FW - 8 * button_width) / 9);
    double left = gap - 30;
    for (const char* b : {"b_add", "b_edit", "b_save", "b_delete", "b_done", "b_zoom", "b_find", "b_cancel"}) {
        r[b] = QRectF(left, L + 1200, button_width, kButton_height);
        left += button_width + gap;
    }

    // 13. The window fits its content.
    g.height = Bottom(r["fra_edit"]) + 430 + in.extra_height;
    g.width = Right(r["fra_edit"]) + 160 + in.extra_width;
    return g;
}
