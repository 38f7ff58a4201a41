/*
 * Writes the order of a map's tags to the database and moves single tags within it. A tag's place
 * in the model is its position, so Move_map_tag must rearrange the model before it saves.
 * Save_map_items acts on category maps and Save_map_cat_seq on collection maps, and each does
 * nothing for other maps, so callers may call both.
 */
#include "tagmap/tag_positions.h"

#include <QPointer>
#include <QVariantList>

#include "core/database.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/db_transaction.h"
#include "tagmap/f_tagmap.h"

Save_result Save_map_items(f_tagmap& map) {
    Save_result result;
    if (!GLB_database || !map.model.map.is_category_map()) return result;
    Transaction tx(*GLB_database);
    for (int i = 1; i <= map.model.VL_nr_items; ++i) {
        Tag& t = map.model.tag(i);
        // Skipped tags still use up their position: with a filler in place 2, the next item is
        // stored as the third.
        if (t.item_nr == 0 || Same_text(t.title, kFiller_title)) continue;
        Recordset_ptr rs =
            GLB_database->OpenRecordset("select item_title, item_content, seq from repos where item_nr=?", {t.item_nr});
        if (rs->Eof()) {
            ++result.missing;
            continue;
        }
        // This changes the tag in the model too. The row is still written now, but later saves
        // pass over the tag as a filler.
        if (t.title.isEmpty()) t.title = kFiller_title;
        const QString seq = Seq_text(i, map.model.VL_nr_items);
        QStringList sets;
        QVariantList values;
        if (!Same_text(Text_or_empty(rs->Field("item_title")), t.title)) {
            sets << "item_title=?";
            values << t.title;
        }
        if (!Same_text(Text_or_empty(rs->Field("item_content")), t.content)) {
            sets << "item_content=?";
            values << t.content;
        }
        // Null is tested separately because Text_or_empty does not tell it apart from an empty
        // text.
        if (rs->Field("seq").isNull() || Text_or_empty(rs->Field("seq")) != seq) {
            sets << "seq=?";
            values << seq;
        }
        if (sets.isEmpty()) continue;
        // The item number goes last to match the final placeholder: if title and position differ,
        // the values are title, position, item number.
        values << t.item_nr;
        GLB_database->Execute("update repos set " + sets.join(',') + " where item_nr=?", values);
        ++result.written;
    }
    tx.Commit();
    return result;
}

void Save_map_cat_seq(f_tagmap& map) {
    if (!GLB_database || !map.model.map.VL_is_collection_map) return;
    const QString collection = map.model.map.VL_collection;
    Transaction tx(*GLB_database);
    for (int a = 1; a <= map.model.VL_nr_items; ++a) {
        const QString cat = map.model.tag(a).title;
        if (Same_text(cat, kFiller_title)) continue;
        Recordset_ptr rs =
            GLB_database->OpenRecordset("select seq from cat_seq where collection=? and cat=?", {collection, cat});
        // A category without a row gets one; an existing row is touched only if its number
        // differs.
        if (rs->Eof()) {
            GLB_database->Execute("insert into cat_seq (collection, cat, seq) values (?,?,?)", {collection, cat, a});
        } else if (rs->Field("seq").toInt() != a) {
            GLB_database->Execute("update cat_seq set seq=? where collection=? and cat=?", {a, collection, cat});
        }
    }
    tx.Commit();
}

void Move_tag_in_vectors(Map_model& model, int from, int to) {
    const int n = model.VL_nr_items;
    if (from < 1 || from > n || to < 1 || to > n || from == to) return;
    // A copy is needed because the shift overwrites this place first.
    const Tag moved = model.tag(from);
    if (from > to) {
        // Each loop starts at the vacated place, so no tag is overwritten before it has been
        // copied. From 5 to 2: 4 goes to 5, 3 to 4, 2 to 3, and the moved tag into 2.
        for (int s = from; s > to; --s) model.tag(s) = model.tag(s - 1);
    } else {
        for (int s = from; s < to; ++s) model.tag(s) = model.tag(s + 1);
    }
    model.tag(to) = moved;
}

void Move_map_tag(f_tagmap& map, int from, int to) {
    const int n = map.model.VL_nr_items;
    // Checked here as well, since the move below returns nothing and a refused one would still
    // save and rebuild.
    if (from < 1 || from > n || to < 1 || to > n || from == to) return;
    Move_tag_in_vectors(map.model, from, to);
    Save_map_items(map);
    Save_map_cat_seq(map);
    QPointer<f_tagmap> self(&map);
    map.Build_panels();
    if (self) map.Select_tag(to);
}
