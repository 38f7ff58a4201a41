#pragma once

#include <QStringList>
#include <QVariantList>

class Database;

// The rows of a lookup list drawn from the item table: the first column of a query in its order, missing values
// skipped, each value trimmed, the empty text and repeats (ignoring case, the first spelling kept) dropped. With
// split_lists a value that holds a comma list offers each of its parts as a row of its own.
QStringList Distinct_lookup_rows(Database& db, const QString& sql, const QVariantList& params = {},
                                 bool split_lists = false);

// The distinct categories of a collection on the shared connection (none while no database is open).
QStringList Category_rows(const QString& collection, bool split_lists);
