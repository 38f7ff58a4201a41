#pragma once

#include <QStringList>

class Database;

// The triggers each writing connection of the program makes for itself (TEMP: kept out of the file, which every tool
// reads as before): the texts of an item written are stored composed, and the folded title of repos_fold is filled
// in, with the title's place in the alphabet where the file keeps it.
enum class Fold_columns { none, fold, fold_and_order };
QStringList Connection_triggers(Fold_columns folds);
// Which of them the file's repos_fold holds, by the table's statement in the schema (empty: no such table).
Fold_columns Fold_columns_of(const QString& fold_table_sql);
// Makes them on db for the tables its file holds now. A writing connection makes them as it opens; the opening makes
// them again after it added repos_fold or its columns.
void Keep_connection_triggers(Database& db);
