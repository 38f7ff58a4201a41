#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The calendar's commands on expiry dates and recurrence. Each writes in one transaction and then announces the
// change, so every open view (the calendar among them) reads its items again.

// Today at the expiry's time of day: the expiry moves by the whole number of days, rounded up, from it to today.
QDateTime Expiry_today(const QDateTime& expiry, const QDate& today);

// The item's expiry and reminder move to today; the notified date stays. Message "Item not found" (false).
bool Set_item_expiry_today(qint64 item_nr);

// The same for every item of a list, except the items whose mark begins with "+" and those that no longer exist;
// an item whose new expiry lies ahead is announced again. Message "No items in list." for an empty list.
// Returns the number of items moved.
int Set_list_expiry_today(const QList<qint64>& item_nrs);

// The item numbers of a list's text: numbers separated by blanks.
QList<qint64> Parse_items_listed(const QString& text);

// Empties the recurrence code of the item. Messages "No item selected", "Item not found", "No recurrence is set
// for this item." (false).
bool Remove_recurrence(qint64 item_nr);

// Asks for the number of days of a recurrence until the answer is a number of at least 1; the code ("+" and the
// answer as typed), or nothing when the question was left empty or the item has expired already (then with the
// message "Recurrence cannot be set on expired items."). expiry: the expiry picker's value, invalid for none.
std::optional<QString> Ask_recurrence_days(const QDateTime& expiry, const QDateTime& now);

// The item set of the random views of due items: those whose expiry or reminder has come.
QString Due_items_random_sql(const QDateTime& now);
void Random_map_of_expired_items();
void Random_item_of_expired_items();

// The stored state of "Hide items expired today": reads it, or stores it ("-1" ticked, "0" not).
bool Hide_expired_today();
void Set_hide_expired_today(bool ticked);
