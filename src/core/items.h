#pragma once

#include <QString>

#include "platform/db_fwd.h"

class Link_target_lookup;
class QDateTime;
class QVariant;

// True when a text (its first line) begins as a web address: "http://", "https://", "ftp://" or "www.", any case.
bool Is_web_address(const QString& text);

// "Select * from repos where collection='...'": every item of a collection, its name quoted. Callers may append
// " and ..." conditions and an order.
QString Collection_items_sql(const QString& collection);

// The title or content of an item; "" when no item has the number. GLB_recordset is left alone.
// The position text an item's row keeps within its category (seq): at least three digits ("001", "042", "1000").
QString Seq_text(qint64 position);
// The same, padded to the width of largest, the highest position written in the category: when every row of a
// category has one width, the text order of seq (what every reader sorts by) is the order of the positions, also
// past 999 ("0999" before "1000").
QString Seq_text(qint64 position, qint64 largest);

QString Get_item_title(qint64 item_nr);
QString Get_item_content(qint64 item_nr);

// Inserts a new row (collection, cat and item_title "dummy") and returns its item_nr; rs is left on that row so that
// the caller can Edit it and write the real values at once.
qint64 New_placeholder_item(Recordset_ptr& rs);

// The one-line text under which maps, the tree and the calendar show an item. date is the expiry date (a
// QDateTime, or Null); entry_is_map gives the form of map entries ("> " and the title).
// references, when given, answers whether reference targets exist (one look-up per target for a whole list).
QString Item_caption(const QString& title, const QString& content, const QVariant& date, int collection_index,
                     bool entry_is_map, Link_target_lookup* references = nullptr);
// Whether Item_caption of an item (not a map entry) reads the database for it: a caption that does not can be made
// while the rows are still being read.
bool Item_caption_reads_database(const QString& title, const QString& content);

// Asks for a new title and writes it; new_title receives it only when it was written.
void Rename_item(const QString& old_title, qint64 item_nr, QString& new_title);

// The date of a title that reads as a date, as when a date is typed; invalid otherwise.
QDateTime Title_as_date(const QString& title);
