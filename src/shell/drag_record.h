#pragma once

#include <QString>
#include <functional>
#include <optional>

class QMimeData;

// What a drag towards the main window's background carries; the drop takes only this, never state that an earlier
// drag left behind. A tag from a tag map fills the first three (item number 0 for a category tag), an item from
// the calendar's lists dragged_item_nr, a random-item window being moved the last four.
struct Drag_record {
    QString drag_title;
    QString drag_colcat;
    qint64 drag_item_nr = 0;
    qint64 dragged_item_nr = 0;
    bool dragging_window = false;
    int random_item_dragged = 0;  // the window's random-item slot
    double drag_offset_x = 0;     // the grab point inside the window, twips
    double drag_offset_y = 0;
};

inline const QString kDrag_record_mime_type = QStringLiteral("application/x-orvane-drag-record");

// The caller owns the result.
QMimeData* Drag_record_mime(const Drag_record& record);
// The record a drag carries: one of our own, a calendar item (as dragged_item_nr), or the tag of a tag map.
std::optional<Drag_record> Drag_record_from_mime(const QMimeData* mime);

// An item dragged out of the calendar's day lists. The calendar starts such a drag with Calendar_item_mime; every
// drop target that takes calendar items (tag maps, the main window's background, the item editor's text) reads it
// with Calendar_item_from_mime, so a drop never finds an item number left behind by an earlier drag. The data is
// the item number as decimal ASCII digits, nothing else.
inline const QString kCalendar_item_mime_type = QStringLiteral("application/x-orvane-calendar-item");
// The caller owns the result.
QMimeData* Calendar_item_mime(qint64 item_nr);
// The item number a calendar drag carries; nullopt for any other drag, or for a number that is not positive.
std::optional<qint64> Calendar_item_from_mime(const QMimeData* mime);

// Drags of other windows carry their own format; a decoder turns one into a record (nullopt: not its format).
using Drag_decoder = std::function<std::optional<Drag_record>(const QMimeData*)>;
void Add_drag_decoder(Drag_decoder decoder);
