/*
 * Drives the calendar's popup menu from one table and holds the commands behind it.
 * Build_calendar_popup turns the entries into Qt actions, and Update_calendar_popup later finds
 * those actions again by object name to refresh tick, caption or visibility. The commands keep no
 * state of their own; those that need the window reach it through Calendar_host.
 * Handle_calendar_key calls some of the same functions, so a key and its menu entry do the same
 * work.
 */
#include "calendar/calendar_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include "calendar/calendar_host.h"
#include "calendar/expiry_commands.h"
#include "calendar/f_print_calendar.h"
#include "calendar/item_actions.h"
#include "core/general_prefs.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"

namespace {

const QString kRecurrence = QStringLiteral("m_set_recurrence");

QList<qint64> Items_of(const Calendar_host& host, const QString& kind) {
    QList<qint64> nrs;
    for (const Calendar_list_row& r : host.list_rows(kind)) nrs << r.item_nr;
    return nrs;
}

// The closure keeps its own copy of the code, as the table outlives the call that builds it.
std::function<void(Calendar_host&)> Recurrence(const QString& code) {
    return [code](Calendar_host& host) { host.set_item_recurrence(code); };
}

void Only_with_mind_management(Calendar_host&, QAction& a) {
    a.setVisible(GLB_mind_management);
}

// The order here is the order in the menu, and the values follow the fields of
// Calendar_menu_entry: name, caption, submenu, checkable, run, update. An empty run leaves an
// entry without a command, as for the separators, and an empty update means it is not refreshed.
// Names must stay unique, because Update_calendar_popup searches by them.
std::vector<Calendar_menu_entry> Make_entries() {
    const QString none;
    std::vector<Calendar_menu_entry> e{
        {"m_run", "Run current item (double click)", none, false, Run_focused_list_item, {}},
        {"m_delete_item", "Delete selected item (DEL)", none, false, [](Calendar_host& h) { h.delete_item(); }, {}},
        {"m_sticky_note", "Sticky note of current item", none, false, Sticky_note, {}},
        {"m_random_map_of_expired_items", "Random map of expired items", none, false,
         [](Calendar_host&) { Random_map_of_expired_items(); }, Only_with_mind_management},
        {"m_random_item_of_expired_items", "Random item of expired items", none, false,
         [](Calendar_host&) { Random_item_of_expired_items(); }, Only_with_mind_management},
        {"m876", "-", none, false, {}, {}},
        {"set_expired_items_exp_date_today",
         "Set expiration date = today for all expired items (F9)",
         none,
         false,
         Set_expired_items_exp_date_today,
         {}},
        {"m_set_today_selected_item",
         "Set expiration date = today for selected item ",
         none,
         false,
         Set_today_selected_item,
         {}},
        {"m_set_all_today",
         "Set expiration date = today for all items in current list ",
         none,
         false,
         Set_all_today,
         {}},
        {"m944", "-", none, false, {}, {}},
        {"m_zoom", "Zoom item contents (F10)", none, false, Zoom_shown_item, {}},
        {"m_bar_before_set_recurrence", "-", none, false, {}, {}},
        {"m_recurrence_1_day", "1 day", kRecurrence, false, Recurrence("+1"), {}},
        {"m_recurrnce_n_days", "n days", kRecurrence, false, Recurrence_n_days, {}},
        {"m_recurrence_1_week", "1 week", kRecurrence, false, Recurrence("+7"), {}},
        {"m_recurrence_1_mont", "1 month", kRecurrence, false, Recurrence("+M"), {}},
        {"m_recurrence_1_year", "1 year", kRecurrence, false, Recurrence("+Y"), {}},
        {"m_remove_recurrence", "Remove recurrence", kRecurrence, false, Remove_shown_recurrence, {}},
        {"m09", "-", none, false, {}, {}},
        {"m_hide_expired_today", "Hide items expired today from expired/reminded window", none, true,
         [](Calendar_host& h) { Hide_expired_today_changed(h, h.hide_expired_today()); },
         [](Calendar_host& h, QAction& a) { a.setChecked(h.hide_expired_today()); }},
        {"m1010", "-", none, false, {}, {}},
        {"m_next_occ", "Show next day occupied", none, false, [](Calendar_host& h) { h.show_next_occupied_day(); }, {}},
        {"m_prev_occ",
         "Show previous day occupied",
         none,
         false,
         [](Calendar_host& h) { h.show_previous_occupied_day(); },
         {}},
        {"m_next_free", "Show next day free", none, false, [](Calendar_host& h) { h.show_next_free_day(); }, {}},
        {"m_prev_free",
         "Show previous day free",
         none,
         false,
         [](Calendar_host& h) { h.show_previous_free_day(); },
         {}},
        {"m999", "-", none, false, {}, {}},
        {"m_calendar_start_day", "Change calendar start day", none, false,
         [](Calendar_host& h) { h.change_start_day(); },
         [](Calendar_host& h, QAction& a) { a.setText(h.start_day_caption()); }},
        {"m90909", "-", none, false, {}, {}},
        {"m_print_calendar", "Print calendar", none, false, [](Calendar_host&) { Show_print_calendar(); }, {}},
        {"m8334", "-", none, false, {}, {}},
        {"m_select_today", "Select today (F5)", none, false, Select_today, {}},
    };
    return e;
}

}  // namespace

Calendar_submenu_entry Recurrence_submenu() {
    return {kRecurrence, QStringLiteral("Set selected item recurrence")};
}

const std::vector<Calendar_menu_entry>& Calendar_menu_entries() {
    // Built on the first call and shared after that. It holds no host, so one table can serve
    // several menus.
    static const std::vector<Calendar_menu_entry> entries = Make_entries();
    return entries;
}

