#pragma once

#include <QString>
#include <functional>
#include <vector>

class QAction;
class f_calendar;

// The commands other parts of the calendar add to its window: the entries of its popup menu m_popup, in menu order,
// and the actions behind its keys and buttons that the window itself does not carry. The window reads them each
// time it is created; an entry or action that is not installed does nothing.
struct Calendar_popup_entry {
    QString name;  // the action's object name ("m_select_today"); "-" adds a separator
    QString caption;
    QString submenu;  // object name of a submenu of calendar_submenus, "" for the top level
    bool checkable = false;
    std::function<void(f_calendar&)> run;
    // Called on every entry before the menu opens: captions, ticks, enabled and visible states.
    std::function<void(f_calendar&, QAction&)> update;
};

struct Calendar_submenu {
    QString name;
    QString caption;
    QString parent;  // "" for the top level
};

struct Calendar_commands {
    std::vector<Calendar_submenu> submenus;
    std::vector<Calendar_popup_entry> popup;
    std::function<void(f_calendar&)> zoom_item;                         // F10, b_zoom
    std::function<void(f_calendar&)> find_item;                         // F3, b_find
    std::function<void(f_calendar&)> set_done;                          // F8, b_done
    std::function<void(f_calendar&)> set_expired_items_exp_date_today;  // F9
    std::function<void(f_calendar&)> select_today;                      // F5
    std::function<void(f_calendar&)> loaded;                            // after the window's load, before it is shown
};

// Installs the commands for windows created afterwards (an empty set removes them).
void Set_calendar_commands(Calendar_commands commands);
const Calendar_commands& Installed_calendar_commands();
