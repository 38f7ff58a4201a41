/*
 * Finds the start of a month page by stepping back from the first of the month to the given week
 * day, then counts 42 days on.
 */
#include "calendar/month_days.h"

std::array<QDate, 42> Visible_month_days(int year, int month, Qt::DayOfWeek first_day) {
    const QDate first(year, month, 1);
    // Adding 7 keeps the remainder from going negative: a Wednesday (3) in weeks from Sunday (7)
    // gives (3 - 7 + 7) % 7 = 3.
    int offset = (first.dayOfWeek() - static_cast<int>(first_day) + 7) % 7;
    if (offset == 0) offset = 7;
    std::array<QDate, 42> days;
    const QDate start = first.addDays(-offset);
    for (int i = 0; i < 42; ++i) days[static_cast<size_t>(i)] = start.addDays(i);
    return days;
}
