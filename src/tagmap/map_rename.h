#pragma once

#include <QString>

class Database;
class f_tagmap;

// Renaming and deleting a whole category map.

// What stands in the way of renaming map old_key to the answer; empty when nothing does. case_only tells that the
// answer differs from old_key only in letter case.
QString Map_rename_refusal(const QString& old_key, const QString& answer);
// The answer with the collection written as the collection table writes it.
QString Canonical_map_key(const QString& answer);
// Rewrites the references to old_key ("> old_key" and "> old_key.title", written with or without the blank after
// the colon and in any letter case) to new_key: titles and categories that begin with one, and every one in a
// content; the order and settings of a category that is a reference follow it. Returns the number of items changed.
// Runs inside the caller's transaction.
int Rewrite_map_references(Database& db, const QString& old_key, const QString& new_key);
// Moves the items, order, settings and references of a category map to another collection and category, inside
// the caller's transaction.
void Move_map_rows(Database& db, const QString& from_collection, const QString& from_cat, const QString& to_collection,
                   const QString& to_cat);

void m_change_topic_name_Click(f_tagmap& map);
void m_delete_topic_Click(f_tagmap& map);
