/*
 * Connects the calendar's commands, which know only Calendar_host, to the real f_calendar window.
 * At registration the menu entries and key commands are wrapped in callables that take the window,
 * and the set is handed to Set_calendar_commands, from which windows read it as they are created.
 * When one fires, it builds a Window_host around its window, runs the command on it and drops it.
 * Only the search's memory has to outlast that, so the host copies it from the window and gives it
 * back at the end.
 */
#include "calendar/calendar_command_wiring.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include "calendar/calendar_commands.h"
#include "calendar/calendar_host.h"
#include "calendar/calendar_menu.h"
#include "calendar/f_calendar.h"
#include "calendar/start_day.h"
#include "shell/date_picker.h"

namespace {

// The pointer to the window clears itself when the window is destroyed, so a command that closes
// the calendar midway can go on calling the host: questions then get empty answers and actions do
// nothing. A new method has to test w_ in the same way.
class Window_host : public Calendar_host {
public:
    explicit Window_host(f_calendar& w) : w_(&w), find_(w.Find_memory()) {}
    // The search's memory is the window's.
    ~Window_host() override {
        // Written back whole, so of two hosts alive on one window the last to go decides what is
        // remembered. If the window went first, the memory is dropped.
        if (w_) w_->Remember_find(find_);
    }

    qint64 shown_item_nr() const override { return w_ ? w_->Get_item_nr() : 0; }
    QString shown_collection() const override { return w_ ? w_->shown_collection : QString(); }
    QString item_title_text() const override { return w_ ? w_->t_item_title->text() : QString(); }
    QDateTime expiry_picker_value() const override { return w_ ? w_->t_date_exp->value() : QDateTime(); }
    bool save_enabled() const override { return w_ && w_->b_save->isEnabled(); }
    void save() override {
        if (w_) w_->b_save_Click();
    }
    void delete_item() override {
        if (w_) w_->Delete_item();
    }
    void set_item_recurrence(const QString& code) override {
        if (w_) w_->Set_item_recurrence(code);
    }

    QString last_list_kind() const override { return w_ ? w_->Last_list_kind() : QString(); }
    QString last_focus_control() const override { return w_ ? w_->Last_focus_control() : QString(); }
    std::vector<Calendar_list_row> list_rows(const QString& kind) const override {
        std::vector<Calendar_list_row> rows;
        const QListView* list = List(kind);
        // The test of list in the loop condition makes an unknown kind, or a window that is gone,
        // give no rows.
        for (int i = 0; list && i < f_calendar::List_count(list); ++i)
            rows.push_back({f_calendar::Row_text(list, i), f_calendar::Row_item_nr(list, i)});
        return rows;
    }
    void select_calendar_row(int row) override {
        if (w_) f_calendar::Select_row(w_->List_calendar, row);
    }
    void focus_list(const QString& kind) override {
        if (QListView* list = List(kind)) list->setFocus();
    }
    bool list_enabled(const QString& kind) const override {
        const QListView* list = List(kind);
        // Unlike the base class, which answers true, a list that cannot be found counts as
        // disabled here.
        return list && list->isEnabled();
    }
    void run_list_item(const QString& kind) override {
        const std::optional<List_kind> k = List_kind_of(kind);
        if (w_ && k) w_->List_double_clicked(*k);
    }
    void set_initial_focus() override {
        if (w_) w_->Set_initial_focus();
    }

    bool month_view_enabled() const override { return w_ && w_->monthview->isEnabled(); }
    QDate month_view_day() const override { return w_ ? w_->monthview->selectedDate() : QDate(); }
    void set_month_view_day(const QDate& day) override {
        if (w_) w_->Set_month_value(day);
    }
    void focus_month_view() override {
        if (w_) w_->monthview->setFocus();
    }
    void set_month_colour() override {
        if (w_) w_->Set_month_colour();
    }
    void fill_list(const QDate& day, const QString& kind) override {
        const std::optional<List_kind> k = List_kind_of(kind);
        if (w_ && k) w_->Fill_list(day, *k);
    }
    void build_histogram() override {
        if (w_) w_->Build_histogram();
    }
    void show_next_occupied_day() override {
        if (w_) w_->Show_next_occupied_day();
    }
    void show_previous_occupied_day() override {
        if (w_) w_->Show_previous_occupied_day();
    }
    void show_next_free_day() override {
        if (w_) w_->Show_next_free_day();
    }
    void show_previous_free_day() override {
        if (w_) w_->Show_previous_free_day();
    }

