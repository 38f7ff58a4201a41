#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/item_rules.h"
#include "platform/db_fwd.h"

// The fields of one record as the table's edit area (or a cell of its grid) holds them. An invalid date is an empty
// one (stored as Null).
struct Record_fields {
    QString collection;
    QString cat;
    QString mark;
    QString item_id;
    QString item_title;
    QString item_content;
    QDateTime date_expiry;
    QDateTime date_remind;
    QDateTime date_ref;

    bool operator==(const Record_fields&) const = default;
};

// The stored fields of an item, or none when it is gone.
std::optional<Record_fields> Read_record_fields(Database& db, qint64 item_nr);

// What the checks depend on besides the fields: the table's collection and the captions that name its fields.
struct Record_rules {
    int collection_idx = 0;     // 7, 8: the Id must be a number; 11, 13: the title is a year; 45: all collections
    bool date_columns = false;  // the window edits expiry and reminder dates (collections 1, 44, 45)
    QString title_caption = QStringLiteral("Title");  // caption of the grid's title column
    QString id_caption = QStringLiteral("Id");        // caption of the Id label
};

// The field a refusal is about, so that a window can put the focus there.
enum class Record_field {
    none,
    collection,
    cat,
    mark,
    item_id,
    item_title,
    item_content,
    date_expiry,
    date_remind,
    date_ref
};

struct Record_check {
    bool ok = false;
    QString message;  // the refusal, empty when ok
    Record_field field = Record_field::none;
    Record_fields fields;  // when ok: the fields as they are to be stored (trimmed, the collection as it is named)
};

// The text without the blanks (spaces) at both ends; tabs and line ends stay.
QString Trim_blanks(const QString& s);

// Checks a record in a fixed order and gives the first refusal, or the normalised fields: the collection, mark,
// category, title and content trimmed of blanks at both ends (the Id as typed), the collection written as the
// collection of that name is (in the all-collections window, where it can be typed). The order:
//   dates (when the window has date columns and an expiry is set, or a reminder is set): both must be set, each a
//   date from the year 1900 to 9999, the reminder not later than the expiry; a reference date in those years;
//   Books and Media: an Id, and a number;
//   a title; a collection; a category; in the chronologies a year (a number) as the title;
//   all collections: one of the collections' names;
//   no short field longer than 255 characters; an Id that is a number fits in a finite value.
Record_check Check_record(const Record_fields& fields, const Record_rules& rules);

// A text that reads as a number: blanks around, a sign, digits with a point, an exponent; nullopt otherwise or when
// the value is too large to hold.
std::optional<double> Numeric_value(const QString& text);

// The Id a new item of a collection gets: the highest whole value among the Ids that read as numbers, plus 1 ("1"
// when none does). Values beyond what a whole number holds exactly (above 2^53 in size) are ignored, so that an Id
// such as "1e20" neither overflows nor rounds the next one.
QString Next_numeric_id(const QStringList& ids);

// True when a Journal title is in the old form that kept the date in the title: its first 10 characters read as a
// date and its 14th character is ":" (a date, a blank and a time).
bool Is_old_journal_title(const QString& title);
