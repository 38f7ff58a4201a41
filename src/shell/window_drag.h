#pragma once

#include <QString>

struct Drag_record;

// A view window that the user moves as a whole by dragging it (the random item window). The window implements this
// interface beside View. It starts the drag with Drag_record_mime (shell/drag_record.h) of a record that has
// dragging_window set, its random-item slot and the grab point inside it (twips); whichever window receives the drop
// hands the record to Drop_dragged_window, which finds the window by its slot and moves it. Nothing about the drag
// is kept anywhere else.
class Draggable_window {
public:
    virtual ~Draggable_window() = default;
    // Records the window's current horizontal centre (left + width / 2) as the centre it keeps when its next
    // content has another width.
    virtual void Set_previous_center() = 0;
};

// The windows a dragged window may be dropped on. Each places it at the drop point less the grab point, where its
// outline was released; all but a random map's background keep the new centre.
enum class Window_drop_target { background, tag_map, random_map, itself };

// What a drop target does with a drop: true when the drag was a window drag (it is then handled, even when the
// window has closed meanwhile), false when it was something else, which the target handles itself. x, y: the drop
// point in the coordinates of the main window's area, in twips.
bool Drop_dragged_window(const Drag_record& drag, double x, double y, Window_drop_target target);
