/*
 * Remembers which view was activated last and opens other views on the same subject. Activations
 * in the MDI area reach Record_view_activation, which stores the view's name and, for views in
 * slots, the slot. The Open_ functions get the item, query, collection and category of that view
 * through Get_active_window_attributes and turn them into a request for the new window. Without an
 * active view, most of them ask the user for a map instead. The record outlives the window it
 * names, so Last_active_view checks that the view is still open before anything is asked of it.
 */
#include "shell/active_view.h"

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <utility>

#include "core/collections.h"
#include "core/common.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/dialogs.h"
#include "shell/f_ghost.h"
#include "shell/shell_state.h"
#include "shell/view.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"

Active_view_state g_active_view;

void Reset_active_view_state() {
    g_active_view = Active_view_state{};
}

namespace {
const QString kCalendar_sql = QStringLiteral("select * from repos where date_expiry is not null");

// Sets kind only when a name matches, so a caller may read it only after a true result.
bool Kind_of_name(const QString& name, View_kind& kind) {
    for (View_kind k : kView_kinds) {
        if (name.compare(Window_name_of(k), Qt::CaseInsensitive) == 0) {
            kind = k;
            return true;
        }
    }
    return false;
}

// A number outside 1..kCollection_count, such as the 0 that the calendar reports, gives an empty
// text instead of an index outside that range.
QString Collection_name_of(int n) {
    return n >= 1 && n <= kCollection_count ? GLB_collection_name[n] : QString();
}

QString Collection_query(int n) {
    return Items_of_collection_sql(n);
}

// The view activated last while it is still open; the calendar too, which answers less.
View* Last_active_view() {
    View_kind kind;
    if (Last_view_is(Single_kind::tree)) return Single_view(Single_kind::tree);
    if (Kind_of_name(GLB_last_view, kind))
        return Slot_window(kind, GLB_last_view_slot) ? Slot_view(kind, GLB_last_view_slot) : nullptr;
    // A recorded name that matches none of these kinds gives null, and
    // Get_active_window_attributes then reports that there is no active view.
    if (Last_view_is(Single_kind::calendar)) return Single_view(Single_kind::calendar);
    return nullptr;
}

// The active view's attributes for a random view, with the picture folder that its current item names (PICDIR=).
bool Attributes_for_random_view(qint64& item_nr, QString& sql, int& collection_idx, QString& cat, QString& folder) {
    const bool found = Get_active_window_attributes(item_nr, sql, collection_idx, cat);
    // The folder is set in either case, so a request never keeps an earlier one when no view is
    // found.
    View* view = found ? Last_active_view() : nullptr;
    folder = view ? view->picture_folder() : QString();
    return found;
}

template <typename Call>
void For_each_slot_view(View_kind kind, int last, Call call) {
    for (int i = 1; i <= last; ++i) {
        // Each call may close views, this one included: the slot is looked at anew every time.
        if (View* v = Slot_view(kind, i)) call(i, v);
    }
}
}  // namespace

// Builds the query for a choice made in Choose_map. The title is looked at only when the choice
// names a category, and it narrows the query only with with_item: a random item view can start
// from one item, while a random map takes the whole category.
QString Choice_query(const QString& choice, bool with_item) {
    const QString category = Cat_of_map(choice);
    QString sql = Items_of_collection_sql(Collection_of_map(choice), category);
    if (!category.isEmpty()) {
        const QString title = Ref_item_title(choice);
        if (with_item && !title.isEmpty()) sql += " and item_title='" + Sql_quote(title) + "'";
    }
    return sql;
}

void Record_view_activation(QWidget* view) {
    auto* v = dynamic_cast<View*>(view);
    // A widget that is no View leaves the record as it was, so the view used before it still
    // counts as the last active one.
    if (!v) return;
    GLB_last_view = v->window_name();
    View_kind kind;
    int slot = 0;
    // A single window ends here: its name is recorded, but the slot and the active collection and
    // category keep their values from the slot view before it.
    if (!Slot_of_window(view, kind, slot)) return;
    GLB_last_view_slot = slot;
    if (kind == View_kind::tag_map) {
        GLB_active_map = slot;
        GLB_active_colcat = GLB_map_colcat[slot];
    } else if (kind == View_kind::table) {
        // The slot of a table is also the number of its collection, which is why the name can be
        // looked up by slot.
        GLB_active_table = slot;
        GLB_active_colcat = Collection_name_of(slot);
    }
}

