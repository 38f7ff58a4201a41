/*
 * Sorts the tags of a map and carries out the commands for its column count, tag colour and
 * start-map mark. A sort works on light entries that remember each tag's old position; Apply_order
 * then rearranges the model from them, saves it and rebuilds the panels. Rebuilding, refreshing
 * and dialogs can outlast the map, so the code that follows them checks a QPointer before using
 * it.
 */
#include "tagmap/tag_order.h"

#include <QAction>
#include <QCollator>
#include <QPointer>
#include <algorithm>

#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/view_events.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "shell/preferences.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_params.h"
#include "tagmap/tag_positions.h"

namespace {
bool Is_filler_caption(const QString& caption) {
    return caption.compare(kFiller_title, Qt::CaseInsensitive) == 0;
}

std::vector<Sort_entry> Entries_of(const f_tagmap& map) {
    std::vector<Sort_entry> entries;
    // Captions exist per panel, so only tags that have both are sorted; tags beyond that keep
    // their places.
    const int n = std::min(map.model.VL_nr_items, map.model.VL_nr_panels());
    for (int i = 1; i <= n; ++i) {
        entries.push_back({map.model.VL_button_captions[static_cast<size_t>(i)], map.model.tag(i).date_expiry, i});
    }
    return entries;
}

// Puts the tags into the order of the entries, writes the positions and shows the map anew.
void Apply_order(f_tagmap& map, const std::vector<Sort_entry>& entries) {
    const Hourglass_scope busy;
    std::vector<Tag> tags;
    tags.reserve(entries.size());
    // All tags are copied before one is written back. For the order 3, 1, 2, writing tag 3 into
    // place 1 directly would destroy the tag that place 2 still needs.
    for (const Sort_entry& e : entries) tags.push_back(map.model.tag(e.tag));
    for (size_t k = 0; k < tags.size(); ++k) map.model.tag(static_cast<int>(k) + 1) = tags[k];
    Save_result saved;
    {
        // Both saves run inside one transaction. Each returns at once for a kind of map it does
        // not serve, so no test is needed here.
        Transaction transaction(*GLB_database);
        saved = Save_map_items(map);
        Save_map_cat_seq(map);
        transaction.Commit();
    }
    QPointer<f_tagmap> self(&map);
    map.Build_panels();
    if (!self) return;
    // A missing row means the map shows an item that is no longer stored; the refresh reads the
    // map again.
    if (saved.missing > 0) map.Rinfresca();
    // Save_map_cat_seq returns no count, so a collection map is announced even if nothing changed.
    if (self && (saved.written > 0 || map.model.map.VL_is_collection_map)) {
        Announce_items_changed(map.model.map.VL_colcat);
    }
}
}  // namespace

void Sort_by_caption(std::vector<Sort_entry>& entries) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    Exchange_sort(entries, [&collator](const Sort_entry& a, const Sort_entry& b) {
        // Refusing the exchange when the right neighbour is a filler means that no tag can pass a
        // filler on its way right.
        return !Is_filler_caption(b.caption) && collator.compare(a.caption, b.caption) > 0;
    });
}

void Sort_by_date(std::vector<Sort_entry>& entries) {
    Exchange_sort(entries, [](const Sort_entry& a, const Sort_entry& b) {
        // An undated tag also separates its neighbours: 5 May, no date, 1 May stays as it is,
        // because only adjacent pairs are compared.
        if (!a.date.isValid() || !b.date.isValid()) return false;
        return !Is_filler_caption(b.caption) && a.date > b.date;
    });
}

void m_sort_Click(f_tagmap& map) {
    std::vector<Sort_entry> entries = Entries_of(map);
    Sort_by_caption(entries);
    Apply_order(map, entries);
}

void Sort_tags_by_date(f_tagmap& map) {
    std::vector<Sort_entry> entries = Entries_of(map);
    Sort_by_date(entries);
    Apply_order(map, entries);
}

void Set_nr_columns(f_tagmap& map, int n) {
    n = std::clamp(n, 1, kMax_columns);
    map.VL_nr_columns = n;
    const Map_identity& id = map.model.map;
    Set_map_param(id.VL_colcat, Map_param::nr_columns, QString::number(n));
    if (QAction* a = map.menu_action(Map_entry::number_of_columns)) {
        a->setText("Number of columns (now " + QString::number(n) + ")");
    }
    // Stored fillers only pad the old layout; the new one pads itself.
    qint64 removed = 0;
    // Limited to category maps, whose collection and category together select the rows to delete.
    if (id.is_category_map() && GLB_database) {
        removed = GLB_database->Execute(
            "Delete from repos where item_title = '-' and item_content= '' and collection = ? and cat = ?",
            {id.VL_collection, id.VL_cat});
    }
    QPointer<f_tagmap> self(&map);
    // Copied because id refers into the map, which may be gone after the refresh.
    const QString key = id.VL_colcat;
    map.Rinfresca();
    if (self && removed > 0) Announce_items_changed(key);
}

void M_change_nr_columns_Click(f_tagmap& map) {
    QPointer<f_tagmap> self(&map);
    for (;;) {
        const QString answer =
            Input_box("New number of columns?", "Change nr of columns", QString::number(map.VL_nr_columns)).trimmed();
        // Cancelling or leaving the box empty ends the loop; other unusable answers bring a
        // message and the question again.
        if (!self || answer.isEmpty()) return;
        if (Is_numeric_text(answer)) {
            const double n = Round_whole(Lenient_number(answer));
            // The range is tested on the rounded number, while it is still a double, so a huge
            // entry is refused before the cast to int.
            if (n >= 1 && n <= kMax_columns) {
                Set_nr_columns(map, static_cast<int>(n));
                return;
            }
        }
        Msg_box("Wrong value.", Mb::ok_only);
        if (!self) return;
    }
}

void m_set_black_and_white_Click(f_tagmap& map) {
    const int n = std::min(map.model.VL_nr_items, map.model.VL_nr_panels());
    for (int i = 1; i <= n; ++i) map.Paint_tag(i, 0xFFFFFF);
}

void m_set_map_as_default_map_Click(f_tagmap& map) {
    map.VL_start_map = !map.VL_start_map;
    if (QAction* a = map.menu_action(Map_entry::start_map)) a->setChecked(map.VL_start_map);
    if (map.VL_start_map) {
        Set_map_param(map.model.map.VL_colcat, Map_param::start_map, "-1");
    } else {
        // Switching the mark off removes the parameter instead of storing a second value.
        Delete_map_param(map.model.map.VL_colcat, Map_param::start_map);
    }
}
