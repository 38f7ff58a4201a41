/*
 * Closes and counts open views by walking the numbered slots of a view kind, from 1 up to its last
 * slot. Close_all_windows chains these closers with the single windows, while the two yes-or-no
 * queries combine slot counts with global open flags. No list of open windows is kept here; slots
 * and flags are read afresh at each call.
 */
#include "shell/view_commands.h"

#include "platform/dialogs.h"
#include "shell/staggered_opening.h"
#include "shell/view_frame.h"
#include "shell/viewer_services.h"
#include "shell/window_slots.h"

namespace {
// The result of Close_view is not used: a view that refuses to close stays open and the loop goes
// on with the next slot.
void Unload_all(View_kind kind, int last) {
    for (int i = 1; i <= last; ++i) {
        if (QWidget* w = Slot_window(kind, i)) Close_view(w);
    }
}

int Count_open(View_kind kind, int last) {
    int n = 0;
    for (int i = 1; i <= last; ++i) {
        if (Slot_in_use(kind, i)) ++n;
    }
    return n;
}
}  // namespace

void Close_all_windows() {
    // Tested before the closings below, which would change the counts. With a table and two random
    // items open, this call leaves the random items alone.
    if (Count_open_tables() == 0 && Count_open_maps() == 0 && !GLB_tree_open) Unload_all_random_items();
    Unload_all_maps();
    Unload_all_tables();
    Unload_all_random_maps();
    for (Single_kind kind : {Single_kind::thumbnails, Single_kind::viewer_panel, Single_kind::toolbar_preferences}) {
        Unload_single_window(kind);
    }
    Viewer().Unload_framed_windows();
    for (Single_kind kind : {Single_kind::pad, Single_kind::tree, Single_kind::calendar, Single_kind::tips,
                             Single_kind::synchronisation}) {
        Unload_single_window(kind);
    }
    Unload_all_edits();
}

void Unload_all_maps() {
    Unload_all(View_kind::tag_map, GLB_map_count);
}

void Unload_all_tables() {
    Unload_all(View_kind::table, kTable_slots);
}

void Unload_all_random_maps() {
    Unload_all(View_kind::random_map, kRandom_map_slots);
}

void Unload_all_random_items() {
    // Windows still to come would open into the emptied main window.
    Cancel_staggered_openings();
    Unload_all(View_kind::random_item, kRandom_item_slots);
}

void Unload_all_edits() {
    Unload_all(View_kind::edit, kEdit_slots);
}

int Count_open_maps() {
    return Count_open(View_kind::tag_map, GLB_map_count);
}

int Count_open_tables() {
    return Count_open(View_kind::table, kTable_slots);
}

bool Any_window_open() {
    return Count_open_tables() > 0 || Count_open(View_kind::random_map, kRandom_map_slots) > 0 ||
           Count_open(View_kind::random_item, kRandom_item_slots) > 0 || Count_open_maps() > 0 || GLB_list_open ||
           GLB_file_search_open || GLB_global_find_open;
}

bool Any_view_open() {
    return Any_window_open() || Count_open(View_kind::edit, kEdit_slots) > 0 || GLB_calendar_open || GLB_tree_open ||
           GLB_pad_open;
}

void Show_not_available(const QString& what) {
    QString name = what;
    // Menu texts mark their shortcut letter with "&", so "&Calendar" is shown as "Calendar".
    name.remove('&');
    Msg_box("\"" + name.trimmed() + "\" is not available yet.");
}
