/*
 * Writes and closes sticky notes, and turns the view used last or a chosen picture folder into a
 * request for random views. A sticky note is a row of repos recognised by its mark field: creation
 * writes the same constant that closing searches for. The random commands fill a request record
 * and hand it on, and the two folder commands share one picker.
 */
#include "shell/item_menu_commands.h"

#include <QCoreApplication>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/view_events.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/active_view.h"
#include "shell/folder_picker.h"
#include "shell/shell_state.h"
#include "shell/view.h"
#include "shell/window_manager.h"

namespace {

// Stored notes are found again by this exact text, so a changed value would leave existing rows
// out of Close_all_sticky_notes.
const QString kSticky_mark = QStringLiteral("Sticky_Note");
const QString kSticky_category = QStringLiteral("Sticky notes");

// The folder picker, starting in the last picture folder; "" for Cancel. The choice is remembered.
QString Choose_picture_folder() {
    const QString folder = Show_folder_picker(Get_gen_param("last_picture_dir"));
    if (folder.isEmpty()) return QString();
    // Saved only after a real choice, so Cancel keeps the folder remembered before.
    Set_gen_param("last_picture_dir", folder);
    return folder;
}

}  // namespace

qint64 Create_sticky_note() {
    const QString title = Input_box("Title of the note?", "Creating a sticky note");
    if (title.isEmpty()) return 0;
    const QString collection = GLB_collection_name[1];
    qint64 item_nr = 0;
    try {
        // The placeholder row and its filling are one change: a failure (the same note exists) leaves no row.
        Transaction transaction(*GLB_database);
        Recordset_ptr rs;
        item_nr = New_placeholder_item(rs);
        rs->Edit();
        rs->SetField("collection", collection);
        rs->SetField("cat", kSticky_category);
        rs->SetField("item_title", title);
        rs->SetField("mark", kSticky_mark);
        rs->Update();
        transaction.Commit();
    } catch (const App_error& e) {
        // A duplicate key is the expected failure here, a title already in use, and gets a plain
        // message instead of the general error display.
        if (e.number() == Db_err::duplicate_key) {
            Msg_box("A sticky note titled \"" + title + "\" exists already.");
        } else {
            Show_error(e);
        }
        return 0;
    }
    // Comes after the commit, so that whatever reacts to the change finds the finished note and
    // not the placeholder.
    Announce_items_changed();
    Open_item_editor(item_nr, true);
    return item_nr;
}

void Close_all_sticky_notes() {
    const Hourglass_scope busy;
    try {
        const Recordset_ptr rs =
            GLB_database->OpenRecordset("select item_nr from repos where mark = ?", {kSticky_mark});
        for (; !rs->Eof(); rs->MoveNext()) {
            const qint64 nr = rs->Field("item_nr").toLongLong();
            for (int slot = 1; slot <= kEdit_slots; ++slot) {
                View* view = Slot_view(View_kind::edit, slot);
                // An item may be open in several slots, so the search goes on after a hit. A
                // marked item whose window does not report the sticky format stays open.
                if (view && view->Get_item_nr() == nr && view->Get_sticky_format())
                    Close_view(Slot_window(View_kind::edit, slot));
            }
        }
    } catch (const std::exception& e) {
        Show_error(e);
    }
    QCoreApplication::processEvents();
}

void Random_item_from_last_view() {
    Random_item_request request;
    int collection = 0;
    if (Last_view_is(View_kind::table)) {
        collection = GLB_active_table;
    } else if (Last_view_is(View_kind::tag_map)) {
        // The index may lie outside the valid range; the check below then falls back to all items.
        collection = Collection_index(Collection_of_map(GLB_active_colcat));
    } else if (Last_view_is(Single_kind::calendar)) {
        request.sql = "Select * from repos where date_expiry is not null";
        Random_items(request);
        return;
    }
    // Still 0 when the last view was neither a table nor a tag map, which selects the query over
    // the whole of repos.
    if (collection >= 1 && collection <= kCollection_count) {
        request.collection_idx = collection;
        request.sql = Items_of_collection_sql(collection);
    } else {
        request.sql = "Select * from repos";
    }
    Random_items(request);
}

void Random_map_from_pictures_in_folder() {
    const QString folder = Choose_picture_folder();
    if (folder.isEmpty()) return;
    Random_map_request request;
    request.collection_idx = kAll_collections;
    request.picture_folder = folder;
    New_random_map_window(request);
}

void Random_items_from_pictures_in_folder() {
    const QString folder = Choose_picture_folder();
    if (folder.isEmpty()) return;
    // Each window that opens takes the folder from its request.
    Random_item_request request;
    request.collection_idx = kAll_collections;
    request.picture_folder = folder;
    Random_items(request);
}
