#include "calendar/f_calendar.h"

void f_calendar::Color_day_strip() {}

void f_calendar::Build_histogram() {}
