#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <vector>

// One row of a calendar list as the commands see it: its text and the item it shows.
struct Calendar_list_row {
    QString text;
    qint64 item_nr = 0;
};

// What the calendar's search remembers between two searches.
struct Find_state {
    QString find_text;
    QDateTime find_last_expiry;  // invalid until the first search
};

// What the calendar's commands need of the calendar window. The window implements it; the answers here are those
// of a window that shows nothing, so a command reached without a window does nothing.
class Calendar_host {
public:
    virtual ~Calendar_host() = default;

    // The edit panel.
    virtual qint64 shown_item_nr() const { return 0; }
    virtual QString shown_collection() const { return {}; }
    virtual QString item_title_text() const { return {}; }
    // The expiry picker's date and time; invalid when it holds no date.
    virtual QDateTime expiry_picker_value() const { return {}; }
    // Something in the panel is not saved yet (the Save button is enabled).
    virtual bool save_enabled() const { return false; }
    // The Save button's handling, without a question.
    virtual void save() {}
    virtual void delete_item() {}
    // Checks and sets the recurrence code of the shown item.
    virtual void set_item_recurrence(const QString& code) {}

    // The lists: "calendar", "today" or "expired".
    virtual QString last_list_kind() const { return {}; }
    // "monthview", "list_calendar", "list_today" or "list_expired".
    virtual QString last_focus_control() const { return {}; }
    virtual std::vector<Calendar_list_row> list_rows(const QString& kind) const { return {}; }
    // Selects a row of the day list, which shows its item in the panel.
    virtual void select_calendar_row(int row) {}
    virtual void focus_list(const QString& kind) {}
    virtual bool list_enabled(const QString& kind) const { return true; }
    // The double-click handling of a list (run the item or open it).
    virtual void run_list_item(const QString& kind) {}
    // Gives the focus to the first list that has rows.
    virtual void set_initial_focus() {}

    // The month view and the day list.
    virtual bool month_view_enabled() const { return true; }
    virtual QDate month_view_day() const { return {}; }
    virtual void set_month_view_day(const QDate& day) {}
    virtual void focus_month_view() {}
    virtual void set_month_colour() {}
    virtual void fill_list(const QDate& day, const QString& kind) {}
    virtual void build_histogram() {}
    virtual void show_next_occupied_day() {}
    virtual void show_previous_occupied_day() {}
    virtual void show_next_free_day() {}
    virtual void show_previous_free_day() {}

    // The window as a whole.
    virtual void rinfresca() {}
    virtual void set_expired_caption() {}
    virtual void change_start_day() {}
    virtual QString start_day_caption() const { return QStringLiteral("Change calendar start day"); }
    // The tick of "Hide items expired today"; when the entry is chosen it has changed already.
    virtual bool hide_expired_today() const { return hide_expired_today_; }
    virtual void set_hide_expired_today(bool hide) { hide_expired_today_ = hide; }
    virtual Find_state& find_state() { return find_state_; }

private:
    bool hide_expired_today_ = false;
    Find_state find_state_;
};
