/*
 * Rewrites the sequence texts of one category's items as 1, 2, 3 and so on in their present order,
 * keeping one number free beside an anchor item. The renumbering returns that number, and the
 * caller has to store it on the moving item.
 */
#include "table/category_sequence.h"

#include <vector>

#include "platform/db_engine.h"
#include "platform/db_transaction.h"

QString Renumber_category(Database& db, const QString& collection, const QString& cat, qint64 anchor, qint64 moving,
                          Slot_place place) {
    struct Row {
        qint64 item_nr;
        QVariant seq;
    };
    std::vector<Row> rows;
    bool anchor_found = false;
    {
        Recordset_ptr rs = db.OpenRecordset(
            "Select item_nr, seq from repos where collection=? and cat=? order by cast(seq as integer), seq, "
            "item_title, item_nr",
            {collection, cat});
        for (; !rs->Eof(); rs->MoveNext()) {
            rows.push_back({rs->Field(0).toLongLong(), rs->Field(1)});
            if (rows.back().item_nr == anchor) anchor_found = true;
        }
    }
    // The kept place is one number more than the rows hold; the width must fit the highest number written.
    const qint64 largest = static_cast<qint64>(rows.size()) + (anchor_found ? 1 : 0);
    qint64 counter = 0, slot = 0;
    for (const Row& r : rows) {
        ++counter;
        // With rows A, B, C and anchor B, before gives slot 2 and B 3; after gives B 2 and slot 3.
        // C gets 4 either way.
        if (r.item_nr == anchor && place == Slot_place::before_anchor) slot = counter++;
        // A moving item already in this category still uses up a number, so its old place leaves a
        // gap.
        if (r.item_nr != moving) {
            const QString want = Seq_text(counter, largest);
            if (!r.seq.isValid() || r.seq.isNull() || r.seq.toString() != want)
                db.Execute("update repos set seq=? where item_nr=?", {want, r.item_nr});
        }
        if (r.item_nr == anchor && place == Slot_place::after_anchor) slot = ++counter;
    }
    return slot == 0 ? QString() : Seq_text(slot, largest);
}

void Regenerate_sequence_within_cat(Database& db, const QString& collection, const QString& cat,
                                    qint64 item_nr_selected, qint64 item_nr_being_inserted) {
    Transaction t(db);
    const QString slot =
        Renumber_category(db, collection, cat, item_nr_selected, item_nr_being_inserted, Slot_place::after_anchor);
    // Empty when the anchor is not in the category; the item then keeps its old seq, though the
    // others are renumbered.
    if (!slot.isEmpty()) db.Execute("update repos set seq=? where item_nr=?", {slot, item_nr_being_inserted});
    t.Commit();
}
