#pragma once

#include <QString>

// What the shell asks of the subsystems that build on it, one interface per subsystem. Each subsystem installs its
// implementation from its registration function; until then the answers here do nothing or say that the command
// is not available yet.

class Calendar_services {
public:
    virtual ~Calendar_services() = default;
    // Announces the due items (at start-up and from the minute tick).
    virtual void Check_expired_items(bool at_startup) {}
    // The general menu's calendar-day entry.
    virtual QString Calendar_start_day_caption();
    virtual void Set_calendar_start_day();
    // An item dragged out of the calendar is about to be deleted elsewhere: the open calendar's lists are to
    // select the item after it once they refill, not their first row.
    virtual void Get_position_of_nearest_item() {}
};

class Item_services {
public:
    virtual ~Item_services() = default;
    virtual void Open_all_sticky_notes() {}
};

class Exchange_services {
public:
    virtual ~Exchange_services() = default;
    virtual void Export_csv();
    virtual void Import_csv();
};

// Installs a subsystem's services (nullptr restores the defaults); the caller keeps ownership.
void Set_calendar_services(Calendar_services* services);
void Set_item_services(Item_services* services);
void Set_exchange_services(Exchange_services* services);
Calendar_services& Calendar();
Item_services& Items();
Exchange_services& Exchange();
