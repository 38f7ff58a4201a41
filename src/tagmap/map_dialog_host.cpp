/*
 * Carries the requests of the map dialogs to the shell's openers. The default methods forward to
 * free functions and build a request structure where one is needed. Current_map_dialog_host
 * decides on each call who answers: the installed host, or the built-in one while none is set.
 */
#include "tagmap/map_dialog_host.h"

#include "core/collections.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/utils.h"
#include "shell/hot_keys.h"
#include "shell/view_openers.h"

namespace {
Map_dialog_host g_default_host;
Map_dialog_host* g_host = nullptr;
}  // namespace

void Map_dialog_host::open_map(const QString& reference) {
    Open_map(reference);
}

void Map_dialog_host::open_top_map() {
    Open_top_map();
}

void Map_dialog_host::open_table_of_collection(const QString& collection, const QString& filter_cat) {
    Table_request request;
    request.filter_cat = filter_cat;
    Open_table_of_collection(collection, request);
}

void Map_dialog_host::open_table(int collection_idx) {
    Open_table(collection_idx);
}

// Splits the key into collection and category. An unknown collection gives index 0 and opens
// nothing; an empty category leaves out the filter, so the random map draws on all items of the
// collection.
void Map_dialog_host::open_random_map(const QString& key) {
    const QString collection = Collection_of_map(key);
    const int idx = Collection_index(collection);
    if (idx == 0) return;
    Random_map_request request;
    request.collection_idx = idx;
    request.caption = Cat_of_map(key);
    request.sql = Collection_items_sql(collection);
    if (!request.caption.isEmpty()) request.sql += " and cat='" + Sql_quote(request.caption) + "'";
    New_random_map_window(request);
}

bool Map_dialog_host::global_hot_keys(Qt::KeyboardModifiers modifiers, int key) {
    return Global_hot_keys(modifiers, key);
}

void Set_map_dialog_host(Map_dialog_host* host) {
    g_host = host;
}

Map_dialog_host& Current_map_dialog_host() {
    return g_host ? *g_host : g_default_host;
}
