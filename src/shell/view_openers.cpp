/*
 * Opens maps, tables, item editors, random views and the windows that exist once. Public openers
 * turn a key, number or name into one request struct and a place, which is a numbered slot or a
 * single window's kind. Create_view then builds the window with the factory registered for that
 * request type, and Load_and_tell runs its loading and shows a refusal. The slot has to be settled
 * before the factory runs, because the request carries it into the window. Maps depend on
 * GLB_map_count and GLB_map_colcat, which Open_map writes and later searches to find a map that is
 * open already.
 */
#include "shell/view_openers.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <utility>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "shell/folder_picker.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preferences.h"
#include "shell/staggered_opening.h"
#include "shell/view_commands.h"
#include "shell/view_frame.h"
#include "shell/view_registry.h"
#include "shell/window_slots.h"

namespace {
// Slots count from 1, so 0 is free to mean "none" and callers test for it before creating
// anything.
int First_free_slot(View_kind kind, const QString& message) {
    if (const int slot = Lowest_free_slot(kind)) return slot;
    // Refusing the new window keeps everything the user has open.
    Msg_box(message);
    return 0;
}

// A new map takes a slot number not used since the database was opened; once all have been used, closed slots are
// taken again, so a long session never runs out while fewer than the whole table are open at once.
int New_map_slot() {
    // With GLB_map_count at 3 the search starts at slot 4, even when slot 2 has been closed. Once
    // the count equals kMap_slots the loop does not run, and the fallback below hands out the
    // lowest closed slot, or 0 when there is none.
    for (int i = GLB_map_count + 1; i <= kMap_slots; ++i) {
        if (!Slot_in_use(View_kind::tag_map, i)) return i;
    }
    return Lowest_free_slot(View_kind::tag_map);
}

// Runs a new window's life cycle; a window that refused with a reason has it shown.
QWidget* Load_and_tell(QWidget* view, const View_place& place) {
    // A null window with an empty reason stays silent here, which leaves a window free to tell the
    // user itself without a second message.
    QString why;
    QWidget* w = Load_view(view, place, &why);
    if (!w && !why.isEmpty()) Msg_box(why, Mb::ok_only | Mb::exclamation);
    return w;
}

// Creates a view through its kind's factory and runs its life cycle; a kind without a factory is not available.
template <class Request>
QWidget* Create_view(const Request& request, const View_place& place, const QString& caption) {
    // Calling an empty std::function throws std::bad_function_call, so the factory is tested
    // before it is used.
    const View_factory<Request>& factory = Registered_view_factory<Request>();
    if (!factory) {
        Show_not_available(caption);
        return nullptr;
    }
    return Load_and_tell(factory(request), place);
}

// An open single window is brought forward (and shown again: some hide themselves after their work); with anew it
// is closed first. False when one stays open after that: the caller has nothing to create.
bool Front_single(Single_kind kind, bool anew, QWidget*& open) {
    // The result says whether to create a window; open carries the answer when it is false. After
    // a refused close, open holds the window that refused, and it is not raised.
    open = nullptr;
    if (anew && !Unload_single_window(kind)) {
        open = Single_window(kind);
        return false;
    }
    if (QWidget* w = Single_window(kind)) {
        Show_view(w);
        open = w;
        return false;
    }
    return true;
}

// A single window that takes a request.
template <class Request>
QWidget* Open_single(const Request& request, bool anew = false) {
    // The kind comes from the request's type at compile time, so a request cannot be paired with
    // the wrong window.
    constexpr Single_kind kind = Single_window_of<Request>::kind;
    QWidget* open = nullptr;
    if (!Front_single(kind, anew, open)) return open;
    return Create_view(request, View_place::single(kind), Single_declaration(kind).caption);
}
}  // namespace