// Takes over a map's new key only when that view is the last active one; a change in a background
// window must not replace the key of the window the user works in.
void Record_active_map_key(const QWidget* view, const QString& map_key) {
    const auto* v = dynamic_cast<const View*>(view);
    if (!v || GLB_last_view.compare(v->window_name(), Qt::CaseInsensitive) != 0) return;
    View_kind kind;
    int slot = 0;
    // A view of a slot kind must be the one in the slot recorded; a single window is the one of its name.
    if (Slot_of_window(view, kind, slot) && slot != GLB_last_view_slot) return;
    GLB_active_colcat = map_key;
}

// Compares the recorded name only. A closed window still matches, so a caller that needs the
// window itself must go through Last_active_view.
bool Last_view_is(View_kind kind) {
    return GLB_last_view.compare(Window_name_of(kind), Qt::CaseInsensitive) == 0;
}

bool Last_view_is(Single_kind kind) {
    return GLB_last_view.compare(Single_window_name(kind), Qt::CaseInsensitive) == 0;
}

void Track_view_activation(QMdiArea* area) {
    QObject::connect(area, &QMdiArea::subWindowActivated, area, [](QMdiSubWindow* frame) {
        // Qt passes a null frame when the area loses its active window; the record then stays, so
        // commands still know the last view.
        if (frame && frame->widget()) Record_view_activation(frame->widget());
    });
}

bool Get_active_window_attributes(qint64& item_nr, QString& sql, int& collection_idx, QString& cat) {
    // The outputs are set before the view is looked for, so after a false result they hold no
    // item, empty texts and all collections.
    item_nr = 0;
    sql.clear();
    cat.clear();
    collection_idx = kAll_collections;
    View* view = Last_active_view();
    if (!view) return false;
    // The calendar is not asked for form attributes: it gives its current item, while the query is
    // fixed and collection 0 marks that it belongs to no single collection.
    if (Last_view_is(Single_kind::calendar)) {
        item_nr = view->Get_item_nr();
        sql = kCalendar_sql;
        collection_idx = 0;
        cat.clear();
    } else {
        view->form_attributes(item_nr, sql, collection_idx, cat);
    }
    return true;
}

void Open_table_view() {
    qint64 item_nr;
    QString sql, cat;
    int collection_idx;
    Table_request request;
    if (!Get_active_window_attributes(item_nr, sql, collection_idx, cat)) {
        const std::optional<QString> choice = Choose_map();
        if (!choice) return;
        // An empty choice is different from a cancelled one: it stands for all collections here,
        // while the tag map and the random map refuse it.
        if (choice->isEmpty()) {
            Open_table(kAll_collections);
            return;
        }
        request.filter_cat = Cat_of_map(*choice);
        request.filter_title = Ref_item_title(*choice);
        Open_table_of_collection(Collection_of_map(*choice), request);
        return;
    }
    request.item_to_select = item_nr;
    // Collection numbers serve as table slots, so this finds the collection's own table. The 0 of
    // the calendar is no such slot and is left out.
    if (collection_idx != 0 && Slot_in_use(View_kind::table, collection_idx)) {
        // The collection's own table is open already: all collections, as that collection prefers to open.
        if (GLB_coll_open_as_table[kAll_collections]) {
            Open_top_map();
            return;
        }
        request.collection_idx = kAll_collections;
    } else {
        request.filter_cat = cat;
        request.collection_idx = collection_idx;
    }
    Open_table(request);
}

void Open_tag_map_view() {
    qint64 item_nr;
    QString sql, cat;
    int collection_idx;
    if (!Get_active_window_attributes(item_nr, sql, collection_idx, cat)) {
        const std::optional<QString> choice = Choose_map();
        if (!choice) return;
        if (choice->isEmpty()) {
            Msg_box("Invalid selection.");
            return;
        }
        Open_map(*choice);
        return;
    }
    // The most precise subject wins: the item, then the category, then the collection. With
    // neither an item nor a collection, as from a calendar without a current item, nothing opens.
    if (item_nr != 0) {
        Open_map(Map_name_of_item(item_nr), item_nr);
    } else if (collection_idx != 0) {
        if (!cat.isEmpty()) {
            Open_map(Collection_name_of(collection_idx) + ": " + cat);
        } else if (collection_idx == kAll_collections) {
            Open_top_map();
        } else {
            Open_map(Collection_name_of(collection_idx));
        }
    }
}

