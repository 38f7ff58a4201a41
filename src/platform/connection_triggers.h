#pragma once

#include <QStringList>

class Database;

// The triggers each writing connection of the program makes for itself (TEMP: kept out of the file, which every tool
// reads as before): the texts of an item written are stored composed, and the folded title of repos_fold is filled
// in. with_folds: the file has repos_fold.
QStringList Connection_triggers(bool with_folds);
// Makes them on db for the tables its file holds now. A writing connection makes them as it opens; the opening makes
// them again after it added repos_fold.
void Keep_connection_triggers(Database& db);
