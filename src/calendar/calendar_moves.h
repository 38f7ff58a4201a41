#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/items.h"
#include "shell/drag_record.h"

class QMimeData;

// An item dragged out of a day list: its number as decimal ASCII digits under the calendar item type that tag maps,
// the main window and item editors also read, and the kind of the list it left under a type of the calendar's own.
inline const QString& kCalendar_item_type = kCalendar_item_mime_type;
inline const QString kCalendar_list_type = QStringLiteral("application/x-orvane-calendar-list");

// The caller owns the result.
QMimeData* Calendar_drag_mime(qint64 item_nr, const QString& list_kind);
struct Dropped_item {
    qint64 item_nr = 0;
    QString list_kind;  // "" when the drag did not start in a day list
};
// What a drop onto the calendar takes: a calendar item, or the item of another window's drag record.
std::optional<Dropped_item> Dropped_item_from_mime(const QMimeData* mime);

// The expiry an item gets on a new day: that day at the same time of day (an item without expiry: midnight).
QDateTime Expiry_on_day(const QDateTime& expiry, const QDate& day);