void Open_map(const QString& reference, qint64 start_item) {
    if (reference.isEmpty()) return;
    // Tested before the loop below closes anything, so that an open map is not lost when no new
    // one can be made.
    if (!Registered_view_factory<Map_request>()) {
        Show_not_available("Tag map");
        return;
    }
    QString item_part;
    const QString map_part = Split_map_reference(reference, item_part);
    // Only the map part is compared, without regard to case: references to two items of one map
    // count as the same map. If the open map refuses to close, nothing new opens and the old one
    // stays.
    for (int i = 1; i <= GLB_map_count; ++i) {
        if (!Slot_in_use(View_kind::tag_map, i)) continue;
        if (GLB_map_colcat[i].compare(map_part, Qt::CaseInsensitive) != 0) continue;
        if (QWidget* w = Slot_window(View_kind::tag_map, i); w && !Close_view(w)) return;
    }
    const int slot = New_map_slot();
    if (slot == 0) {
        Msg_box("No more tag maps can be opened: " + QString::number(kMap_slots) +
                " are open. Close some of them first.");
        return;
    }
    // GLB_map_count is the highest slot taken, not the number of open maps. Taking slot 4 at a
    // count of 3 raises it to 4; reusing slot 2 later leaves it at 4. Lowering it would hide the
    // higher slots from the search above.
    GLB_map_count = std::max(GLB_map_count, slot);
    Set_map_colcat(slot, map_part);

    Hourglass_scope busy;
    try {
        QPointer<QWidget> w = Create_view(Map_request{slot, reference, start_item},
                                          View_place::slot_of(View_kind::tag_map, slot), "Tag map");
        // A map that refused (nothing to show, too many tags) has said why itself.
        if (!w) return;
        Update_tile_menu();
        // The events are processed so that the restored main window can take its size before the
        // caller goes on. Other handlers may run during this call.
        if (MDIForm1* main = Mdiform(); main && main->isMinimized()) {
            main->showMaximized();
            QCoreApplication::processEvents();
        }
    } catch (const App_error& e) {
        // App_error comes first because its number is needed: object_unloaded ends the opening
        // without a message, and other errors are shown.
        if (e.number() != Err::object_unloaded) Show_error(e);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

void Open_top_map() {
    Open_map(kTop_map_key);
}

// A colon marks a map key; a name without one is looked up as a collection and opens as a table.
void Open_map_or_collection(const QString& name, bool) {
    if (name.contains(':')) {
        Open_map(name);
        return;
    }
    if (!Find_collection(name, true)) Msg_box("\"" + name + "\" not found");
}

// True means that the name was found, not that a table opened: a table that refuses to close still
// gives true. The first match wins.
bool Find_collection(const QString& name, bool open) {
    Hourglass_scope busy;
    for (int i = 1; i <= kCollection_count; ++i) {
        if (GLB_collection_name[i].compare(name, Qt::CaseInsensitive) != 0) continue;
        if (open) Open_table(i);
        return true;
    }
    return false;
}

void Open_map_by_hot_key(const QString& key) {
    // An empty key would otherwise match the first collection that has no hot key.
    if (key.isEmpty()) return;
    for (int i = 1; i <= kCollection_count; ++i) {
        if (GLB_collection_hot_key[i].compare(key, Qt::CaseInsensitive) != 0) continue;
        if (i == kAll_collections) {
            Open_top_map();
        } else {
            Open_map(GLB_collection_name[i]);
        }
        return;
    }
}

void Carica_start_maps(bool show_message) {
    if (!GLB_database) throw App_error(91, "Object variable or With block variable not set");
    QStringList keys;
    {
        // The keys are copied out and the recordset is let go at the end of this block, so no map
        // opens while the rows are being walked.
        Recordset_ptr rs = GLB_database->OpenRecordset("Select * from map_params where param='#start_map'");
        for (; !rs->Eof(); rs->MoveNext()) keys << rs->Field("colcat").toString();
    }
    for (const QString& colcat : keys) {
        // A stored key whose map no longer exists is passed over silently, except "top map", which
        // has an opener of its own.
        if (Map_exists(colcat, true)) {
            Open_map(colcat);
        } else if (colcat.compare("top map", Qt::CaseInsensitive) == 0) {
            Open_top_map();
        }
    }
    if (keys.isEmpty() && show_message) {
        Msg_box(
            "No start map is defined. To define a start map, open a map and call the function \"set this map as "
            "start map\".");
    }
}

void Open_table(const Table_request& request) {
    // The collection index is also the table's slot, which is what keeps a collection to one
    // table. Index 0 becomes 45, all collections; -1 throws, and as this stands outside the try
    // block the error reaches the caller.
    const int n = request.collection_idx == 0 ? kAll_collections : request.collection_idx;
    if (n < 1 || n > kTable_slots) throw App_error(Err::subscript_out_of_range, "Subscript out of range");
    if (QWidget* old = Slot_window(View_kind::table, n)) {
        // A table that refuses to close stays as it is.
        if (!Close_view(old)) return;
    }
    // The window must see the corrected index, so it gets a copy with 45 in place of 0.
    Table_request r = request;
    r.collection_idx = n;
    try {
        Create_view(r, View_place::slot_of(View_kind::table, n), "Table view");
    } catch (const std::exception& e) {
        // The table reports its own troubles; the opener goes on.
        Write_trace(QString("Open_table - error ignored: ") + e.what());
    }
}

void Open_table(int n) {
    Table_request request;
    request.collection_idx = n;
    Open_table(request);
}

void Open_table_of_collection(const QString& collection_name, Table_request request) {
    // If the index comes back as 0, Open_table takes it as all collections.
    request.collection_idx = Collection_index(collection_name);
    Open_table(request);
}

void Open_table_at_item(qint64 item_nr) {
    Recordset_ptr rs;
    if (Query_count("Select * from repos where item_nr=" + QString::number(item_nr), rs) == 0) return;
    Table_request request;
    request.filter_cat = rs->Field("cat").toString();
    request.item_to_select = rs->Field("item_nr").toLongLong();
    Open_table_of_collection(rs->Field("collection").toString(), request);
}

void Open_table_of_map(const QString& map_key) {
    Table_request request;
    request.filter_cat = Cat_of_map(map_key);
    Open_table_of_collection(Collection_of_map(map_key), request);
}

// Uses the slot of the all-collections table, so a table open there is closed first.
void Show_deadlines() {
    Table_request request;
    request.collection_idx = kAll_collections;
    request.deadlines_mode = true;
    Open_table(request);
}

void Open_collection(int n, bool alt, bool add_new, bool force_table, bool new_item) {
    if (n < 1 || n > kCollection_count) return;
    // A true GLB_coll_open_as_table[n] leads to the map, a false one to the table. alt flips the
    // choice, then add_new and force_table override it: stored false with alt gives the map, but
    // with add_new as well it gives the table.
    bool as_map = GLB_coll_open_as_table[n];
    if (alt) as_map = !as_map;
    if (add_new || force_table) as_map = false;
    if (as_map) {
        if (n == kAll_collections) {
            Open_top_map();
        } else {
            Open_map(GLB_collection_name[n]);
        }
        return;
    }
    Table_request request;
    request.collection_idx = n;
    if (new_item) request.find_text = kNew_item;
    request.add_on_open = add_new;
    Open_table(request);
}

void Open_map_view(const QString& map_key, bool alt) {
    const int n = Collection_index(Collection_of_map(map_key));
    // Unlike Open_table_of_collection, a key without a known collection opens nothing.
    if (n == 0) return;
    bool as_map = GLB_cat_open_as_table[n];
    if (alt) as_map = !as_map;
    if (!as_map) {
        Open_table_of_map(map_key);
    } else if (n == kAll_collections) {
        Open_top_map();
    } else {
        Open_map(map_key);
    }
}

QString Items_of_collection_sql(int n, const QString& cat) {
    // Only 1 to 44 name a collection; 0, 45 and anything out of range pass an empty name, which
    // sets no condition.
    return Items_of_collection_sql(n >= 1 && n < kAll_collections ? GLB_collection_name[n] : QString(), cat);
}

QString Items_of_collection_sql(const QString& collection, const QString& cat) {
    // Each condition is added on its own and joined at the end, so no "where" is left dangling:
    // neither gives "Select * from repos", both give "... where collection=... and cat=...".
    QStringList where;
    if (!collection.isEmpty() && Collection_index(collection) != kAll_collections)
        where << "collection=" + Sql_literal(collection);
    if (!cat.isEmpty()) where << "cat=" + Sql_literal(cat);
    QString sql = QStringLiteral("Select * from repos");
    if (!where.isEmpty()) sql += " where " + where.join(" and ");
    return sql;
}

void New_random_map_window(Random_map_request request) {
    const int slot = Free_random_map_slot();
    // The user has been told by Free_random_map_slot already.
    if (slot == 0) return;
    request.slot = slot;
    Hourglass_scope busy;
    Create_view(request, View_place::slot_of(View_kind::random_map, slot), "Random map");
}

void Random_map_of_collection(int n) {
    if (n < 1 || n > kCollection_count) return;
    Random_map_request request;
    request.collection_idx = n;
    request.sql = Items_of_collection_sql(n);
    New_random_map_window(request);
}

void Random_items(Random_item_request request) {
    int count = 0;
    for (;;) {
        const QString answer = Input_box("How many items do you want?");
        if (answer.isEmpty()) return;
        if (!Is_numeric_text(answer)) continue;
        const double value = Lenient_number(answer);
        // The range is tested before rounding, so 0.6 and 10.4 are asked for again instead of
        // becoming 1 and 10. An empty answer is the way out of the loop.
        if (value < 1 || value > 10) continue;
        count = static_cast<int>(Round_whole(value));
        break;
    }
    if (!Registered_view_factory<Random_item_request>()) {
        Show_not_available("Random item");
        return;
    }
    if (request.sql.isEmpty() && request.picture_folder.isEmpty()) {
        Msg_box("GLB_sql empty");
        return;
    }
    // The request is captured by value because later calls come from the event loop, after this
    // function has returned. For the same reason the factory and a free slot are looked up anew
    // for each window. A count of 3 gives windows at about 0, 2000 and 4000 ms.
    Open_staggered(count, kRandom_item_spacing_ms, [request] {
        if (!Registered_view_factory<Random_item_request>()) return false;
        Random_item_request r = request;
        r.slot = Free_random_item_slot();
        if (r.slot == 0) return false;
        Hourglass_scope busy;
        // A window that found nothing to show has said so and closed; the others still come.
        Create_view(r, View_place::slot_of(View_kind::random_item, r.slot), "Random item");
        return true;
    });
}

void Random_item_of_collection(int n) {
    Random_item_request request;
    request.collection_idx = n;
    request.sql = Items_of_collection_sql(n);
    Random_items(request);
}

int Free_edit_slot() {
    return First_free_slot(View_kind::edit, "No more edit forms loadable");
}

int Free_random_map_slot() {
    return First_free_slot(View_kind::random_map, "No more random map forms loadable");
}

int Free_random_item_slot() {
    return First_free_slot(View_kind::random_item, "No more random item forms loadable");
}

QWidget* Open_item_editor(qint64 item_nr, bool sticky) {
    Edit_request request;
    request.item_nr = item_nr;
    request.sticky = sticky;
    return Open_item_editor(request);
}

QWidget* Open_item_editor(Edit_request request) {
    if (!Registered_view_factory<Edit_request>()) {
        Show_not_available("Item editor");
        return nullptr;
    }
    request.slot = Free_edit_slot();
    if (request.slot == 0) return nullptr;
    return Create_view(request, View_place::slot_of(View_kind::edit, request.slot), "Item editor");
}

QWidget* Open_single_window(Single_kind kind, bool anew) {
    // Kinds that take a request go through Open_single with an empty one; the rest share the plain
    // factory path below. With no default label, a compiler that checks enum switches can point
    // out a newly added kind.
    switch (kind) {
        case Single_kind::calendar:
            return Open_single(Calendar_request{}, anew);
        case Single_kind::tree:
            return Open_single(Tree_request{}, anew);
        case Single_kind::map_list:
            return Open_single(Map_list_request{}, anew);
        case Single_kind::pad:
        case Single_kind::file_search:
        case Single_kind::global_find:
        case Single_kind::viewer_panel:
        case Single_kind::thumbnails:
        case Single_kind::tips:
        case Single_kind::synchronisation:
        case Single_kind::toolbar_preferences:
        case Single_kind::create_map:
        case Single_kind::print_calendar:
            break;
    }
    QWidget* open = nullptr;
    // An open window comes forward even when its factory is gone, since the factory is looked up
    // only afterwards.
    if (!Front_single(kind, anew, open)) return open;
    const Single_window_factory* factory = Registered_single_window_factory(kind);
    if (!factory) {
        Show_not_available(Single_declaration(kind).caption);
        return nullptr;
    }
    return Load_and_tell((*factory)(), View_place::single(kind));
}

// The request reaches a newly created calendar only; one that is open already is just brought
// forward.
void Open_calendar_window(const Calendar_request& request) {
    Open_single(request);
}

void Open_tree_window(const Tree_request& request) {
    Open_single(request);
}

void Open_map_list(const Map_list_request& request) {
    // Opened anew because a list merely brought forward would keep its old find text.
    Open_single(request, true);
}

void Open_image_viewer_panel() {
    Open_single_window(Single_kind::viewer_panel);
}
