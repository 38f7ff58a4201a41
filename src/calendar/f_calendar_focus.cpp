#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QLineEdit>
#include <QListView>
#include <cmath>

#include "calendar/f_calendar.h"
#include "platform/clock.h"

namespace {

const QColor kToday_colour(192, 255, 192);
const QColor kOther_day_colour(192, 255, 255);

// Focus that comes and goes with the window's activation or a popup menu is no move of the user's.
bool User_focus_move(const QFocusEvent* event) {
    return event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason;
}

}  // namespace

bool Month_view_keeps_focus(double press_time, double now) {
    if (press_time == 0) return false;
    // Whole milliseconds, as the clock gives them.
    const qint64 since_ms = std::llround((now - press_time) * 1000);
    return since_ms >= 0 && since_ms < std::llround(kMonth_focus_seconds * 1000);
}

bool f_calendar::Inside_month_view(const QObject* object) const {
    const auto* w = qobject_cast<const QWidget*>(object);
    return w && (w == monthview || monthview->isAncestorOf(w));
}

void f_calendar::Month_focus_event(QObject* watched, QFocusEvent* event) {
    if (!Inside_month_view(watched)) return;
    if (event->type() == QEvent::FocusOut) {
        // A move between the month view's own parts (its year box) is neither a loss nor a new arrival.
        month_focus_inside_ = Inside_month_view(QApplication::focusWidget());
        if (!month_focus_inside_ && User_focus_move(event)) Run_command([](f_calendar& c) { c.Month_lost_focus(); });
        return;
    }
    if (event->type() != QEvent::FocusIn) return;
    const bool inside = month_focus_inside_;
    month_focus_inside_ = false;
    if (inside || !User_focus_move(event)) return;
    // The press that gives the focus reaches the window's filter after the focus: it is now.
    if (event->reason() == Qt::MouseFocusReason) monthview_press_time = Seconds_since_midnight();
    Run_command([](f_calendar& c) { c.Month_got_focus(); });
}

void f_calendar::Month_got_focus() {
    if (!Month_view_keeps_focus(monthview_press_time, Seconds_since_midnight())) {
        Pass_focus_on_from_month_view();
        return;
    }
    // No yield here: the press that gave the focus is still being handled, and its release must not reach the
    // month's arrow before the press does (the arrow would then repeat until the next click).
    bool ok = true;
    Check_save(true, ok);
    Colour_month_view();
}

void f_calendar::Month_lost_focus() {
    Colour_month_view();
}

void f_calendar::Pass_focus_on_from_month_view() {
    // The next control after the month view in the window's tab order that can take the focus.
    QWidget* w = monthview->nextInFocusChain();
    for (int guard = 0; w && w != monthview && guard < 10000; ++guard, w = w->nextInFocusChain()) {
        if (Inside_month_view(w) || !isAncestorOf(w)) continue;
        if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    if (QWidget* focus = QApplication::focusWidget(); focus && Inside_month_view(focus)) focus->clearFocus();
}

void f_calendar::List_focus_in(List_kind kind) {
    QListView* list = List_of(kind);
    if (kind == List_kind::expired) {
        // The due list keeps the focus only when the user last worked in it and it has rows.
        const bool keep =
            last_focus_control.compare("list_expired", Qt::CaseInsensitive) == 0 && List_count(list_expired) > 0;
        if (!keep) {
            if (last_focus_control.compare("list_calendar", Qt::CaseInsensitive) == 0 && List_calendar->isEnabled())
                List_calendar->setFocus(Qt::OtherFocusReason);
            else if (list_today->isEnabled())
                list_today->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!fra_exp_and_today->isEnabled()) return;
        last_list_kind = List_kind_name(kind);
        if (Current_row(list) < 0 && !form_loading) Select_row(list, 0);
        return;
    }
    last_list_kind = List_kind_name(kind);
    if (kind == List_kind::calendar) {
        QPalette p = List_calendar->palette();
        p.setColor(QPalette::Base, Month_day() == Today() ? kToday_colour : kOther_day_colour);
        List_calendar->setPalette(p);
    }
    if (Current_row(list) < 0 && !form_loading && List_count(list) > 0) {
        Select_row(list, 0);
    } else if (List_count(list) == 0) {
        Clear_edit_panel();
        if (kind == List_kind::calendar) t_item_title->setFocus();
    }
}
