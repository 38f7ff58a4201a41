#pragma once

#include <QString>
#include <QtGlobal>

#include "core/items.h"

class Database;

// Numbers the items of one category from 1 in their order (collection, category, seq, title) and gives the saved
// item the place right after the item that was selected: the rows pass in order, each taking the next number (the
// saved row uses one up where it sorts), and the selected row reserves the number after its own for the saved row.
// When the selected row is not in the category the saved row keeps its seq. Rows that carry their number already
// are not written; all writes go in one transaction.
void Regenerate_sequence_within_cat(Database& db, const QString& collection, const QString& cat,
                                    qint64 item_nr_selected, qint64 item_nr_being_inserted);
