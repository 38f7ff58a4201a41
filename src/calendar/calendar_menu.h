#pragma once

#include <QString>
#include <Qt>
#include <functional>
#include <vector>

class Calendar_host;
class QAction;
class QMenu;
class QPoint;
class QWidget;

// The calendar's popup menu m_popup: its entries in order, with the recurrence submenu, and the commands behind
// its entries and keys. The window builds its menu from the table and answers the commands through Calendar_host.
struct Calendar_menu_entry {
    QString name;     // the entry's object name; a separator's caption is "-"
    QString caption;  // "-" for a separator
    QString submenu;  // the object name of the submenu it stands in, "" for the top level
    bool checkable = false;
    std::function<void(Calendar_host&)> run;
    // Brings the entry up to date before the menu opens (visibility, caption, tick).
    std::function<void(Calendar_host&, QAction&)> update;
};

struct Calendar_submenu_entry {
    QString name;
    QString caption;
};

// The submenu "Set selected item recurrence"; its entry in the table stands where the submenu opens.
Calendar_submenu_entry Recurrence_submenu();
const std::vector<Calendar_menu_entry>& Calendar_menu_entries();

// A menu built from the table, acting on the host (for a window that has no menu of its own).
QMenu* Build_calendar_popup(Calendar_host& host, QWidget* parent);
// Brings every entry of a built menu up to date.
void Update_calendar_popup(Calendar_host& host, QMenu& menu);

// The commands of the entries and keys.
void Set_expired_items_exp_date_today(Calendar_host& host);  // F9
void Set_today_selected_item(Calendar_host& host);
void Set_all_today(Calendar_host& host);
void Recurrence_n_days(Calendar_host& host);
void Remove_shown_recurrence(Calendar_host& host);
// The entry's tick has changed to ticked: stores it and reloads the window.
void Hide_expired_today_changed(Calendar_host& host, bool ticked);
void Select_today(Calendar_host& host);  // F5
void Sticky_note(Calendar_host& host);
void Zoom_shown_item(Calendar_host& host);      // F10, b_zoom
void Set_shown_item_done(Calendar_host& host);  // F8, b_done
void Find_calendar_item(Calendar_host& host);   // F3, b_find
void Run_focused_list_item(Calendar_host& host);

// F3, F5, F8, F9 and F10 without a modifier (F10 only while the title box holds text); true when taken.
bool Handle_calendar_key(Calendar_host& host, int key, Qt::KeyboardModifiers modifiers);
