#include "shell/window_drag.h"

#include "core/geometry.h"
#include "shell/drag_record.h"
#include "shell/window_slots.h"

bool Drop_dragged_window(const Drag_record& drag, double x, double y, Window_drop_target target) {
    if (!drag.dragging_window) return false;
    const int slot = drag.random_item_dragged;
    if (slot < 1 || slot > kRandom_item_slots) return true;
    QWidget* window = Slot_window(View_kind::random_item, slot);
    if (!window) return true;
    // The drop point and the grab point are both in the area's coordinates and inside the frameless window: the
    // window lands where its outline was released, whatever it was dropped on.
    Move_form(window, x - drag.drag_offset_x, y - drag.drag_offset_y);
    if (target != Window_drop_target::random_map) {
        if (auto* draggable = dynamic_cast<Draggable_window*>(window)) draggable->Set_previous_center();
    }
    return true;
}
