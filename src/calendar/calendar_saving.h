#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/db_fwd.h"

// The save of the calendar's edit panel apart from the window: its checks, what it asks (the window asks it before
// anything is written) and its writes, each in one transaction.

// The checks of the edit panel before a save: both dates or none, the reminder not after the expiry, a title.
// Empty when the panel may be saved, else the message. Invalid dates stand for empty pickers.
QString Panel_problem(const QDateTime& expiry, const QDateTime& remind, const QString& title);

// What a save writes into date_notified, the item's alarm (Null: still to be announced).
enum class Alarm { now, null, unchanged };
enum class Save_kind {
    insert_new,          // a new row, or an overwritten duplicate whose expiry changes
    insert_same_expiry,  // an overwritten duplicate that keeps its expiry
    update,
};
// stored_notified: the row's date_notified before the save (updates only).
Alarm Alarm_after_save(Save_kind kind, const QDateTime& expiry, const QDateTime& remind,
                       const QVariant& stored_notified, const QDateTime& now);

// "7 days", "1 day", "1 month", "1 week", "1 year" for a recurrence code; "" for none (or "^" codes).
QString Recurrence_text(const QString& item_id);

// What the edit panel holds when it is saved (the category already defaulted, texts trimmed). Invalid dates stand
// for empty pickers.
struct Calendar_panel_values {
    QString cat;
    QString title;
    QString content;
    QString mark;
    QDateTime expiry;
    QDateTime remind;
};

// The row that an insert would replace: an item of the calendar's collection with the panel's category and title
// and, when the panel has an expiry, that expiry.
struct Calendar_duplicate {
    qint64 item_nr = 0;
    QVariant date_expiry;
    QVariant date_notified;
};
std::optional<Calendar_duplicate> Find_calendar_duplicate(Database& db, const QString& collection,
                                                          const Calendar_panel_values& panel);

// Writes a new item of the collection, or the panel over the duplicate the user agreed to replace, in one
// transaction; gives the saved item's number. Raises App_error 3022 when the title is taken in the category on
// another day; nothing is written then.
qint64 Write_calendar_insert(Database& db, const QString& collection, const Calendar_panel_values& panel,
                             const std::optional<Calendar_duplicate>& replace, const QDateTime& now);

// The stored row an update starts from: nullopt when it is gone.
struct Calendar_stored_row {
    QString collection;
    QVariant date_notified;
};
std::optional<Calendar_stored_row> Read_calendar_row(Database& db, qint64 item_nr);
// Writes the panel over the item in one transaction; false when the row went meanwhile (nothing is written).
bool Write_calendar_update(Database& db, qint64 item_nr, const Calendar_panel_values& panel,
                           const Calendar_stored_row& stored, const QDateTime& now);
