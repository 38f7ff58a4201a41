/*
 * Turns the navigation commands of a tag map into requests to open or close other windows. A
 * handler reads the map's identity and, where it matters, the current tag, builds a map key or a
 * request structure from them, and passes it to Current_map_views(), which is either the installed
 * Map_views or the default one that calls the shell. Refreshing and content editing go to the map
 * window itself instead. Openings of child maps can nest, so the calls share a set of keys and a
 * depth counter kept at file level.
 */
#include "tagmap/map_navigation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include "core/collections.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/dialogs.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"
#include "tagmap/f_tagmap.h"

namespace {
Map_views g_default_views;
// Not owned: an installed object must outlive its use here, and setting nullptr brings back
// g_default_views.
Map_views* g_views = nullptr;

// The map keys being opened by the present chain of child-map openings (lower case).
QSet<QString> g_cascade;
// Raised on entry to Open_child_maps and lowered at its end; the call that brings it back to 0
// empties g_cascade.
int g_cascade_depth = 0;

bool Is_filler(const Tag& t) {
    return Same_text(t.title, kFiller_title);
}

bool Is_reference(const QString& title) {
    return title.startsWith(kReference_prefix);
}

// Returns a reference into the map's own tags, so the callers copy what they need from it before
// they open another window.
const Tag& Current_tag(const f_tagmap& map) {
    return map.model.tag(map.idx());
}

QString Map_part(const QString& reference) {
    QString item_part;
    return Split_map_reference(reference, item_part);
}
}  // namespace

void Map_views::open_map(const QString& reference, qint64 start_item) {
    Open_map(reference, start_item);
}
void Map_views::open_top_map() {
    Open_top_map();
}
void Map_views::open_table(const Table_request& request) {
    Open_table(request);
}
void Map_views::open_random_map(const Random_map_request& request) {
    New_random_map_window(request);
}
void Map_views::open_random_items(const Random_item_request& request) {
    Random_items(request);
}
void Map_views::open_sticky_note(qint64 item_nr) {
    Open_item_editor(item_nr, true);
}
// Returns a snapshot, so a caller may close maps while walking through it. The loop stops at the
// smaller of GLB_map_count and kMap_slots, and slots count from 1.
QList<std::pair<int, QString>> Map_views::open_maps() const {
    QList<std::pair<int, QString>> maps;
    for (int slot = 1; slot <= GLB_map_count && slot <= kMap_slots; ++slot) {
        if (Slot_in_use(View_kind::tag_map, slot)) maps.append({slot, GLB_map_colcat[slot]});
    }
    return maps;
}
void Map_views::close_map(int slot) {
    if (QWidget* w = Slot_window(View_kind::tag_map, slot)) Close_view(w);
}

void Set_map_views(Map_views* views) {
    g_views = views;
}

Map_views& Current_map_views() {
    return g_views ? *g_views : g_default_views;
}

QString Rows_of_collection_sql(const QString& collection) {
    return "select * from repos where collection=" + Sql_literal(collection);
}

// The result ends inside the where clause, which lets Random_item_view_of_selected_tag append a
// further " and" condition.
QString Rows_of_category_sql(const QString& collection, const QString& cat) {
    return Rows_of_collection_sql(collection) + " and cat=" + Sql_literal(cat);
}

// On the top map the titles are collection names and serve as keys unchecked, even with
// only_existing. Elsewhere a reference gives the text behind its prefix and a plain title is
// joined to the collection.
QStringList Child_map_keys(const f_tagmap& map, bool only_existing) {
    const Map_identity& id = map.model.map;
    QStringList keys;
    const int n = map.model.VL_nr_items;
    for (int i = 1; i <= n; ++i) {
        const Tag& t = map.model.tag(i);
        if (Is_filler(t)) continue;
        QString key;
        if (id.VL_is_top_map) {
            keys << t.title;
            continue;
        }
        if (Is_reference(t.title)) {
            key = t.title.mid(kReference_prefix.size());
        } else {
            // Collection "Books" with tag "Poetry" gives "Books: Poetry". On a category map an
            // item title is tried as a category name in the same way, so without only_existing the
            // list can hold keys that have no map.
            key = id.VL_collection + ": " + t.title;
        }
        if (!only_existing || Map_exists(key, true)) keys << key;
    }
    return keys;
}

// Skips the existence check, so an open child map whose key no longer has items is still listed
// for closing.
QStringList Child_map_keys_to_close(const f_tagmap& map) {
    return Child_map_keys(map, false);
}

void Open_parent_map(f_tagmap& map) {
    const Map_identity& id = map.model.map;
    if (id.VL_is_top_map) {
        Msg_box("Top map has no parent map.", Mb::ok_only);
    } else if (id.VL_is_collection_map) {
        Current_map_views().open_top_map();
    } else {
        Current_map_views().open_map(id.VL_collection);
    }
}

void Open_child_maps(f_tagmap& map) {
    // The keys are collected before the first opening, because opening a map can destroy this
    // window and its tags.
    const QStringList keys = Child_map_keys(map, !map.model.map.VL_is_top_map);
    ++g_cascade_depth;
    // The map's own key goes in first, so a child that refers back to it does not open it again.
    g_cascade.insert(map.model.map.VL_colcat.toLower());
    QPointer<f_tagmap> self(&map);
    for (const QString& key : keys) {
        // The check uses the map part while the full key is opened: of two references to different
        // items of one map, the first opens and the second is passed over.
        const QString part = Map_part(key).toLower();
        // A map that this chain opened already (or that opened the chain) is not opened again.
        if (g_cascade.contains(part)) continue;
        // Entered before the opening, since the new map may open its own children during open_map.
        // If A refers to B and B to A, B's turn finds A in the set and stops there.
        g_cascade.insert(part);
        Current_map_views().open_map(key);
        // The window was destroyed by the opening; from here on just the file-level state is
        // touched, not map.
        if (!self) break;
    }
    if (--g_cascade_depth == 0) g_cascade.clear();
}