// The parent owns the menu, or the caller when parent is null. The actions keep a reference to
// host, which must outlive the menu.
QMenu* Build_calendar_popup(Calendar_host& host, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("m_popup");
    QMenu* recurrence = nullptr;
    for (const Calendar_menu_entry& e : Calendar_menu_entries()) {
        QMenu* target = menu;
        if (e.submenu == kRecurrence) {
            // The submenu is made at its first entry, so it opens at that place in the order, just
            // after m_bar_before_set_recurrence.
            if (!recurrence) {
                recurrence = menu->addMenu(Recurrence_submenu().caption);
                recurrence->setObjectName(kRecurrence);
                recurrence->menuAction()->setObjectName(kRecurrence);
            }
            target = recurrence;
        }
        QAction* a = e.caption == "-" ? target->addSeparator() : target->addAction(e.caption);
        a->setObjectName(e.name);
        a->setCheckable(e.checkable);
        if (e.run) {
            const auto run = e.run;
            // The only checkable entry is the tick of the expired list; the host holds it.
            QObject::connect(a, &QAction::triggered, menu, [&host, run, checkable = e.checkable](bool checked) {
                // The signal reports the tick as it is after the click. The host must have it
                // before run, because the entry's command reads it back with hide_expired_today.
                if (checkable) host.set_hide_expired_today(checked);
                run(host);
            });
        }
    }
    Update_calendar_popup(host, *menu);
    return menu;
}

void Update_calendar_popup(Calendar_host& host, QMenu& menu) {
    for (const Calendar_menu_entry& e : Calendar_menu_entries()) {
        if (!e.update) continue;
        // The search goes into submenus as well, and an entry the menu lacks is passed over.
        // Setting the tick in an update does not emit triggered, so a refresh does not run the
        // command.
        if (auto* a = menu.findChild<QAction*>(e.name)) e.update(host, *a);
    }
}

void Set_expired_items_exp_date_today(Calendar_host& host) {
    host.focus_list("expired");
    QCoreApplication::processEvents();
    // The rows are read after the focus change and the pending events, so the list reflects
    // whatever those events changed.
    Set_list_expiry_today(Items_of(host, "expired"));
    host.set_initial_focus();
}

void Set_today_selected_item(Calendar_host& host) {
    Set_item_expiry_today(host.shown_item_nr());
}

void Set_all_today(Calendar_host& host) {
    Set_list_expiry_today(Items_of(host, host.last_list_kind()));
}

void Recurrence_n_days(Calendar_host& host) {
    // An empty answer leaves the recurrence as it is.
    if (const auto code = Ask_recurrence_days(host.expiry_picker_value(), Now())) host.set_item_recurrence(*code);
}

void Remove_shown_recurrence(Calendar_host& host) {
    Remove_recurrence(host.shown_item_nr());
}

void Hide_expired_today_changed(Calendar_host& host, bool ticked) {
    // The menu's handler has already set this; setting it again lets other callers simply pass the
    // tick. Both the host's value and the stored setting are in place before rinfresca runs.
    host.set_hide_expired_today(ticked);
    Set_hide_expired_today(ticked);
    host.rinfresca();
    host.set_expired_caption();
    // Judged on the rows after the reload: with nothing left in the expired list the focus goes to
    // the today list, or to the calendar list if that is empty too.
    if (host.list_rows("expired").empty()) host.focus_list(host.list_rows("today").empty() ? "calendar" : "today");
}

void Select_today(Calendar_host& host) {
    if (!host.month_view_enabled()) return;
    host.set_month_view_day(Wall_clock(Now()).date());
    host.set_month_colour();
    host.focus_month_view();
    // The day is read back from the month view, so it has to be set there first. The focus calls
    // come in this order so that the list, not the month view, ends up with the focus.
    host.fill_list(host.month_view_day(), "calendar");
    host.focus_list("calendar");
}

void Sticky_note(Calendar_host& host) {
    if (host.shown_item_nr() == 0) {
        Msg_box("No item selected");
        return;
    }
    Zoom_item(host, true);
}

void Zoom_shown_item(Calendar_host& host) {
    Zoom_item(host, false);
}

void Set_shown_item_done(Calendar_host& host) {
    Set_done(host.shown_item_nr());
}

void Find_calendar_item(Calendar_host& host) {
    Find_item(host, host.find_state());
}

void Run_focused_list_item(Calendar_host& host) {
    // Names are compared in lower case, so List_calendar matches too. If the last focus was on
    // none of the three lists, nothing runs.
    const QString focus = host.last_focus_control().toLower();
    if (focus == "list_today") host.run_list_item("today");
    if (focus == "list_expired") host.run_list_item("expired");
    if (focus == "list_calendar") host.run_list_item("calendar");
}

bool Handle_calendar_key(Calendar_host& host, int key, Qt::KeyboardModifiers modifiers) {
    // Only these three modifiers are tested, so a key event that carries just the keypad flag is
    // still taken.
    if ((modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
    switch (key) {
        case Qt::Key_F10:
            // An empty title leaves F10 to the caller; a title of blanks alone counts as text.
            if (host.item_title_text().isEmpty()) return false;
            Zoom_shown_item(host);
            return true;
        case Qt::Key_F3:
            Find_calendar_item(host);
            return true;
        case Qt::Key_F9:
            Set_expired_items_exp_date_today(host);
            return true;
        case Qt::Key_F5:
            Select_today(host);
            return true;
        case Qt::Key_F8:
            Set_shown_item_done(host);
            return true;
        default:
            return false;
    }
}
