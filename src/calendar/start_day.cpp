/*
 * Turns the stored first weekday into a number from 1 to 7, a Qt weekday and a menu caption, and
 * lets the user change it. A change is stored first and then read back through the loading path,
 * so the shared number and both captions follow the stored text.
 */
#include "calendar/start_day.h"

#include <QCoreApplication>
#include <cmath>

#include "calendar/f_calendar.h"
#include "core/params.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/dialogs.h"
#include "shell/f_ghost.h"
#include "shell/preferences.h"
#include "shell/window_slots.h"

Calendar_state g_calendar_state;

// Assigns in place, so the reference GLB_calendar_start_day stays bound and reads 2 again.
void Reset_calendar_state() {
    g_calendar_state = Calendar_state{};
}

int Start_day_from_text(const QString& stored) {
    if (stored.trimmed().isEmpty() || !Is_numeric_text(stored)) return 2;
    const double n = Lenient_number(stored);
    if (n < 1 || n > 7) return 2;
    // The range was checked before rounding: 7.2 has already become 2, not 7.
    return static_cast<int>(Round_whole(n));
}

Qt::DayOfWeek Qt_start_day(int start_day) {
    // Qt counts Monday 1 .. Sunday 7.
    const int d = start_day < 1 || start_day > 7 ? 2 : start_day;
    // Sunday moves from 1 to 7 and the others drop by one: 4 (Wednesday) gives 3.
    return static_cast<Qt::DayOfWeek>(d == 1 ? 7 : d - 1);
}

QString Start_day_caption(int start_day) {
    return "Change calendar starting day (now \"" + Regional_locale().dayName(Qt_start_day(start_day)) + "\")";
}

QString Load_calendar_start_day() {
    GLB_calendar_start_day = Start_day_from_text(Get_gen_param("calendar_start_day"));
    return Start_day_caption(GLB_calendar_start_day);
}

void Set_calendar_start_day() {
    for (;;) {
        const QString answer =
            Input_box("Start day? (1=Sunday, 2=Monday, 3=Tuesday, 4=Wednesday, 5=Thursday, 6=Friday, 7=Saturday)",
                      "Set calendar start day", QString::number(GLB_calendar_start_day));
        // An empty answer leaves the stored day, the captions and the calendar untouched.
        if (answer.isEmpty()) return;
        if (!Is_numeric_text(answer)) continue;
        const double n = Lenient_number(answer);
        if (n < 1 || n > 7) continue;
        QString text = QString::number(n, 'g', 15);
        Set_gen_param("calendar_start_day", text);
        QCoreApplication::processEvents();
        break;
    }
    const QString caption = Load_calendar_start_day();
    if (f_ghost* ghost = Ghost()) ghost->m_calendar_start_day->setText(caption);
    if (auto* calendar = Single_window_as<f_calendar>(Single_kind::calendar)) calendar->Set_start_day_caption(caption);
    Announce_calendar_outdated();
}