void m_close_all_child_maps_Click(f_tagmap& map) {
    const QStringList keys = Child_map_keys_to_close(map);
    for (const QString& key : keys) {
        // The open maps are listed anew for each key, as the closings for the previous key may
        // have emptied slots.
        for (const auto& [slot, colcat] : Current_map_views().open_maps()) {
            // Sparing its own slot keeps a map that holds a reference to itself from closing the
            // window that runs the command.
            if (slot != map.VL_slot && Same_text(colcat, key)) Current_map_views().close_map(slot);
        }
    }
}

void m_open_referring_maps_Click(f_tagmap& map) {
    // "A\r\nB\r\n" splits into "A", "B" and an empty piece, which the loop leaves out; an empty
    // text gives a single piece and opens nothing.
    const QStringList pieces = Referring_items(map.model.map.VL_colcat).split(QStringLiteral("\r\n"));
    // The last piece is not followed by a line break.
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) Current_map_views().open_map(pieces[i]);
}

namespace {
// A category map hands on the query its model already holds; a collection map gets one built from
// its name, and the top map the text the caller supplies.
QString Map_set_sql(const f_tagmap& map, const char* all_rows) {
    const Map_identity& id = map.model.map;
    if (id.VL_is_top_map) return QString::fromLatin1(all_rows);
    if (id.VL_is_collection_map) return Rows_of_collection_sql(id.VL_collection);
    return map.model.VL_sql;
}
}  // namespace

void m_random_item_of_this_map_Click(f_tagmap& map) {
    Random_item_request r;
    r.collection_idx = map.model.map.VL_collection_idx;
    r.sql = Map_set_sql(map, "select * from repos");
    Current_map_views().open_random_items(r);
}

void m_random_view_of_his_map_Click(f_tagmap& map) {
    Random_map_request r;
    r.collection_idx = map.model.map.VL_collection_idx;
    r.caption = map.model.map.VL_cat;
    r.sql = Map_set_sql(map, "Select * from repos");
    Current_map_views().open_random_map(r);
}

// A reference tag counts by the collection and category it names, whatever map it stands on, so
// the collection index comes from the reference and not from this map.
void m_random_map_of_cat_Click(f_tagmap& map) {
    const Map_identity& id = map.model.map;
    const QString title = Current_tag(map).title;
    // The tags of a category map are items, not categories: the category selected is the map's own.
    if (id.is_category_map() && !Is_reference(title)) {
        m_random_view_of_his_map_Click(map);
        return;
    }
    Random_map_request r;
    QString collection;
    QString cat;
    if (Is_reference(title)) {
        const QString ref = title.mid(kReference_prefix.size());
        cat = Cat_of_map(ref);
        collection = Collection_of_map(ref);
        r.collection_idx = Collection_index(collection);
        r.caption = cat;
    } else {
        cat = title;
        collection = id.VL_collection;
        r.collection_idx = id.VL_collection_idx;
        r.caption = title;
    }
    r.sql = Rows_of_category_sql(collection, cat);
    Current_map_views().open_random_map(r);
}

void Random_item_view_of_selected_tag(f_tagmap& map) {
    const Map_identity& id = map.model.map;
    const Tag& t = Current_tag(map);
    Random_item_request r;
    r.collection_idx = id.VL_collection_idx;
    r.sql = Rows_of_category_sql(Collection_of_map(id.VL_colcat), Cat_of_map(id.VL_colcat)) +
            " and item_title=" + Sql_literal(t.title);
    // Map "Books: Poetry" with tag "Ode" gives "Books: Poetry.Ode".
    r.colcat = id.VL_colcat + "." + t.title;
    // A tag whose content is a folder shows the pictures of that folder.
    if (!t.content.isEmpty() && QFileInfo(t.content).isDir()) r.picture_folder = t.content;
    Current_map_views().open_random_items(r);
}

void m_table_view_of_this_map_Click(f_tagmap& map) {
    const Map_identity& id = map.model.map;
    Table_request r;
    if (id.VL_is_top_map) {
        r.collection_idx = kAll_collections;
    } else if (id.VL_is_collection_map) {
        r.collection_idx = id.VL_collection_idx;
        // Tags of a collection map are categories, so the current one becomes the filter; a
        // category map filters by its own category and selects the current item instead.
        r.filter_cat = Current_tag(map).title;
    } else {
        r.collection_idx = id.VL_collection_idx;
        r.filter_cat = id.VL_cat;
        r.item_to_select = Current_tag(map).item_nr;
    }
    Current_map_views().open_table(r);
}

void m_search_in_this_collection_Click(f_tagmap& map) {
    Table_request r;
    r.collection_idx = map.model.map.VL_is_top_map ? kAll_collections : map.model.map.VL_collection_idx;
    r.request_find = true;
    Current_map_views().open_table(r);
}

void m_sticky_note_Click(f_tagmap& map) {
    // Tags of the top map and of collection maps stand for collections and categories, with no
    // single item for a note, so the command edits their content.
    if (!map.model.map.is_category_map()) {
        map.edit_content();
        return;
    }
    // A filler the layout added has no item to show.
    const qint64 item_nr = Current_tag(map).item_nr;
    if (item_nr != 0) Current_map_views().open_sticky_note(item_nr);
}

void M_refresh_topic_Click(f_tagmap& map) {
    map.Rinfresca();
}
