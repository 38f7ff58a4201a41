/*
 * Packs drag data into bytes on a QMimeData and reads it back at the drop. Reading tries this
 * program's own record first, then a calendar item number, then the registered decoders in the
 * order they were added; the first match wins. Bytes under the record's own format that cannot be
 * read end the search at once.
 */
#include "shell/drag_record.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <vector>

namespace {
// Leads the byte stream. A change of the fields or their order needs a new number, so that the
// other layout is refused instead of misread.
constexpr quint32 kFormat_version = 1;

std::vector<Drag_decoder>& Decoders() {
    static std::vector<Drag_decoder> decoders;
    return decoders;
}
}  // namespace

QMimeData* Drag_record_mime(const Drag_record& record) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kFormat_version << record.drag_title << record.drag_colcat << record.drag_item_nr << record.dragged_item_nr
        << record.dragging_window << qint32(record.random_item_dragged) << record.drag_offset_x << record.drag_offset_y;
    auto* mime = new QMimeData;
    mime->setData(kDrag_record_mime_type, bytes);
    return mime;
}

std::optional<Drag_record> Drag_record_from_mime(const QMimeData* mime) {
    if (!mime) return std::nullopt;
    if (mime->hasFormat(kDrag_record_mime_type)) {
        QDataStream in(mime->data(kDrag_record_mime_type));
        quint32 version = 0;
        in >> version;
        if (version != kFormat_version) return std::nullopt;
        Drag_record r;
        qint32 slot = 0;
        in >> r.drag_title >> r.drag_colcat >> r.drag_item_nr >> r.dragged_item_nr >> r.dragging_window >> slot >>
            r.drag_offset_x >> r.drag_offset_y;
        // Bytes cut short set the status, so a half-filled record is never handed out.
        if (in.status() != QDataStream::Ok) return std::nullopt;
        r.random_item_dragged = slot;
        return r;
    }
    if (const auto item_nr = Calendar_item_from_mime(mime)) {
        Drag_record r;
        r.dragged_item_nr = *item_nr;
        return r;
    }
    for (const Drag_decoder& decode : Decoders()) {
        if (auto r = decode(mime)) return r;
    }
    return std::nullopt;
}

void Add_drag_decoder(Drag_decoder decoder) {
    // Calling an empty std::function throws, so one is never stored.
    if (decoder) Decoders().push_back(std::move(decoder));
}

QMimeData* Calendar_item_mime(qint64 item_nr) {
    auto* mime = new QMimeData;
    mime->setData(kCalendar_item_mime_type, QByteArray::number(item_nr));
    return mime;
}

std::optional<qint64> Calendar_item_from_mime(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(kCalendar_item_mime_type)) return std::nullopt;
    bool ok = false;
    const qint64 item_nr = mime->data(kCalendar_item_mime_type).trimmed().toLongLong(&ok);
    if (!ok || item_nr <= 0) return std::nullopt;
    return item_nr;
}
