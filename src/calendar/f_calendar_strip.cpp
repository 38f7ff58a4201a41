#include <QCalendarWidget>
#include <QFontMetrics>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>

#include "calendar/f_calendar.h"
#include "calendar/month_days.h"
#include "core/common.h"
#include "core/database.h"
#include "core/long_work.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"

namespace {

const QColor kToday_colour(192, 255, 192);
const QColor kWeekend_colour(224, 224, 224);
const QColor kOther_day_colour(192, 255, 255);
// How often a count that waits for long work looks whether it is over.
constexpr int kStrip_retry_ms = 100;
constexpr qsizetype kMost_strip_fits = 1024;

void Set_back(QLabel* label, const QColor& c) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, c);
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

QDate Day_of(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QDate();
    const QDateTime d = v.toDateTime();
    return d.isValid() ? d.date() : QDate();
}

}  // namespace

void f_calendar::Fit_strip_text(QLabel* label) const {
    const double base = fra_histo->font().pointSizeF();
    if (base <= 0) return;
    QFont f = label->font();  // keeps the bold and italic of the selected day
    f.setPointSizeF(base);
    const int frame = 2 * label->frameWidth();
    const int room_w = label->width() - frame, room_h = label->height() - frame;
    const QString text = label->text();
    // The largest size, in half points down from the base, that fits; none below the first at or under
    // kMin_strip_points.
    // Each size tried loads a font of its own: the search starts a step above the size in proportion to the room
    // (a text's extent grows with its size) and climbs back while the size above fits too.
    const auto fitted_size = [&] {
        const auto fits = [&](const QFont& font) {
            const QFontMetrics m(font);
            return m.horizontalAdvance(text) <= room_w && m.tightBoundingRect(text).height() <= room_h;
        };
        if (fits(f)) return base;
        const QFontMetrics m(f);
        const double width = m.horizontalAdvance(text), height = m.tightBoundingRect(text).height();
        const double share = std::min(width > 0 ? room_w / width : 1.0, height > 0 ? room_h / height : 1.0);
        const int last_step = static_cast<int>(std::ceil((base - kMin_strip_points) / 0.5));
        const auto size_at = [base](int step) { return base - 0.5 * step; };
        int step = std::clamp(static_cast<int>(std::floor(base * (1 - share) / 0.5)), 1, std::max(last_step, 1));
        const auto fits_at = [&](int s) {
            QFont g = f;
            g.setPointSizeF(size_at(s));
            return fits(g);
        };
        while (step > 1 && fits_at(step - 1)) --step;
        while (size_at(step) > kMin_strip_points && !fits_at(step)) ++step;
        return size_at(step);
    };
    if (base > kMin_strip_points && !text.isEmpty()) {
        const QString key = QStringLiteral("%1\x1f%2x%3\x1f%4").arg(text).arg(room_w).arg(room_h).arg(f.key());
        auto known = strip_fits_.constFind(key);
        if (known == strip_fits_.cend()) {
            // Texts are short numbers and rooms few; the bound only keeps a long session's from growing.
            if (strip_fits_.size() >= kMost_strip_fits) strip_fits_.clear();
            known = strip_fits_.insert(key, fitted_size());
        }
        f.setPointSizeF(*known);
    }
    if (f != label->font()) label->setFont(f);
}

void f_calendar::Fit_strip_texts() {
    for (int i = 1; i <= kStrip_days; ++i) {
        Fit_strip_text(Lab_day[i]);
        Fit_strip_text(Lab_histo[i]);
    }
    for (QLabel* l : {Lab_day_expired, Lab_histo_expired, lab_day_more, lab_histo_more}) Fit_strip_text(l);
}

void f_calendar::Color_day_strip() {
    const QDate today = Today();
    for (int i = 1; i <= kStrip_days; ++i) {
        const QDate d = today.addDays(i - 1);
        const bool weekend = d.dayOfWeek() == Qt::Saturday || d.dayOfWeek() == Qt::Sunday;
        Set_back(Lab_day[i], i == 1 ? kToday_colour : weekend ? kWeekend_colour : kOther_day_colour);
    }
}

void f_calendar::Build_histogram() {
    strip_day = Today();
    Show_strip_days();
    // Reading every dated item takes long at a million items: the window goes on meanwhile.
    if (GLB_database && GLB_database->IsOpen()) strip_reading_->Start(GLB_database->Spec());
}

bool f_calendar::Wait_for_strip(int ms) {
    return strip_reading_->Finish(ms);
}

void f_calendar::Strip_days_read(std::optional<Strip_days> days, bool let_go) {
    if (!days) {
        if (!GLB_database || !GLB_database->IsOpen()) return;
        // Stopped while the file was let go: the file as it is now is read.
        if (let_go) {
            strip_reading_->Start(GLB_database->Spec());
            return;
        }
        // A reader of its own could not open the file (held alone by the window's connection): it is read there, once
        // long work that holds that connection now is over.
        if (Long_work_running()) {
            QTimer::singleShot(kStrip_retry_ms, this, [this] { Strip_days_read(std::nullopt, false); });
            return;
        }
        try {
            days = Read_strip_days(*GLB_database);
        } catch (const std::exception& e) {
            Show_error(e);
            return;
        }
    }
    strip_days_ = std::move(*days);
    Show_strip_days();
}

