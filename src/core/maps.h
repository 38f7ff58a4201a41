#pragma once

#include <QString>

// Map keys: "Top map", a collection name (optionally followed by ":"), or the collection, ": " and the category,
// optionally followed by "." and an item title (the item part). A map reference is an item whose title or first
// content line is "> " followed by a map key.
inline const QString kTop_map_key = QStringLiteral("Top map");
inline const QString kReference_prefix = QStringLiteral("> ");
inline const QString kFiller_title = QStringLiteral("-");

// Taking keys apart.
QString Collection_of_map(const QString& key);
// The category part; a "." that is doubled or last belongs to the category.
QString Cat_of_map(const QString& key);
// The item part after the first "." behind the ":", trimmed (no exception for a doubled or last ".").
QString Ref_item_title(const QString& key);
// The map part of text; item_part receives the item part ("" when there is none).
QString Split_map_reference(const QString& text, QString& item_part);
// " _____ text _____"
QString Separator_title(const QString& text);

// Existence tests.
bool Is_collection_map(const QString& key);
// exact = false: the category part may stand anywhere in the category.
bool Map_exists(const QString& key, bool exact);
// True for a text that is no reference; otherwise whether the map or the item it names exists.
bool Link_target_exists(const QString& text);
bool Item_exists(const QString& key, const QString& title);
// item_nr of the item named by an item reference ("Books: novels.Dune"); 0 when there is none.
qint64 Item_nr_from_ref(const QString& text);

// "collection: cat" of an item; "" when no item has the number.
QString Map_name_of_item(qint64 item_nr);
// One line "collection: cat.title" + CR LF per item whose content refers to the map.
QString Referring_items(const QString& key);
// The query Referring_items runs (collection, cat, item_title of each referring item), through the index of the
// items whose content holds "> " when use_index is true.
QString Referring_items_sql(const QString& key, bool use_index = true);

// Opens the view of a reference held in text when its map exists; creates nothing.
bool Open_map_reference(const QString& text);
// Follows a reference as a view does: a missing category map of an existing collection is created first. A
// reference to anything else that does not exist shows "Invalid reference.". True when a view was opened.
bool Follow_map_reference(const QString& text);

// Adds the filler item of a category map that has no rows; "Map already exists" when it has. False when nothing
// was added (also for a key without a collection or a category part).
bool Create_map(const QString& key);
// Deletes the filler of a map that holds real items, then refreshes the views.
void Remove_map_placeholder(const QString& key);

