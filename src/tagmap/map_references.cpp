/*
 * Links maps through rows of repos: inserting references, copying items between maps, building
 * reference text for the clipboard and pointing an item at a map made from its content. Inserting
 * and copying take two steps: a menu command stores its window's slot in g_map_links, and a later
 * call for the window the user picks does the work for the waiting one. The completing functions
 * zero the slot before they look up the window, so one attempt ends the mode even when it fails.
 * Message boxes and announcements may close windows, hence the QPointer tests after them.
 */
#include "tagmap/map_references.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "core/common.h"
#include "core/database.h"
#include "core/items_from_content.h"
#include "core/maps.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/map_chooser.h"
#include "shell/view_requests.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_windows.h"
#include "tagmap/tag_positions.h"
#include "tagmap/tagmap_host.h"

Map_link_state g_map_links;

void Reset_map_link_state() {
    // The GLB_ names in the header are references to the fields of this object, so a reset assigns
    // into it and those names see the zeros at once.
    g_map_links = Map_link_state{};
}

namespace {
bool Row_exists(const QString& collection, const QString& cat, const QString& title) {
    return !Open_database()
                .OpenRecordset("select item_nr from repos where collection=? and cat=? and item_title=?",
                               {collection, cat, title})
                ->Eof();
}

const Tag* Current_tag(const f_tagmap& map) {
    // idx counts from 1; 0 or a number past the last item gives nullptr. The pointer returned
    // leads into the model, so it must not be kept across anything that may lay the map out again.
    const int i = map.idx();
    if (i < 1 || i > map.model.VL_nr_items) return nullptr;
    return &map.model.tag(i);
}

// The activation and focus that return to this map as the message box closes must not complete the mode at once.
void Arm_after_the_box(int& waiting, f_tagmap& map) {
    QPointer<f_tagmap> self(&map);
    // The slot is stored only after the pending events have run: with waiting still 0, a
    // completing call they trigger returns at its first test. They may also destroy the window, so
    // self is tested before map is touched.
    QCoreApplication::processEvents();
    if (self && !map.VL_unloading) waiting = map.VL_slot;
}

void To_clipboard(const QString& text) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}
}  // namespace

void m_insert_reference_to_another_map_Click(f_tagmap& map) {
    // Collection maps are let through here, unlike in copying, because Complete_insert_reference
    // gives the new row a category of its own there.
    if (map.model.map.VL_is_top_map) {
        Msg_box("Operation not allowed in top map.", Mb::ok_only);
        return;
    }
    const QString text =
        "To insert reference to another tag map, press OK and click on the top bar of the tag map to be referred "
        "to.\r\nTo insert reference to a given item of a tag map, press OK and click on the item to be referred to.";
    if (Msg_box(text, Mb::ok_cancel, "Inserting reference to another map") != Mb::ok) return;
    Arm_after_the_box(GLB_reference_waiting_map, map);
}

void m_copy_items_from_another_map_Click(f_tagmap& map) {
    if (map.model.map.VL_is_top_map) {
        Msg_box("Operation not allowed in top map.", Mb::ok_only);
        return;
    }
    if (map.model.map.VL_is_collection_map) {
        Msg_box("Operation not allowed in collection map.", Mb::ok_only);
        return;
    }
    const QString text =
        "To copy items from another tag map, press OK and click on the top bar of the tag map you want to copy the "
        "items from.";
    if (Msg_box(text, Mb::ok_cancel, "Copying items from another map") != Mb::ok) return;
    Arm_after_the_box(GLB_copy_waiting_map, map);
}

bool Complete_insert_reference(f_tagmap& map, const QString& reference_text) {
    const int waiting_slot = GLB_reference_waiting_map;
    if (waiting_slot <= 0) return false;
    GLB_reference_waiting_map = 0;
    f_tagmap* waiting = Map_window_in_slot(waiting_slot);
    // The lookup gives nullptr when the waiting window has closed since. Picking the waiting map
    // itself cancels the mode, as the slot is already 0.
    if (!waiting || waiting == &map) return false;
    const QString title =
        map.model.map.VL_is_top_map ? kReference_prefix + kTop_map_key : kReference_prefix + reference_text;
    const QString key = waiting->model.map.VL_colcat;
    const QString collection = Collection_of_map(key);
    // With "Films: Noir" picked, a waiting map "Books: Novels" gets a row in category Novels
    // titled "> Films: Noir". A waiting collection map gets that text as both category and title,
    // so the reference stands there as a category.
    const QString cat = Is_collection_map(key) ? title : Cat_of_map(key);
    if (collection.isEmpty() || cat.isEmpty()) return false;
    if (Row_exists(collection, cat, title)) {
        Msg_box("Reference already present.", Mb::ok_only);
        return false;
    }
    try {
        Open_database().Execute("insert into repos (collection, cat, item_title, item_content) values (?,?,?,?)",
                                {collection, cat, title, title});
    } catch (const App_error& e) {
        // The insert can still meet a duplicate that the test above did not find. Only that error
        // becomes a message; the others go on to the caller.
        if (e.number() != Db_err::duplicate_key) throw;
        Msg_box("Reference already present.", Mb::ok_only);
        return false;
    }
    QPointer<f_tagmap> w(waiting);
    // The map clicked on is unchanged, unless it shows the map that received the reference.
    Announce_items_changed(Same_text(map.model.map.VL_colcat, key) ? QString() : map.model.map.VL_colcat);
    // Once the click that chose the reference has been handled, or it would take the focus back.
    QTimer::singleShot(0, [w, waiting_slot] {
        // The waiting window can close before the timer fires, so the lambda holds a QPointer and
        // the slot number, not a reference to the window.
        if (w && !w->VL_unloading) Current_tagmap_host().focus_map(waiting_slot);
    });
    // Drops a slot that was stored while the change was being announced.
    GLB_reference_waiting_map = 0;
    return true;
}

