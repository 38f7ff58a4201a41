/*
 * Holds the program's single command set in a function-local static, created at first use;
 * installing replaces it whole.
 */
#include "calendar/calendar_commands.h"

namespace {
Calendar_commands& Commands() {
    static Calendar_commands commands;
    return commands;
}
}  // namespace

void Set_calendar_commands(Calendar_commands commands) {
    Commands() = std::move(commands);
}

const Calendar_commands& Installed_calendar_commands() {
    return Commands();
}
