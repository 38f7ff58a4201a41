/*
 * Finds items by title through the table repos_fold, which holds a folded form of each title, and
 * keeps that table current. A null fold marks a row whose values must be made again: lookups still
 * consider such rows, and Fill_title_folds works them off in batches. The title order columns
 * depend also on a version kept in gen_params, which must equal Letters_order_version() before
 * they may be used. Upgrade_title_order_columns adds those columns to an older table, and
 * Bring_title_folds_up_to_date must run afterwards to fill them.
 */
#include "core/item_names.h"

#include <utility>

#include "platform/db_engine.h"
#include "platform/db_transaction.h"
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
        // Rows with a null fold are fetched as candidates too, or an item whose fold is still
        // waiting would not be found.
        sql = columns +
              "where r.item_nr in (select item_nr from repos_fold where fold = ? union all select item_nr from "
              "repos_fold where fold is null)";
        params = {wanted};
    } else {
        // Without the fold table, only titles that the database itself finds equal become
        // candidates.
        sql = columns + "where r.item_title = ?";
        params = {title};
    }
    std::vector<Named_item> found;
    db.ReadRows(sql, params, [&](const Row_view& row) {
        Named_item item{row.Int(0), row.Text(1), row.Text(2), row.Text(3), row.Text(4)};
        // The title itself decides, not the stored fold: this drops the candidates that came in
        // only because their fold was null.
        if (Fold_key(item.item_title) == wanted) found.push_back(std::move(item));
    });
    return found;
}

bool Same_item_key(const Named_item& item, const QString& collection, const QString& cat, const QString& item_title,
                   const QString& item_id) {
    // All four parts must match under Same_name; item_nr is not compared.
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

namespace {
// What a row of repos_fold holds for its item, from the item as it stands; an entry without its item gets the fold
// of an empty title, so that it is not left for every later start.
QString Fold_row_set(bool with_order) {
    const QString title = QStringLiteral("(select item_title from repos where item_nr = repos_fold.item_nr)");
    // Each value is a subquery tied to the row being updated, so one statement can serve many
    // rows. The text is joined from fixed column names only; callers bind their values as
    // parameters.
    QString set = "fold = fold_key(" + title + ")";
    if (with_order) {
        // Each pair copies one column of repos; the last adds "sort_expiry = (select date_expiry
        // from repos ...)".
        for (const auto& [to, from] : {std::pair{"sort_collection", "collection"}, std::pair{"sort_cat", "cat"},
                                       std::pair{"sort_seq", "seq"}, std::pair{"sort_expiry", "date_expiry"}}) {
            set += QStringLiteral(", %1 = (select %2 from repos where item_nr = repos_fold.item_nr)").arg(to, from);
        }
        set += ", title_order = letters_order(" + title + ")";
    }
    return set;
}

QString Stored_title_order_version(Database& db) {
    QString version;
    // The version stays empty when no row exists; of several rows, the one with the lowest rowid
    // counts.
    db.ReadRows(QStringLiteral("select value from gen_params where param = ? order by rowid limit 1"),
                {kTitle_order_param}, [&version](const Row_view& row) { version = row.Text(0); });
    return version;
}
}  // namespace

qint64 Fill_title_folds(Database& db, qint64 batch) {
    // The limit sits in a subquery because SQLite's UPDATE takes no LIMIT of its own by default.
    // Filled rows are no longer null, so the next call picks up the following ones.
    return db.Execute("update repos_fold set " + Fold_row_set(Has_title_order_columns(db)) +
                          " where item_nr in (select item_nr from repos_fold where fold is null limit ?)",
                      {batch});
}

bool Has_title_order_columns(Database& db) {
    bool found = false;
    // Looks in the table's stored definition, which SQLite rewrites on ADD COLUMN, so an upgraded
    // table is recognised as well as a newly created one.
    db.ReadRows(QStringLiteral("select 1 from sqlite_master where type='table' and name='repos_fold' and "
                               "instr(sql, 'title_order') > 0"),
                {}, [&found](const Row_view&) { found = true; });
    return found;
}

bool Title_order_usable(Database& db) {
    if (!Has_title_order_columns(db) || Stored_title_order_version(db) != Letters_order_version()) return false;
    // A row marked by another tool's write has neither its key nor the copies yet.
    bool marked = false;
    db.ReadRows(QStringLiteral("select 1 from repos_fold where fold is null limit 1"), {},
                [&marked](const Row_view&) { marked = true; });
    return !marked;
}

bool Title_order_stale(Database& db) {
    // A table without the columns is not stale: it has no order to renew until the upgrade has
    // added them.
    return Has_title_order_columns(db) && Stored_title_order_version(db) != Letters_order_version();
}

bool Upgrade_title_order_columns(Database& db) {
    if (!Has_title_folds(db) || Has_title_order_columns(db)) return false;
    // The new columns and the removal of the version are committed together.
    Transaction upgrade(db);
    for (const char* column : {"sort_collection VARCHAR(255) COLLATE NOCASE", "sort_cat VARCHAR(255) COLLATE NOCASE",
                               "sort_seq VARCHAR(255) COLLATE NOCASE", "sort_expiry DATETIME", "title_order BLOB"}) {
        db.Execute(QStringLiteral("ALTER TABLE repos_fold ADD COLUMN %1").arg(QLatin1String(column)));
    }
    // A version left behind could make the new, still empty columns pass for current; without it
    // they count as stale and get filled.
    db.Execute(QStringLiteral("DELETE FROM gen_params WHERE param = ?"), {kTitle_order_param});
    upgrade.Commit();
    return true;
}

void Bring_title_folds_up_to_date(Database& db, qint64 batch, const std::function<void(double)>& progress) {
    if (Title_order_stale(db)) {
        // Every row made again, its fold included, so that nothing is left for the second part.
        qint64 last = 0;
        db.ReadRows(QStringLiteral("select ifnull(max(item_nr), 0) from repos_fold"), {},
                    [&last](const Row_view& row) { last = row.Int(0); });
        const QString sql = "update repos_fold set " + Fold_row_set(true) + " where item_nr > ? and item_nr <= ?";
        // Walks ranges of item numbers, not row counts: with last 2500 and batch 1000 it takes 1
        // to 1000, 1001 to 2000 and 2001 to 3000, reporting 0, 0.4 and 0.8. The batch must be
        // above 0, or the loop would not advance.
        for (qint64 from = 0; from < last; from += batch) {
            progress(static_cast<double>(from) / static_cast<double>(last));
            db.Execute(sql, {from, from + batch});
        }
        // The version is noted only after the last range, so an interrupted run stays stale and
        // starts again from the beginning. Deleting first keeps a single row for the parameter.
        Transaction noted(db);
        db.Execute(QStringLiteral("DELETE FROM gen_params WHERE param = ?"), {kTitle_order_param});
        db.Execute(QStringLiteral("INSERT INTO gen_params (param, value) VALUES (?, ?)"),
                   {kTitle_order_param, Letters_order_version()});
        noted.Commit();
    }
    const qint64 waiting = Title_folds_missing(db);
    // The count is taken once and serves only for progress and to skip the loop when nothing
    // waits; the loop ends when a batch fills no row.
    for (qint64 done = 0; waiting > 0;) {
        progress(static_cast<double>(done) / static_cast<double>(waiting));
        const qint64 n = Fill_title_folds(db, batch);
        if (n == 0) break;
        done += n;
    }
}
