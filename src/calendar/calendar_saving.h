#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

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
