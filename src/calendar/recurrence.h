#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

// Recurrence codes kept in item_id of a dated item: "+1", "+7", "+M", "+Y" or "+" and a number of days (fractions
// allowed); "^" in front marks the kept past occurrence of a series, which no longer recurs.
inline const QString kKept_occurrence_mark = QStringLiteral("^");

struct Occurrence {
    QDateTime expiry;
    QDateTime remind;  // invalid when the item has no reminder
};

// The first occurrence after (expiry, remind) whose expiry is not earlier than now; nothing when the code names no
// step (no "+", another letter, a number of days below one minute) or there is no expiry.
std::optional<Occurrence> Next_occurrence(const QDateTime& expiry, const QDateTime& remind, const QString& code,
                                          const QDateTime& now);

// Creates the next occurrence of a due recurring item and retires the current one: the first renewal keeps it as the
// series' past occurrence ("^" and the code), later renewals delete it. Messages: "Item not found", "Recurrence
// parameter not found or invalid.". Database errors are raised.
void Renew_recurring_item(qint64 item_nr);

// Stores a recurrence code on an item when it names a step for the item's dates; the dates do not change. Messages:
// "Item not found", "Recurrence parameter not found or invalid." (a code that does not begin with "+").
void Set_recurrence(qint64 item_nr, const QString& code);