    void rinfresca() override {
        if (w_) w_->Rinfresca();
    }
    void set_expired_caption() override {
        if (w_) w_->Set_expired_caption();
    }
    void change_start_day() override { Set_calendar_start_day(); }
    QString start_day_caption() const override {
        return w_ && w_->m_calendar_start_day ? w_->m_calendar_start_day->text() : Calendar_host::start_day_caption();
    }
    bool hide_expired_today() const override { return w_ && w_->hide_expired_today(); }
    void set_hide_expired_today(bool hide) override {
        if (w_) w_->set_hide_expired_today(hide);
    }
    Find_state& find_state() override { return find_; }

private:
    // Null for a kind List_kind_of does not know as well as for a closed window, so callers test
    // the result only.
    QListView* List(const QString& kind) const {
        const std::optional<List_kind> k = List_kind_of(kind);
        return w_ && k ? w_->List_of(*k) : nullptr;
    }

    QPointer<f_calendar> w_;
    Find_state find_;
};

// The host lives on the stack of the call, so its destructor hands the search's memory back as
// soon as the command returns.
std::function<void(f_calendar&)> On_window(void (*command)(Calendar_host&)) {
    return [command](f_calendar& w) {
        Window_host host(w);
        command(host);
    };
}

// The window adds the submenus ahead of the entries and leaves separators unnamed: the recurrence submenu goes back
// to its place before the separator of the entry that hides the items expired today, and the submenu's entry and
// the separators take their names, by which the edit panel shows and hides them.
void Place_recurrence_submenu(f_calendar& w) {
    auto* sub = w.m_popup->findChild<QMenu*>(Recurrence_submenu().name);
    QAction* hide = w.popup_action("m_hide_expired_today");
    if (!sub || !hide) return;
    QAction* item = sub->menuAction();
    item->setObjectName(Recurrence_submenu().name);
    w.m_popup->removeAction(item);
    QList<QAction*> actions = w.m_popup->actions();
    // Looked up after the removal, because taking the submenu's entry out shifts the positions
    // behind it.
    const qsizetype at = actions.indexOf(hide);
    // The test at > 0 covers both a hide entry that stands first and one not found (-1), where no
    // action precedes it.
    QAction* before = at > 0 && actions[at - 1]->isSeparator() ? actions[at - 1] : hide;
    w.m_popup->insertAction(before, item);

    // Read again, since the list fetched above lacks the entry just inserted.
    actions = w.m_popup->actions();
    qsizetype i = 0;
    bool submenu_passed = false;
    // Walks entries and actions side by side. All entries of the submenu share one action at the
    // top level, so only the first of them advances i: for A, -, S1, S2, -, B the actions are A,
    // separator, submenu, separator, B, and the second "-" meets index 3.
    for (const Calendar_menu_entry& e : Calendar_menu_entries()) {
        if (!e.submenu.isEmpty()) {
            if (!submenu_passed) ++i;
            submenu_passed = true;
            continue;
        }
        if (i >= actions.size()) break;
        if (e.caption == "-" && actions[i]->isSeparator()) actions[i]->setObjectName(e.name);
        ++i;
    }
}

}  // namespace

std::unique_ptr<Calendar_host> Make_calendar_host(f_calendar& window) {
    return std::make_unique<Window_host>(window);
}

void Register_calendar_commands() {
    Calendar_commands commands;
    const Calendar_submenu_entry recurrence = Recurrence_submenu();
    commands.submenus.push_back({recurrence.name, recurrence.caption, QString()});
    for (const Calendar_menu_entry& e : Calendar_menu_entries()) {
        Calendar_popup_entry entry;
        // The window knows a separator by the name "-", so its own name is lost here;
        // Place_recurrence_submenu sets it again once the menu exists.
        entry.name = e.caption == "-" ? QStringLiteral("-") : e.name;
        entry.caption = e.caption;
        entry.submenu = e.submenu;
        entry.checkable = e.checkable;
        // An entry without a handler keeps an empty function, which can be told from a real one; a
        // wrapper would always look callable. The lambda holds its own copy of the handler, as it
        // outlives this loop.
        if (e.run) {
            entry.run = [run = e.run](f_calendar& w) {
                Window_host host(w);
                run(host);
            };
        }
        if (e.update) {
            entry.update = [update = e.update](f_calendar& w, QAction& a) {
                Window_host host(w);
                update(host, a);
            };
        }
        commands.popup.push_back(std::move(entry));
    }
    commands.zoom_item = On_window(Zoom_shown_item);
    commands.find_item = On_window(Find_calendar_item);
    commands.set_done = On_window(Set_shown_item_done);
    commands.set_expired_items_exp_date_today = On_window(Set_expired_items_exp_date_today);
    commands.select_today = On_window(Select_today);
    // Takes the window itself, not a host, because it rearranges the menu's actions, which
    // Calendar_host does not offer.
    commands.loaded = Place_recurrence_submenu;
    Set_calendar_commands(std::move(commands));
}