void f_calendar::Show_strip_days() {
    const QDate today = strip_day.isValid() ? strip_day : Today();
    std::map<int, qint64> counts;  // strip position (0: "<", 41: ">") -> entries
    const std::array<QDate, 42> visible =
        Visible_month_days(monthview->yearShown(), monthview->monthShown(), monthview->firstDayOfWeek());
    monthview->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const auto& [d, n] : strip_days_) {
        if (d >= visible.front() && d <= visible.back()) monthview->setDateTextFormat(d, bold);
        const qint64 k = today.daysTo(d);
        counts[k < 0 ? 0 : k >= kStrip_days ? kStrip_days + 1 : static_cast<int>(k) + 1] += n;
    }
    const auto caption = [&counts](int position) {
        const auto it = counts.find(position);
        return it == counts.end() ? QString() : QString::number(it->second);
    };
    Lab_histo_expired->setText(caption(0));
    for (int i = 1; i <= kStrip_days; ++i) Lab_histo[i]->setText(caption(i));
    lab_histo_more->setText(caption(kStrip_days + 1));
    // A window that is loading fits them once, when it marks the day shown.
    if (!form_loading) Fit_strip_texts();
}

void f_calendar::Set_month_value(const QDate& day) {
    const bool new_page = monthview->yearShown() != day.year() || monthview->monthShown() != day.month();
    {
        // A value the program sets is not a selection by the user.
        const QSignalBlocker block(monthview);
        monthview->setSelectedDate(day);
        monthview->setCurrentPage(day.year(), day.month());
    }
    // The month it turns to gets its bold days as one the user turns to does.
    if (new_page) Month_page_changed();
}

void f_calendar::Finish_navigation(const QDate& day) {
    Set_month_value(day);
    Set_month_colour();
    Fill_list(Month_day(), List_kind::calendar);
    Build_histogram();
}

void f_calendar::Show_next_free_day() {
    QDate d = Month_day();
    Day_list_clear(List_calendar);
    const Recordset_ptr rs = GLB_database->OpenRecordset(
        "select date_expiry from repos where date_expiry>=? order by date_expiry asc", {Wall_clock(d.addDays(1))});
    for (; !rs->Eof(); rs->MoveNext()) {
        const QDate e = Day_of(rs->Field(0));
        if (!e.isValid()) continue;
        if (d.daysTo(e) > 1) break;
        d = e;
    }
    Finish_navigation(d.addDays(1));
}

void f_calendar::Show_previous_free_day() {
    QDate d = Month_day();
    Day_list_clear(List_calendar);
    const Recordset_ptr rs = GLB_database->OpenRecordset(
        "select date_expiry from repos where date_expiry<? order by date_expiry desc", {Wall_clock(d)});
    for (; !rs->Eof(); rs->MoveNext()) {
        const QDate e = Day_of(rs->Field(0));
        if (!e.isValid()) continue;
        if (e.daysTo(d) > 1) break;
        d = e;
    }
    Finish_navigation(d.addDays(-1));
}

void f_calendar::Show_next_occupied_day() {
    const QDate d = Month_day();
    const Recordset_ptr rs = GLB_database->OpenRecordset(
        "select date_expiry from repos where date_expiry>=? order by date_expiry asc limit 1",
        {Wall_clock(d.addDays(1))});
    if (rs->Eof() || !Day_of(rs->Field(0)).isValid()) {
        Msg_box("No day found.", Mb::ok_only, "Show next day occupied");
        return;
    }
    Day_list_clear(List_calendar);
    Finish_navigation(Day_of(rs->Field(0)));
}

void f_calendar::Show_previous_occupied_day() {
    const QDate d = Month_day();
    const Recordset_ptr rs = GLB_database->OpenRecordset(
        "select date_expiry from repos where date_expiry<? order by date_expiry desc limit 1", {Wall_clock(d)});
    if (rs->Eof() || !Day_of(rs->Field(0)).isValid()) {
        Msg_box("No day found.", Mb::ok_only, "Show previous day occupied");
        return;
    }
    Day_list_clear(List_calendar);
    Finish_navigation(Day_of(rs->Field(0)));
}

void f_calendar::Strip_click(int position) {
    Set_month_value(Today().addDays(position - 1));
    Set_month_colour();
    Fill_list(Month_day(), List_kind::calendar);
    selected_day = Wall_clock(Month_day());
    if (List_calendar->isEnabled()) List_calendar->setFocus();
    Build_histogram();
    Highlight_strip_day();
}

void f_calendar::Month_date_clicked(const QDate& date) {
    List1->hide();
    last_focus_control = "monthview";
    bool ok = true;
    Check_save(true, ok);
    Fill_list(date, List_kind::calendar);
    List_calendar->setFocus();
    if (List_count(List_calendar) == 0) Clear_edit_panel();
}

void f_calendar::Month_selection_changed() {
    if (form_loading) return;
    const QDate start = Month_day();
    if (selected_day.isValid() && start == selected_day.date()) return;
    bool ok = true;
    Check_save(true, ok);
    Set_month_colour();
    selected_day = Wall_clock(start);
    Fill_list(start, List_kind::calendar);
    Highlight_strip_day();
}

void f_calendar::Month_page_changed() {
    // While the window loads, the refresh of its lists that follows counts the strip and the bold days at once.
    if (form_loading) return;
    // The bold days of the newly shown month (any other year or month) appear at the timer's tick.
    Timer1->start(100);
}
