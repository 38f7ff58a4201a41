#pragma once

#include <QString>
#include <functional>
#include <vector>

class Database;

// An item found by its title's name, with the other texts of its key.
struct Named_item {
    qint64 item_nr = 0;
    QString collection;
    QString cat;
    QString item_title;
    QString item_id;
};

// The items whose titles are the same name as title (Same_name: every letter folded, composed or not), found through
// the folded titles of repos_fold; those whose folded title is not known yet are looked at one by one. A file
// without repos_fold is searched by the unique key's own comparison.
std::vector<Named_item> Items_named(Database& db, const QString& title);
// Whether the item's collection, category, title and Id are the same names as those given (Null as empty).
bool Same_item_key(const Named_item& item, const QString& collection, const QString& cat, const QString& item_title,
                   const QString& item_id);

// Folded titles not known yet (left by another tool, or every item of a file from before them).
qint64 Title_folds_missing(Database& db);
// Fills in up to batch of them, in one transaction; returns how many.
qint64 Fill_title_folds(Database& db, qint64 batch);

// The titles' places in the alphabet beside their folds (repos_fold.title_order and the copies that order the rows of
// one title), by which the tables sort titles. They are of use when the file has them, made under the order's
// present version (kept in gen_params under kTitle_order_param) and none is waiting for its fold; a file with keys
// of another version, or without them, sorts titles by the column as before until the opening has made them.
inline const QString kTitle_order_param = QStringLiteral("title_order_version");
bool Has_title_order_columns(Database& db);
bool Title_order_usable(Database& db);
// Whether the file has the columns with keys of another version than the present one (or of none yet).
bool Title_order_stale(Database& db);
// Gives an older file's repos_fold those columns (and no version: the opening makes every key); true when it did.
bool Upgrade_title_order_columns(Database& db);
// What the opening does, a batch to a transaction so that a start cut short keeps what was done: every title's
// key made again when they are stale, then the version noted; then the folds not known yet. progress gets the
// fraction done.
void Bring_title_folds_up_to_date(Database& db, qint64 batch, const std::function<void(double)>& progress);
