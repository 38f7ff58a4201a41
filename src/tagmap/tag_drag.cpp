/*
 * Packs a dragged tag into a versioned byte stream as mime data and unpacks it at the drop; both
 * functions must keep the same field order, and a change of layout needs a new version number.
 */
#include "tagmap/tag_drag.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace {
// 2: the item number is 64-bit.
constexpr quint32 kFormat_version = 2;
}  // namespace

QMimeData* Tag_drag_mime(const Tag_drag& drag) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << kFormat_version << qint32(drag.slot) << qint32(drag.index) << drag.colcat << drag.item_nr << drag.title
        << drag.copy;
    auto* mime = new QMimeData;
    mime->setData(kTag_drag_mime_type, bytes);
    return mime;
}

std::optional<Tag_drag> Tag_drag_from_mime(const QMimeData* mime) {
    if (!mime || !mime->hasFormat(kTag_drag_mime_type)) return std::nullopt;
    QDataStream in(mime->data(kTag_drag_mime_type));
    quint32 version = 0;
    qint32 slot = 0, index = 0;
    Tag_drag drag;
    in >> version;
    // The version is read first, so a payload of another layout is refused before its fields are
    // misread.
    if (version != kFormat_version) return std::nullopt;
    in >> slot >> index >> drag.colcat >> drag.item_nr >> drag.title >> drag.copy;
    // A truncated payload leaves the stream in an error state, and no half-filled tag is returned.
    if (in.status() != QDataStream::Ok) return std::nullopt;
    drag.slot = slot;
    drag.index = index;
    return drag;
}
