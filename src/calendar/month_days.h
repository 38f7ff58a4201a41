#pragma once

#include <QDate>
#include <Qt>
#include <array>

// The 42 days a month view shows for a month, in order: six weeks from the week day it starts on; a month whose
// first day falls on that week day starts one week earlier, as the month view draws it.
std::array<QDate, 42> Visible_month_days(int year, int month, Qt::DayOfWeek first_day);
