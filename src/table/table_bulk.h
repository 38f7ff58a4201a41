#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

class Database;

// The bulk changes of the table's popup menu, on the item table alone (the category order keeps its rows). Each
// runs in one transaction: all of its rows change or, when it fails (the App_error reaches the caller), none. Every
// value is bound; names match as the database compares text (equal, any letter case), never as patterns, so quotes
// and wildcard characters in a name are plain characters. Each returns the number of rows it changed.

// Items of collection whose category is old_cat take new_cat (a category that exists already is merged into).
qint64 Replace_category(Database& db, const QString& collection, const QString& old_cat, const QString& new_cat);
// Items of category cat in old_collection move to new_collection.
qint64 Replace_collection_of_category(Database& db, const QString& cat, const QString& old_collection,
                                      const QString& new_collection);
// Every item of old_collection moves to new_collection.
qint64 Replace_collection(Database& db, const QString& old_collection, const QString& new_collection);

// Deletes the items with these numbers; numbers of items that are gone already are passed over.
qint64 Delete_items(Database& db, const std::vector<qint64>& item_nrs);

// Numbers the items of a category from "001" in the order of their titles, then contents; rows that carry their
// number already are not written.
qint64 Sort_category(Database& db, const QString& collection, const QString& cat);
// The same over all categories of a collection, in the order of category, title and content; the count runs on
// from one category into the next.
qint64 Sort_all_categories(Database& db, const QString& collection);

// The content with "DIAL=" and number as its first line (CR LF after it).
QString Content_with_dial_number(const QString& number, const QString& content);

// Why a name typed for a bulk replacement cannot be stored ("" when it can): too long for its field.
QString Bulk_name_problem(const QString& name);
// The message for a bulk replacement refused because the target already holds an item with the same title and Id
// as one being moved there.
QString Bulk_duplicate_message(const QString& target);
