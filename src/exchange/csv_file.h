#pragma once

// The item CSV file: the whole table repos as comma-separated values, written by the export and read back, with
// tolerance for damaged records, by the import.
//
// Every value, the header's column names included, is written as a double quote, its text and a double quote,
// followed by a comma, the last value of a line too; lines end with CR LF and a line break inside a value is kept as
// it is, so an item may take several lines. A double quote inside a value is written twice, which the reader takes
// back as one. Null is the empty value, a date is written in ISO 8601 form ("2027-03-10 09:00:00"), which reads back
// the same under every language setting and which spreadsheets read as a date, a number in decimal digits. The file
// is UTF-8; a record that is not valid UTF-8 is read as Windows-1252, so one record of another encoding does not
// change how the others read.

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class Database;
class QLocale;

// The columns of the item CSV file, in order, as its header names them.
extern const std::array<const char*, 12> kCsv_columns;
// The layout the import reads, for its messages: the header, then a line for each item with the columns in order.
QString Csv_layout_text();

// Count of rows or records done so far, for a progress display.
using Csv_progress = std::function<void(qint64 done)>;

// Writes the rows that sql selects from db to path as the item CSV file and returns their number. The file takes
// its name only when complete (an earlier file of that name stays as it was until then, and on any failure); it
// keeps the owner and the permissions of the file it replaces, and is readable by its owner alone when db is
// encrypted. Raises App_error when it cannot be written.
qint64 Export_recordset_csv(Database& db, const QString& sql, const QString& path, const Csv_progress& progress = {});
// Runs before each piece of the export's file is written, on the thread that writes it: tests put a slow disk there.
void Set_csv_export_write_hook(std::function<void()> hook);

// Where the reader takes a file's bytes from, a piece at a time: fills at most `most` bytes at `into` and returns
// how many, 0 at the end of the file. Raises App_error when the file cannot be read.
using Csv_source = std::function<qsizetype(char* into, qsizetype most)>;
// A source that reads the bytes given, which must outlive it.
Csv_source Csv_bytes_source(QByteArrayView bytes);

// The longest value (or record) the reader takes, in bytes: one longer is a damaged or foreign file, and reading it
// whole could use up the memory.
constexpr qsizetype kCsv_longest_value = qsizetype(64) << 20;

// What the import checks in a whole file before it reads any record, in one pass with little memory.
struct Csv_text_check {
    bool nul = false;  // holds NUL bytes: no text file (UTF-16, for instance)
};
// answering runs after each piece read, so that a window can go on answering meanwhile.
Csv_text_check Check_csv_text(const Csv_source& source, const std::function<void()>& answering = {});

// One field of the file as the reader splits it: where its value stands in the reader's buffer (a quoted value with
// its quotes taken off and its doubled quotes made single).
struct Csv_field {
    enum class End { comma, line_end, file_end };
    qsizetype start = 0;
    qsizetype size = 0;
    End end = End::comma;
    bool unterminated = false;  // a quoted field that the end of the file cut off
    qint64 line = 1;            // the line of the file it starts on
};

// A record as the import rebuilds it from the stream of fields.
struct Csv_record {
    enum Value {
        collection,
        cat,
        mark,
        item_id,
        seq,
        title,
        content,
        date_expiry,
        date_remind,
        date_notified,
        date_ref
    };
    QByteArray item_nr;  // the item-number token as read
    std::array<QByteArray, 11> values;
    qint64 line = 1;            // the line of the file it starts on
    bool windows_1252 = false;  // not valid UTF-8: its texts read as Windows-1252
    // A damaged record was passed over since the previous complete record: the user is asked before this one is
    // added.
    bool after_format_error = false;
};

// Reads records from a file a piece at a time, holding no more than a record and a piece of it. A record starts at
// a field that is a number without a minus sign; the header and the empty field after each line's last comma are
// stepped over that way, and a record whose item number is negative is passed over (and counted). A record whose
// line holds its values as the export writes them is taken field by field. Any other record is rebuilt as a damaged
// file needs it: its first field that is not blank is its title, and a content that the fields split is glued back
// until a field that is empty or a date. A record whose collection or category is blank (or, in a rebuilt record, a
// number) is damaged: it is passed over up to the next record start. A value or a record longer than longest raises
// App_error naming the line it starts on.
// Whatever is not in the file's layout is a format error, asked about before the next record is added: a damaged
// record passed over, a record that had to be rebuilt, and any text stepped over but blanks and, at the start of the
// file, the header's column names in order (a header of other columns, a line that starts with no item number).
class Csv_record_reader {
public:
    // The bytes of a whole file, which must outlive the reader; their encoding is found from them.
    explicit Csv_record_reader(QByteArrayView file);
    explicit Csv_record_reader(Csv_source source, qsizetype longest = kCsv_longest_value);
    // The next complete record; false at the end of the file.
    bool Next(Csv_record& record);
    // The file ended inside a record.
    bool Incomplete() const { return incomplete_; }
    // Records passed over because their item number is negative.
    qint64 Negative_passed_over() const { return negative_; }
    // At the end of the file: something not in the file's layout was passed over after the last record.
    bool Format_error_at_end() const { return format_error_; }
    // A field's text: UTF-8 where it is valid UTF-8, else Windows-1252.
    static QString Text(QByteArrayView bytes);
    // A value of a record as UTF-8, as the database stores it, read in the record's encoding: the bytes themselves
    // when they are that already, else made in room.
    static QByteArrayView Utf8(const Csv_record& record, QByteArrayView bytes, QByteArray& room);

private:
    // A field taken is read from the buffer before the next is taken or peeked at: reading on may drop it.
    bool Take(Csv_field& field);
    const Csv_field* Peek(size_t k);
    QByteArrayView Bytes(const Csv_field& field) const { return {buffer_.constData() + field.start, field.size}; }
    bool Take_regular(Csv_record& record);
    Csv_field Read_field();
    // Whether buffer_ holds the byte at index, reading on from the source when it does not yet.
    bool Have(qsizetype index) { return index < buffer_.size() || Read_more(index); }
    bool Read_more(qsizetype index);
    bool At_end() { return !Have(pos_); }
    [[noreturn]] void Too_long(qint64 line) const;

