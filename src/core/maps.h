#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Database;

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
// Link_target_exists for the many references of one list of items: each text is looked up once, through bound
// statements prepared once on db.
class Link_target_lookup {
public:
    explicit Link_target_lookup(Database& db) : db_(db) {}
    bool exists(const QString& text);

private:
    Database& db_;
    QHash<QString, bool> known_;
};
bool Item_exists(const QString& key, const QString& title);
// item_nr of the item named by an item reference ("Books: novels.Dune"); 0 when there is none.
qint64 Item_nr_from_ref(const QString& text);

// "collection: cat" of an item; "" when no item has the number.
QString Map_name_of_item(qint64 item_nr);
// One line "collection: cat.title" + CR LF per item whose content refers to the map, in the order of their numbers.
QString Referring_items(const QString& key);
// The query Referring_items runs (collection, cat, item_title of each referring item): a look-up of the references
// written down, and a search of the contents of the items written since.
struct Referring_query {
    QString sql;
    QVariantList params;
};
Referring_query Referring_items_query(const QString& key);
// The same by searching every content, for a file without the written-down references.
QString Referring_items_scan_sql(const QString& key);

// What is kept of each line that follows a "> ": the longest map key (collection, ": " and category) fits.
constexpr qsizetype kReference_target_chars = 600;
// Where a content refers to: the text after each "> " to the end of its line (at most kReference_target_chars),
// case-folded as like compares, each once.
QStringList Map_reference_targets(const QString& content);
QString Fold_reference_text(const QString& text);
// Writes down the references of at most `most` items marked stale by the triggers (one transaction); returns how many
// it wrote down. Items written meanwhile by other connections are marked again and wait for the next turn.
qint64 Write_down_map_references(Database& db, int most);
// A few of the stale items' references, when no dialog or transaction is open and no work runs behind the windows
// (the one-second timer).
void Write_down_map_references_when_idle();
// Items wait to have their references written down.
bool Map_references_stale(Database& db);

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
