#pragma once

#include <QString>
#include <optional>

#include "tagmap/tag_drag.h"

class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QWidget;
class f_tagmap;

// What a drop on a tag carries: a tag dragged from a map, or an item dragged out of the calendar's lists. The drop
// takes only this; nothing that an earlier drag left behind.
struct Tag_drop {
    std::optional<Tag_drag> tag;
    qint64 calendar_item_nr = 0;
};
std::optional<Tag_drop> Tag_drop_from_mime(const QMimeData* mime);

inline const QString kDuplicate_item_title = QStringLiteral("Duplicate item title");
inline const QString kCategory_drop_refused =
    QStringLiteral("Drag/drop is not allowed between a collection map and a non-collection map.");
inline const QString kDragged_item_missing = QStringLiteral("Error 2000 09 11 1750");

// The drop on tag index of the target map: a reorder within the map, a category moved to another collection, or
// an item moved (copied with SHIFT) into the target's category. Each change to the database is one transaction: a
// refusal or an error (a duplicate title) leaves every row as it was. Nothing happens on the top map, on a map that
// is closing, for a filler dragged or for a tag dropped on itself.
void pan_DragDrop(f_tagmap& target, int index, const Tag_drop& drop);

// The drag feedback of the tag buttons: a drag that carries a tag or a calendar item is accepted as a move, a
// random item window being dragged as a place to drop it.
void Tag_panel_drag_move(f_tagmap& target, QDragMoveEvent* event);
// A drop on the tag panel (panel: the widget the event came to): a dragged window is placed at once; anything else
// runs once the drag's own loop has ended.
void Tag_panel_drop(f_tagmap& target, QWidget* panel, int index, QDropEvent* event);
