#pragma once

class f_calendar;
class Calendar_host;

#include <memory>

// The calendar window as the commands see it; it lives for one command.
std::unique_ptr<Calendar_host> Make_calendar_host(f_calendar& window);

// Installs the popup menu's entries and the commands of the keys and buttons into the calendar window.
void Register_calendar_commands();
