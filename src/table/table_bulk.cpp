/*
 * Changes many rows of the repos table at once: replaces categories and collections, deletes items
 * and renumbers sequences. Each change opens a transaction and commits after its last statement,
 * so an exception on the way leaves before the commit. The plain replacements share one helper;
 * the two sorts share another and differ in the query they hand it, whose order decides the
 * numbers. The text functions at the end do not touch the database.
 */
#include "table/table_bulk.h"

#include "core/items.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"

namespace {
constexpr int kMax_name_length = 255;

qint64 Run_one(Database& db, const QString& sql, const QVariantList& params) {
    Transaction t(db);
    const qint64 n = db.Execute(sql, params);
    t.Commit();
    return n;
}

// Gives the rows of the query (item_nr, seq) the numbers 1, 2, ... in their order.
qint64 Renumber(Database& db, const QString& sql, const QVariantList& params) {
    Transaction t(db);
    struct Row {
        qint64 item_nr;
        QString seq;
        bool null;
    };
    // All rows are read and the recordset released before the first update, so the updates cannot
    // disturb the reading. The total has to be known as well, because Seq_text takes it.
    std::vector<Row> rows;
    {
        Recordset_ptr rs = db.OpenRecordset(sql, params);
        for (; !rs->Eof(); rs->MoveNext()) {
            const QVariant seq = rs->Field(1);
            // Null is kept apart because toString gives the same empty text for it as for an empty
            // sequence.
            rows.push_back({rs->Field(0).toLongLong(), seq.toString(), !seq.isValid() || seq.isNull()});
        }
    }
    qint64 n = 0, written = 0;
    for (const Row& r : rows) {
        // The counter also advances for rows that are skipped, so a number is the row's place in
        // the query. With 001, 003, 002 stored in that order, the first row is left alone and the
        // other two are written.
        const QString want = Seq_text(++n, static_cast<qint64>(rows.size()));
        if (!r.null && r.seq.compare(want, Qt::CaseInsensitive) == 0) continue;
        written += db.Execute(QStringLiteral("update repos set seq=? where item_nr=?"), {want, r.item_nr});
    }
    t.Commit();
    return written;
}
}  // namespace

qint64 Replace_category(Database& db, const QString& collection, const QString& old_cat, const QString& new_cat) {
    return Run_one(db, QStringLiteral("update repos set cat=? where collection=? and cat=?"),
                   {new_cat, collection, old_cat});
}

qint64 Replace_collection_of_category(Database& db, const QString& cat, const QString& old_collection,
                                      const QString& new_collection) {
    return Run_one(db, QStringLiteral("update repos set collection=? where collection=? and cat=?"),
                   {new_collection, old_collection, cat});
}

qint64 Replace_collection(Database& db, const QString& old_collection, const QString& new_collection) {
    return Run_one(db, QStringLiteral("update repos set collection=? where collection=?"),
                   {new_collection, old_collection});
}

qint64 Delete_items(Database& db, const std::vector<qint64>& item_nrs) {
    Transaction t(db);
    qint64 n = 0;
    // A number that occurs twice in the list counts once, since its second delete finds no row.
    for (const qint64 nr : item_nrs) n += db.Execute(QStringLiteral("delete from repos where item_nr=?"), {nr});
    t.Commit();
    return n;
}

// The item number comes last in the order to settle ties, so items with equal title and content
// get the same numbers each time.
qint64 Sort_category(Database& db, const QString& collection, const QString& cat) {
    return Renumber(db,
                    QStringLiteral("Select item_nr, seq from repos where collection=? and cat=? "
                                   "order by item_title, item_content, item_nr"),
                    {collection, cat});
}

qint64 Sort_all_categories(Database& db, const QString& collection) {
    return Renumber(db,
                    QStringLiteral("Select item_nr, seq from repos where collection=? "
                                   "order by cat, item_title, item_content, item_nr"),
                    {collection});
}

QString Content_with_dial_number(const QString& number, const QString& content) {
    return "DIAL=" + number + "\r\n" + content;
}

QString Bulk_name_problem(const QString& name) {
    // A name of 255 characters passes, one of 256 gets the message.
    if (name.size() > kMax_name_length)
        return QString("The name is too long: at most %1 characters are kept.").arg(kMax_name_length);
    return {};
}

QString Bulk_duplicate_message(const QString& target) {
    return "Nothing was replaced: \"" + target +
           "\" already holds an item with the same title and Id as one of the items to be moved there.";
}
