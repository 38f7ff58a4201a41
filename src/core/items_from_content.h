#pragma once

#include <QString>
#include <QStringList>

// Turns a list typed into an item's content into a new category map: every entry becomes an item of its own.

// The entries of a content: cut at every CR LF (or LF) and ",", each trimmed, a leading "-- " and then "- "
// removed. Empty entries and the filler title "-" are left out (an item titled "-" would be taken for the filler
// that keeps an empty map and removed).
QStringList Content_pieces(const QString& content);

// Asks for a collection (the chooser proposes collection_hint) and a category name (proposing cat_hint), writes
// one item per entry into that category in one transaction, skipping entries that exist already, then announces
// the change and opens the new map. chosen_collection and chosen_cat receive what was used, before the first item
// is written; they stay unchanged when the user cancels.
void Create_items_from_content(const QString& content, const QString& collection_hint, const QString& cat_hint,
                               QString& chosen_collection, QString& chosen_cat);
