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
// Rewrites the references to old_key ("> old_key" and "> old_key.title", in titles and in the first line of
// contents) to new_key; returns the number of rows changed. Runs inside the caller's transaction.
int Rewrite_map_references(Database& db, const QString& old_key, const QString& new_key);

void m_change_topic_name_Click(f_tagmap& map);
void m_delete_topic_Click(f_tagmap& map);
