/*
 * Packs a window drag into a Drag_record, runs it, and reads it back on the drop side.
 * Run_window_drag blocks in exec until the mouse is released, then clears the shared slot and
 * flag. The record carries the slot and grab point itself, so a drop does not depend on that
 * shared state.
 */
#include "random/random_item_drag.h"

#include <QDrag>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

Random_item_drag_state g_random_item_drag;

void Reset_random_item_drag_state() {
    // Assigned in place, because the GLB_ references are bound to the members of this one object.
    g_random_item_drag = Random_item_drag_state{};
}

void Clear_window_drag() {
    // The grab offsets keep their last values; only the slot and the flag tell whether a drag is
    // on.
    GLB_random_item_dragged = 0;
    GLB_dragging_window = false;
}

Drag_record Window_drag_record(int slot, double offset_x, double offset_y) {
    Drag_record r;
    r.dragging_window = true;
    r.random_item_dragged = slot;
    r.drag_offset_x = offset_x;
    r.drag_offset_y = offset_y;
    return r;
}

std::optional<Drag_record> Window_drag_from_mime(const QMimeData* mime) {
    std::optional<Drag_record> r = Drag_record_from_mime(mime);
    if (!r || !r->dragging_window) return std::nullopt;
    return r;
}

void Run_window_drag(QWidget* window, QWidget* source, const QPoint& grab_px, const Drag_record& record) {
    if (!window || !source) return;
    // A faint picture of the whole window shows where it would land.
    QPixmap shot = window->grab();
    QPixmap faint(shot.size());
    faint.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the drag.
        QPainter p(&faint);
        p.setOpacity(0.6);
        p.drawPixmap(0, 0, shot);
        p.setOpacity(1);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(faint.rect().adjusted(0, 0, -1, -1));
    }
    QPointer<QDrag> drag = new QDrag(source);
    drag->setMimeData(Drag_record_mime(record));
    drag->setPixmap(faint);
    drag->setHotSpot(grab_px);
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    Clear_window_drag();
}
