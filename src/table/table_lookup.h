#pragma once

#include <QString>
#include <QStringList>

class Database;
class f_gentabx;

// What the lookup list of a table window reads besides its mode.
struct Lookup_context {
    QString edit_collection;    // the edit area's collection box
    QString filter_collection;  // the filter row's collection box
    QString window_collection;  // the collection the window shows
    bool all_collections = false;
};

// The entries of the lookup list in one of its modes ("edit_or_ins_cat", "edit_or_ins_collection", "filter_cat",
// "filter_collection"): the empty entry first (choosing it empties the box), then the values the items hold, in
// order, trimmed, each once ignoring case. Collections are the names the items carry, not the collection table.
// An unknown mode gives no entries at all.
QStringList Lookup_list_entries(Database& db, const QString& mode, const Lookup_context& context);

// Connects the four lookup buttons and the list of a table window, and enables the buttons.
void Wire_lookup_list(f_gentabx& window);
