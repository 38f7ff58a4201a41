#pragma once

#include <QString>
#include <QtGlobal>

#include "core/items.h"

class Database;

// Where a category's renumbering keeps a place for the row that moves into it: right after the anchor row (a saved
// row lands behind the row that was selected) or at the anchor's own place, the anchor moving one down (a dropped
// row lands before its target).
enum class Slot_place { after_anchor, before_anchor };

// Numbers the rows of one category from 1 in the order of their positions (a missing seq first, then by number, so
// that a category already holding "1000" beside "999" is read as meant; ties by title). Every row takes the next
// number, the moving row too, where it sorts, but it is not written there; next to the anchor a number is kept for
// it. Only rows whose seq differs are written, all of the category with one width (Seq_text with the highest
// number). Returns the seq text kept for the moving row, empty when the anchor is not in the category. Writes on
// db; the caller holds the transaction.
QString Renumber_category(Database& db, const QString& collection, const QString& cat, qint64 anchor, qint64 moving,
                          Slot_place place);

// Numbers the items of one category from 1 in their order and gives the saved item the place right after the item
// that was selected. When the selected row is not in the category the saved row keeps its seq. All writes go in
// one transaction.
void Regenerate_sequence_within_cat(Database& db, const QString& collection, const QString& cat,
                                    qint64 item_nr_selected, qint64 item_nr_being_inserted);
