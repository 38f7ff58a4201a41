#pragma once

#include <QPoint>
#include <QPointF>
#include <optional>

#include "shell/drag_record.h"

class QMimeData;
class QWidget;

// The window-drag state of the random item windows, program-wide: which window is being dragged as a whole, and
// where it was grabbed. While a window is dragged no random item window changes by itself.
struct Random_item_drag_state {
    int GLB_random_item_dragged = 0;   // slot of the window being dragged; 0 none
    bool GLB_dragging_window = false;  // a window drag is under way
    double GLB_drag_offset_x = 0;      // the grab point inside the window, twips
    double GLB_drag_offset_y = 0;
};
extern Random_item_drag_state g_random_item_drag;
void Reset_random_item_drag_state();

inline auto& GLB_random_item_dragged = g_random_item_drag.GLB_random_item_dragged;
inline auto& GLB_dragging_window = g_random_item_drag.GLB_dragging_window;
inline auto& GLB_drag_offset_x = g_random_item_drag.GLB_drag_offset_x;
inline auto& GLB_drag_offset_y = g_random_item_drag.GLB_drag_offset_y;

// Ends a window drag: nothing is being dragged any more.
void Clear_window_drag();

// What the drag of a window carries: its slot and the grab point, so that the drop needs nothing else.
Drag_record Window_drag_record(int slot, double offset_x, double offset_y);
// The window drag a drop receives; nullopt for any other drag. Whoever takes the drop hands it to
// Drop_dragged_window (shell/window_drag.h), which moves the window.
std::optional<Drag_record> Window_drag_from_mime(const QMimeData* mime);

// Runs the drag of a whole random item window: a picture of the window follows the mouse until it is released
// over a window that takes the drop. The drag state is cleared when the drag ends, wherever it ended.
void Run_window_drag(QWidget* window, QWidget* source, const QPoint& grab_px, const Drag_record& drag);
