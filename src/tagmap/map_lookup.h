#pragma once

#include <QStringList>

// The lookup lists of the map selection and map creation dialogs.

// The collections 1..44 in index order whose visible flag is set; the mind-management collections only while mind
// management is on. "All collections" is never offered.
QStringList Visible_collection_rows();
// The collections 1..44 in index order whose enabled flag is set.
QStringList Enabled_collection_rows();
// The distinct categories of a collection, ordered, trimmed, empty ones and repeats (ignoring case) dropped. With
// split_lists a category that holds a comma list offers each of its parts as a row of its own.
QStringList Category_rows(const QString& collection, bool split_lists);
// The titles of the items of exactly that collection and category, in the database's order (a missing title reads
// as the empty text).
QStringList Item_title_rows(const QString& collection, const QString& cat);
