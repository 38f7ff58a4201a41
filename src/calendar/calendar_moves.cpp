/*
 * Packs a calendar item into drag data, reads an item back on a drop and works out its expiry for
 * a new day. An item leaves in two forms, a general drag record and the calendar's own types,
 * which alone carry the list kind. A drop therefore tries the calendar's type first.
 */
#include "calendar/calendar_moves.h"

#include <QMimeData>

#include "platform/db_engine.h"
#include "shell/drag_record.h"

QMimeData* Calendar_drag_mime(qint64 item_nr, const QString& list_kind) {
    Drag_record record;
    record.dragged_item_nr = item_nr;
    QMimeData* mime = Drag_record_mime(record);
    mime->setData(kCalendar_item_type, QByteArray::number(item_nr));
    mime->setData(kCalendar_list_type, list_kind.toUtf8());
    return mime;
}

std::optional<Dropped_item> Dropped_item_from_mime(const QMimeData* mime) {
    if (!mime) return std::nullopt;
    if (mime->hasFormat(kCalendar_item_type)) {
        bool ok = false;
        const qint64 nr = mime->data(kCalendar_item_type).toLongLong(&ok);
        // A bad number here rejects the drop; the drag record is not tried instead.
        if (!ok || nr <= 0) return std::nullopt;
        return Dropped_item{nr, QString::fromUtf8(mime->data(kCalendar_list_type))};
    }
    const std::optional<Drag_record> record = Drag_record_from_mime(mime);
    if (!record) return std::nullopt;
    // The second number counts only when the first is 0; a negative first one rejects the drop.
    const qint64 nr = record->dragged_item_nr != 0 ? record->dragged_item_nr : record->drag_item_nr;
    if (nr <= 0) return std::nullopt;
    return Dropped_item{nr, QString()};
}

QDateTime Expiry_on_day(const QDateTime& expiry, const QDate& day) {
    const QTime time = expiry.isValid() ? expiry.time() : QTime(0, 0);
    return Wall_clock(day, time);
}
