#pragma once

#include <QString>
#include <optional>

class QMimeData;

// What a tag dragged from a map carries: the drop takes only this, never state left behind by an earlier drag.
struct Tag_drag {
    int slot = 0;   // the source map's slot
    int index = 0;  // the tag's index in the source map
    QString colcat;
    qint64 item_nr = 0;
    QString title;
    bool copy = false;  // SHIFT held at the press
};

inline const QString kTag_drag_mime_type = QStringLiteral("application/x-orvane-tag");

// The payload as drag data; the caller owns the result.
QMimeData* Tag_drag_mime(const Tag_drag& drag);
// The payload of drag data, when it carries one.
std::optional<Tag_drag> Tag_drag_from_mime(const QMimeData* mime);