    Csv_source source_;
    QByteArray buffer_;
    qsizetype pos_ = 0;          // the next byte of buffer_ to read
    qsizetype field_start_ = 0;  // where the field being read starts in buffer_
    qint64 field_line_ = 1;
    bool source_done_ = false;
    bool started_ = false;
    qint64 line_ = 1;
    qsizetype longest_;
    std::deque<Csv_field> pending_;
    bool format_error_ = false;
    // The header's column names stepped over so far at the start of the file; -1 once anything else was read.
    int header_names_ = 0;
    bool in_negative_ = false;  // stepping over the values of a record with a negative item number
    bool incomplete_ = false;
    qint64 negative_ = 0;
};

// The order of day and month in a date written with numbers alone and the year last.
enum class Csv_day_month { unknown, day_first, month_first };

// A date value of the file as the import reads it.
struct Csv_date {
    std::optional<QDateTime> value;  // none: the text is no date
    // The order the text itself shows (a day above 12); unknown when it shows none.
    Csv_day_month shows = Csv_day_month::unknown;
    // Day and month were both 12 or less, and unequal: the text was read in the order it was given.
    bool either_way = false;
};
// Reads a date value: ISO 8601 (a "T" or a blank between date and time, seconds optional) under every setting; then
// the short date forms that earlier exports wrote under any language setting, in any script's digits, with their
// direction marks and their AM/PM words. A date of numbers alone with the year last is read in the order the text
// shows, else in order (unknown: the order of locale's short date).
Csv_date Read_csv_date(const QString& text, Csv_day_month order, const QLocale& locale);
// The order of day and month in the short date of locale.
Csv_day_month Settings_day_month(const QLocale& locale);
// A date as the export writes it.
QString Csv_date_text(const QDateTime& date);

// What an import of a file will meet, read before anything is written: its complete records, the questions to ask
// about records not in the file's layout (before the record with that index is added, naming the item id of the
// record before, the record by its place and what is wrong with it when that is known), and the first record that
// cannot be added (the import fails there).
struct Csv_import_plan {
    struct Question {
        qint64 before_record = 0;
        QString last_item_id;
        qint64 line = 0;  // where the record asked about starts
        QString reason;   // empty: text of another layout before it, or a record that had to be rebuilt
    };
    qint64 records = 0;
    std::vector<Question> questions;
    bool format_error_at_end = false;  // something not in the layout after the last record, which no question covers
    bool incomplete = false;
    qint64 negative_passed_over = 0;
    qint64 failing_record = -1;  // -1: every record can be added
    int failure_number = 0;
    QString failure;
    // The order of day and month that the file's dates show, when they all show the same.
    Csv_day_month day_month = Csv_day_month::unknown;
};
// A record is asked about when its collection is none of the program's collections, or when a date field holds text
// that is not a date; an empty date field is no question.
Csv_import_plan Plan_csv_import(QByteArrayView file, const Csv_progress& progress = {});
Csv_import_plan Plan_csv_import(const Csv_source& source, const Csv_progress& progress = {});

struct Csv_import_counts {
    qint64 added = 0;
    qint64 duplicates = 0;  // records whose item number or item repos holds already
    qint64 negative_passed_over = 0;
    qint64 windows_1252 = 0;            // records read as Windows-1252
    qint64 dates_guessed = 0;           // dates whose day and month could be either, read in the settings' order
    qint64 dates_left_out = 0;          // records with text that is no date in a date field, stored without it
    QStringList date_columns_left_out;  // the columns of those, in the file's order
};
// Adds the first record_limit records of the file to repos in one transaction; a record that repos holds already
// (the same item number, or the same item) is counted and passed over. Dates of numbers alone whose day and month
// could be either are read in the order day_month (the plan's), else in the settings' order and counted. The progress
// counts the records added, as the end message does. before_commit runs last and may raise to add nothing. Raises
// App_error on any other failure, and then nothing is added.
Csv_import_counts Import_csv_records(Database& db, QByteArrayView file, qint64 record_limit,
                                     const Csv_progress& progress = {});
Csv_import_counts Import_csv_records(Database& db, const Csv_source& source, Csv_day_month day_month,
                                     qint64 record_limit, const Csv_progress& progress = {},
                                     const std::function<void()>& before_commit = {});
