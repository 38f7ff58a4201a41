#include "items/sticky_notes.h"

#include <QCoreApplication>

#include "core/common.h"
#include "core/database.h"
#include "items/edit_saving.h"
#include "items/f_edit.h"
#include "shell/window_manager.h"

void Open_sticky_note(qint64 item_nr) {
    if (item_nr == 0) return;
    Open_edit_window(item_nr, true);
}

void Open_all_sticky_notes() {
    std::vector<qint64> items;
    try {
        const Hourglass_scope busy;
        items = Sticky_note_items(Open_database());
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    for (const qint64 item_nr : items) {
        // Its closing asks about unsaved edits; a note that could not save them stays open and is brought forward.
        if (f_edit* open = Open_editor_of(item_nr, true)) {
            Close_view(open);
            QCoreApplication::processEvents();
        }
        if (!Open_edit_window(item_nr, true) && Lowest_free_slot(View_kind::edit) == 0) break;
    }
    QCoreApplication::processEvents();
}
