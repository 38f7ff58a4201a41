/*
 * Holds the one slide table and show state of the program and changes them in place, so the GLB_
 * references to their members stay valid.
 */
#include "pictures/slide_table.h"

Slide_table g_slides;
Show_state g_show;

// The current slide, start index and seen counter keep their values.
void Slide_table::clear() {
    GLB_slide_paths.clear();
    GLB_slide_seen.clear();
    GLB_slide_datetimes.clear();
}

void Slide_table::add(const QString& path, bool seen, const QDateTime& datetime) {
    GLB_slide_paths.append(path);
    GLB_slide_seen.append(seen);
    GLB_slide_datetimes.append(datetime);
}

void Slide_table::clear_seen() {
    GLB_slide_seen.fill(false);
}

void Show_state::clear_history() {
    GLB_slide_history.fill(0);
    GLB_history_pos = 0;
}

void Reset_slide_state() {
    g_slides = Slide_table{};
    g_show = Show_state{};
}

void Repeat_current_slide() {
    // From slide 3 this stores 2, so a forward step in table order gives 3 again.
    g_slides.set_current(g_slides.current() - 1);
    g_show.set_backward(false);
}

bool Is_deleted_path(const QString& path) {
    return !path.isEmpty() && GLB_deleted_paths.contains(path);
}

void Add_deleted_path(const QString& path) {
    GLB_deleted_paths.append(path);
}
