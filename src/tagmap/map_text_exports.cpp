/*
 * Both commands get the map's item query and a heading from Map_query and hand them to a core
 * export, catching standard exceptions from either step so that they do not reach the caller.
 */
#include "tagmap/map_text_exports.h"

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/items_from_content.h"
#include "core/text_export.h"
#include "core/view_events.h"
#include "platform/dialogs.h"
#include "tagmap/f_tagmap.h"

namespace {
// The map's item query and the heading of its report: the collection's name.
void Map_query(f_tagmap& map, QString& sql, QString& title) {
    qint64 item_nr = 0;
    int collection_idx = 0;
    QString cat;
    map.form_attributes(item_nr, sql, collection_idx, cat);
    // Only an index from 1 to kCollection_count is looked up in the name table. Any other, such as
    // the initial 0, takes the collection name held by the window instead.
    title = collection_idx >= 1 && collection_idx <= kCollection_count ? GLB_collection_name[collection_idx]
                                                                       : map.model.map.VL_collection;
}

}  // namespace

void m_export_map_to_wordpad_Click(f_tagmap& map) {
    try {
        QString sql, title;
        Map_query(map, sql, title);
        Export_to_wordpad(sql, title);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

void m_copy_items_to_clipboard_Click(f_tagmap& map) {
    try {
        QString sql, title;
        Map_query(map, sql, title);
        Copy_items_to_clipboard(sql, title);
    } catch (const std::exception& e) {
        Show_error(e);
    }
}
