#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/db_fwd.h"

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
// series' past occurrence ("^" and the code), later renewals delete it. The new occurrence keeps everything else of
// the item (collection, category, title, content, mark, order, reference date). One transaction; database errors
// are raised and leave every row as it was.
enum class Renewal { renewed, not_due, no_step, item_missing, invalid_code };
Renewal Renew_recurring_item_quietly(Database& db, qint64 item_nr);
// What the user is told of a renewal: "Item not found", "Recurrence parameter not found or invalid." or nothing.
QString Renewal_message(Renewal renewal);
// The same on the shared connection, telling the user "Item not found" or "Recurrence parameter not found or
// invalid.".
void Renew_recurring_item(qint64 item_nr);

// Stores a recurrence code on an item when it names a step for the item's dates; the dates do not change. Messages:
// "Item not found", "Recurrence parameter not found or invalid." (a code that does not begin with "+").
void Set_recurrence(qint64 item_nr, const QString& code);
