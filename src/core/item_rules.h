#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// What every item the program stores holds, whichever way it comes in: typed in an editor, read from a file or
// copied from another database.

// Longest text a short column of repos (collection, category, mark, Id, seq, title) keeps.
constexpr int kShort_field_chars = 255;

// A date an item may hold: from the year 1900 to 9999.
bool Item_date_in_range(const QDateTime& d);

// An item's values as stored; a date as the database reads it: a date, a text that is no date, or Null.
struct Item_values {
    QString collection;
    QString cat;
    QString mark;
    QString item_id;
    QString seq;
    QString item_title;
    QVariant date_expiry;
    QVariant date_remind;
    QVariant date_ref;
};

// Why the program does not take such an item ("its title is empty"), or the empty text when it does: a collection,
// a category and a title that are not blank, no short text longer than kShort_field_chars, and each date either Null
// or a date in Item_date_in_range.
QString Item_values_refusal(const Item_values& v);
