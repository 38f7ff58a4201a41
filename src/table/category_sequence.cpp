#include "table/category_sequence.h"

#include <vector>

#include "platform/db_engine.h"
#include "platform/db_transaction.h"

void Regenerate_sequence_within_cat(Database& db, const QString& collection, const QString& cat,
                                    qint64 item_nr_selected, qint64 item_nr_being_inserted) {
    struct Row {
        qint64 item_nr;
        QVariant seq;
    };
    std::vector<Row> rows;
    {
        Recordset_ptr rs = db.OpenRecordset(
            "Select item_nr, seq from repos where collection=? and cat=? order by collection, cat,seq,item_title",
            {collection, cat});
        for (; !rs->Eof(); rs->MoveNext()) rows.push_back({rs->Field(0).toLongLong(), rs->Field(1)});
    }
    if (rows.empty()) return;
    Transaction t(db);
    qint64 counter = 0, slot = 0;
    for (const Row& r : rows) {
        ++counter;
        if (r.item_nr != item_nr_being_inserted) {
            const QString want = Seq_text(counter);
            if (!r.seq.isValid() || r.seq.isNull() || r.seq.toString() != want)
                db.Execute("update repos set seq=? where item_nr=?", {want, r.item_nr});
        }
        if (r.item_nr == item_nr_selected) slot = ++counter;
    }
    if (slot != 0) db.Execute("update repos set seq=? where item_nr=?", {Seq_text(slot), item_nr_being_inserted});
    t.Commit();
}
