/*
 * Gives the shell one access point per subsystem, which answers with the installed implementation
 * or, until there is one, with a built-in default. The setters swap a pointer and take no
 * ownership, so an implementation must be uninstalled with nullptr before it is destroyed.
 */
#include "shell/subsystem_services.h"

#include "shell/f_ghost.h"
#include "shell/view_commands.h"

namespace {
template <class Services>
struct Installed {
    Services fallback;
    // Points into the object itself, so a copy of an Installed would still refer to the first
    // one's fallback.
    Services* current = &fallback;
    void set(Services* s) { current = s ? s : &fallback; }
};
Installed<Calendar_services> g_calendar;
Installed<Item_services> g_items;
Installed<Exchange_services> g_exchange;
}  // namespace

QString Calendar_services::Calendar_start_day_caption() {
    // The leading :: selects the free function; without it the method would call itself endlessly.
    return ::Calendar_start_day_caption();
}

void Calendar_services::Set_calendar_start_day() {
    Show_not_available("Calendar starting day");
}

void Exchange_services::Export_csv() {
    Show_not_available("Export data as CSV file");
}

void Exchange_services::Import_csv() {
    Show_not_available("Import data from CSV file");
}

void Set_calendar_services(Calendar_services* services) {
    g_calendar.set(services);
}
void Set_item_services(Item_services* services) {
    g_items.set(services);
}
void Set_exchange_services(Exchange_services* services) {
    g_exchange.set(services);
}
Calendar_services& Calendar() {
    return *g_calendar.current;
}
Item_services& Items() {
    return *g_items.current;
}
Exchange_services& Exchange() {
    return *g_exchange.current;
}
