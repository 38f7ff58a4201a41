/*
 * Builds the small window for the two dates and passes them to Print_calendar when the print
 * button is clicked. The window belongs to the registry of single windows:
 * Register_print_calendar_window supplies its factory and Show_print_calendar asks the registry
 * for it. Its place on the screen is restored at the first show and saved at every close, both
 * under kWindow_name.
 */
#include "calendar/f_print_calendar.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "calendar/printable_calendar.h"
#include "core/geometry.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "shell/mdi_geometry.h"
#include "shell/view_openers.h"
#include "shell/view_registry.h"
#include "shell/window_positions.h"

namespace {
const QString kWindow_name = Single_window_name(Single_kind::print_calendar);
}

f_print_calendar::f_print_calendar() {
    setObjectName(kWindow_name);
    setWindowTitle("Print calendar");
    if (const Icon_source* icons = Current_icon_source()) setWindowIcon(icons->picture(64));
    auto* grid = new QGridLayout(this);
    auto* Label1 = new QLabel("from", this);
    auto* Label2 = new QLabel("to", this);
    date_from = new QDateEdit(this);
    date_to = new QDateEdit(this);
    for (QDateEdit* d : {date_from, date_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(Short_date_format());
        // Both ends start at today, so a print without a change covers a single day.
        d->setDate(Wall_clock(Now()).date());
    }
    date_from->setObjectName("date_from");
    date_to->setObjectName("date_to");
    b_print = new QPushButton("&Print", this);
    b_print->setObjectName("b_print");
    b_exit = new QPushButton("&Exit (ESC)", this);
    b_exit->setObjectName("b_exit");
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(date_from, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(date_to, 1, 1);
    grid->addWidget(b_print, 2, 0);
    grid->addWidget(b_exit, 2, 1);
    // The dates are read at the click, so the lambda hands over what the boxes hold then.
    connect(b_print, &QPushButton::clicked, this, [this] { Print_calendar(date_from->date(), date_to->date()); });
    connect(b_exit, &QPushButton::clicked, this, &QWidget::close);
}

void f_print_calendar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Going through close() makes Escape save the position in closeEvent, just as the exit
        // button does.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void f_print_calendar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Qt sends a show event each time a hidden window is shown again; without the flag a window
    // the user has moved would jump back.
    if (shown_once_) return;
    shown_once_ = true;
    Restore_window_position(this, kWindow_name, true);
    Adapt_mdiform_to_child(this);
}

void f_print_calendar::closeEvent(QCloseEvent* event) {
    Save_window_position(this, kWindow_name, true);
    event->accept();
}

f_print_calendar* Show_print_calendar() {
    // The cast gives null when the registry returns no window or one of another type.
    return dynamic_cast<f_print_calendar*>(Open_single_window(Single_kind::print_calendar));
}

void Register_print_calendar_window() {
    Register_single_window(Single_kind::print_calendar, [] { return new f_print_calendar; });
}
