#pragma once

#include <QString>
#include <Qt>

// The first day of the calendar's weeks, kept in gen_params as calendar_start_day: 1 Sunday .. 7 Saturday; a
// missing, non-numeric or out-of-range value counts as Monday (2).
int Start_day_from_text(const QString& stored);
// The Qt weekday of a start day (1 Sunday .. 7 Saturday).
Qt::DayOfWeek Qt_start_day(int start_day);
// "Change calendar starting day (now "<weekday>")".
QString Start_day_caption(int start_day);

// Reads the preference into GLB_calendar_start_day and returns the menu caption.
QString Load_calendar_start_day();
// Asks for a new day until the answer is 1..7 or empty; stores it, renews both menu captions and refreshes an
// open calendar.
void Set_calendar_start_day();

// The calendar's shared state, with its one reset.
struct Calendar_state {
    int GLB_calendar_start_day = 2;  // the loaded first weekday (1 Sunday .. 7 Saturday)
};
extern Calendar_state g_calendar_state;
void Reset_calendar_state();
inline auto& GLB_calendar_start_day = g_calendar_state.GLB_calendar_start_day;
