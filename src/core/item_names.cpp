#include "core/item_names.h"

#include "platform/db_engine.h"
#include "platform/text_fold.h"

namespace {
bool Has_title_folds(Database& db) {
    bool found = false;
    db.ReadRows(QStringLiteral("select 1 from sqlite_master where type='table' and name='repos_fold'"), {},
                [&found](const Row_view&) { found = true; });
    return found;
}
}  // namespace

std::vector<Named_item> Items_named(Database& db, const QString& title) {
    const QString wanted = Fold_key(title);
    const QString columns =
        QStringLiteral("select r.item_nr, r.collection, r.cat, r.item_title, r.item_id from repos r ");
    QString sql;
    QVariantList params;
    if (Has_title_folds(db)) {
        sql = columns +
              "where r.item_nr in (select item_nr from repos_fold where fold = ? union all select item_nr from "
              "repos_fold where fold is null)";
        params = {wanted};
    } else {
        sql = columns + "where r.item_title = ?";
        params = {title};
    }
    std::vector<Named_item> found;
    db.ReadRows(sql, params, [&](const Row_view& row) {
        Named_item item{row.Int(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4)};
        if (Fold_key(item.item_title) == wanted) found.push_back(std::move(item));
    });
    return found;
}

bool Same_item_key(const Named_item& item, const QString& collection, const QString& cat, const QString& item_title,
                   const QString& item_id) {
    return Same_name(item.collection, collection) && Same_name(item.cat, cat) &&
           Same_name(item.item_title, item_title) && Same_name(item.item_id, item_id);
}

qint64 Title_folds_missing(Database& db) {
    if (!Has_title_folds(db)) return 0;
    qint64 n = 0;
    db.ReadRows(QStringLiteral("select count(*) from repos_fold where fold is null"), {},
                [&n](const Row_view& row) { n = row.Int(0); });
    return n;
}

qint64 Fill_title_folds(Database& db, qint64 batch) {
    return db.Execute(QStringLiteral("update repos_fold set fold = fold_key((select item_title from repos where "
                                     "item_nr = repos_fold.item_nr)) where item_nr in (select item_nr from repos_fold "
                                     "where fold is null limit ?)"),
                      {batch});
}
