#pragma once

#include <QString>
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