bool Complete_copy_items(f_tagmap& map) {
    const int waiting_slot = GLB_copy_waiting_map;
    if (waiting_slot <= 0) return false;
    GLB_copy_waiting_map = 0;
    f_tagmap* waiting = Map_window_in_slot(waiting_slot);
    if (!waiting || waiting == &map) return false;
    const QString to_collection = Collection_of_map(waiting->model.map.VL_colcat);
    const QString to_cat = Cat_of_map(waiting->model.map.VL_colcat);
    // A waiting map without rows in repos, for instance one deleted since the mode was armed,
    // receives nothing.
    if (Open_database()
            .OpenRecordset("select item_nr from repos where collection=? and cat=?", {to_collection, to_cat})
            ->Eof()) {
        return false;
    }
    if (!map.model.map.VL_is_top_map) {
        Recordset_ptr rows =
            Open_database().OpenRecordset("select item_nr, item_title from repos where collection=? and cat=?",
                                          {map.model.map.VL_collection, map.model.map.VL_cat});
        // Commit comes after the whole loop, so an error halfway does not commit a partial copy.
        Transaction tx(Open_database());
        for (; !rows->Eof(); rows->MoveNext()) {
            const QString title = Text_or_empty(rows->Field("item_title"));
            // Titles the target already has are skipped, so repeating a copy adds just what is
            // missing: with A and B in the source and B in the target, only A is inserted.
            if (Row_exists(to_collection, to_cat, title)) continue;
            // The new row is selected from the source row by item_nr, so order, dates, mark and
            // item_id pass over inside the database. The content is a literal, not the source's
            // content.
            Open_database().Execute(
                "insert into repos (collection, cat, item_title, item_content, seq, date_expiry, date_remind, "
                "date_notified, mark, item_id) select ?, ?, item_title, '', seq, date_expiry, date_remind, "
                "date_notified, mark, item_id from repos where item_nr=?",
                {to_collection, to_cat, rows->Field("item_nr")});
        }
        tx.Commit();
    }
    QPointer<f_tagmap> self(&map);
    Announce_items_changed();
    // The focus goes to the map copied from, whereas inserting a reference returns it to the
    // waiting map. The announcement may have destroyed this window, so self is tested first.
    if (self) Current_tagmap_host().focus_map(map.VL_slot);
    return true;
}

void m_build_reference_to_this_map_and_copy_it_to_clipboard_Click(f_tagmap& map) {
    To_clipboard(kReference_prefix + map.model.map.VL_collection + ": " + map.model.map.VL_cat);
}

void m_build_reference_to_this_item_and_copy_it_to_clipboard_Click(f_tagmap& map) {
    const Tag* t = Current_tag(map);
    // Gives "> Books: Novels.Dune" for the current item Dune. Without a current item the text ends
    // with the point.
    To_clipboard(kReference_prefix + map.model.map.VL_collection + ": " + map.model.map.VL_cat + "." +
                 (t ? t->title : QString()));
}

void m_Create_items_from_content_Click(f_tagmap& map) {
    const Tag* t = Current_tag(map);
    if (!t) return;
    // Copied now because t may no longer be valid once the call below has run; the number finds
    // the item again afterwards.
    const qint64 item_nr = t->item_nr;
    QString collection, cat;
    QPointer<f_tagmap> self(&map);
    Create_items_from_content(t->content, map.model.map.VL_collection, t->title, collection, cat);
    // An empty cat means there is no new map to point to, so the question is not asked.
    if (!self || cat.isEmpty()) return;
    if (Msg_box("Do you want to replace content of current item with pointer to the new tag map?",
                Mb::yes_no + Mb::question) != Mb::yes) {
        return;
    }
    if (!self || map.VL_unloading) return;
    // The map may have been laid out again meanwhile: the item is found by its number.
    for (int i = 1; i <= map.model.VL_nr_items; ++i) {
        Tag& tag = map.model.tag(i);
        // An item numbered 0 cannot be told from others without a number, so no content is
        // replaced for it.
        if (item_nr == 0 || tag.item_nr != item_nr) continue;
        tag.content = kReference_prefix + collection + ": " + cat;
        // Saving comes before the announcement, so that windows rereading the rows find the
        // pointer. The loop then ends, since the announcement may have changed the model it walks
        // through.
        Save_map_items(map);
        Announce_items_changed();
        break;
    }
}

QStringList Other_maps_with_title(const QString& title, const QString& collection, const QString& cat) {
    QStringList out;
    Recordset_ptr rs =
        Open_database().OpenRecordset("select collection, cat, item_title from repos where item_title=?", {title});
    // The limit counts the entries kept, not the rows read: rows of the map itself, skipped below,
    // do not use it up.
    for (; !rs->Eof() && out.size() < kMap_list_max; rs->MoveNext()) {
        const QString c = Text_or_empty(rs->Field("collection"));
        const QString k = Text_or_empty(rs->Field("cat"));
        if (Same_text(c, collection) && Same_text(k, cat)) continue;
        out << c + ": " + k + "." + Text_or_empty(rs->Field("item_title"));
    }
    return out;
}

void m_show_other_topics_with_similar_item_Click(f_tagmap& map) {
    const Tag* t = Current_tag(map);
    if (!t) return;
    const QStringList list = Other_maps_with_title(t->title, map.model.map.VL_collection, map.model.map.VL_cat);
    if (list.isEmpty()) {
        Msg_box("No other maps exist with same item.", Mb::ok_only);
        return;
    }
    Map_list_request request;
    request.preset_list = list;
    Current_tagmap_host().open_map_list(request);
}