void Open_tree_view() {
    // The old tree is closed and pending events are handled before the attributes are read, so
    // they are not taken from the tree that is being replaced.
    Unload_single_window(Single_kind::tree);
    QCoreApplication::processEvents();
    Tree_request request;
    qint64 item_nr;
    QString sql, cat;
    int collection_idx;
    if (Get_active_window_attributes(item_nr, sql, collection_idx, cat)) {
        if (item_nr != 0) {
            request.start_item = item_nr;
        } else if (collection_idx != 0) {
            request.colcat = Collection_name_of(collection_idx);
            if (!cat.isEmpty()) request.colcat += ": " + cat;
        }
    }
    // Without an active view the request goes out empty; unlike the other views, the tree does not
    // ask for a map first.
    Open_tree_window(request);
}

void Open_random_map_view() {
    qint64 item_nr = 0;
    QString sql, cat;
    int collection_idx = 0;
    Random_map_request request;
    if (!Attributes_for_random_view(item_nr, sql, collection_idx, cat, request.picture_folder)) {
        // The viewer panel gives no attributes, so it is handled here: with at least one result,
        // its list supplies the pictures and no query is needed.
        if (Last_view_is(Single_kind::viewer_panel) && GLB_viewer_panel_open && Viewer().Viewer_result_count() >= 1) {
            request.picture_folder = kFrom_viewer_list;
            New_random_map_window(request);
            return;
        }
        const std::optional<QString> choice = Choose_map();
        if (!choice) return;
        if (choice->isEmpty()) {
            Msg_box("Invalid selection.");
            return;
        }
        cat = Cat_of_map(*choice);
        collection_idx = Collection_index(Collection_of_map(*choice));
        sql = Choice_query(*choice, false);
    }
    // The calendar reports collection 0; its query spans the collections, so the map is opened as
    // one of all collections.
    if (collection_idx == 0) collection_idx = kAll_collections;
    request.caption = cat;
    request.collection_idx = collection_idx;
    // The view's own query is kept unless it only lists categories. Such a list has no item rows,
    // so it is replaced by the items of the category, of the collection, or of the whole table.
    if (!sql.isEmpty() && !Is_category_list_sql(sql)) {
        request.sql = sql;
    } else if (cat.isEmpty()) {
        request.sql =
            collection_idx == kAll_collections ? QString("Select * from repos") : Collection_query(collection_idx);
    } else {
        request.sql = Items_of_collection_sql(collection_idx, cat);
    }
    New_random_map_window(request);
}

void Open_random_item_view() {
    qint64 item_nr;
    QString sql, cat;
    int collection_idx;
    Random_item_request request;
    // From a random item view the user is asked for a new source instead. The first test then
    // skips the call, so the attributes stay unset and must not be read below this block.
    if (!Last_view_is(View_kind::random_item) &&
        Attributes_for_random_view(item_nr, sql, collection_idx, cat, request.picture_folder)) {
        request.collection_idx = collection_idx;
        if (!sql.isEmpty()) {
            // A category list is replaced by the collection's items only when no category is
            // known; with a category the view's query stands.
            if (!cat.isEmpty() || !Is_category_list_sql(sql)) {
                request.sql = sql;
            } else {
                request.sql = Collection_query(collection_idx);
            }
        } else if (!cat.isEmpty()) {
            request.sql = Items_of_collection_sql(collection_idx, cat);
        } else if (collection_idx == 0 || collection_idx == kAll_collections) {
            request.sql = "Select * from repos ";
        } else {
            request.sql = Collection_query(collection_idx);
        }
        Random_items(request);
        return;
    }
    const std::optional<QString> choice = Choose_map();
    if (!choice) return;
    if (choice->isEmpty()) {
        request.sql = "Select * from repos";
    } else {
        request.colcat = *choice;
        // Here a title in the choice counts: the query is narrowed to that item within its
        // category.
        request.sql = Choice_query(*choice, true);
    }
    Random_items(request);
}

void Open_calendar() {
    qint64 item_nr;
    QString sql, cat;
    int collection_idx;
    Calendar_request request;
    request.item_to_select = Get_active_window_attributes(item_nr, sql, collection_idx, cat) ? item_nr : 0;
    Write_trace("Open_calendar before unload");
    // A calendar already open is told that it is outdated rather than opened again; the item to
    // select is used only for a new window.
    if (Single_view(Single_kind::calendar)) {
        Announce_calendar_outdated();
    } else {
        Open_calendar_window(request);
    }
    Write_trace("Open_calendar after load");
}
