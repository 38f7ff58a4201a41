#pragma once

// The item CSV file: the whole table repos as comma-separated values, written by the export and read back, with
// tolerance for damaged records, by the import.
//
// Every value, the header's column names included, is written as a double quote, its text and a double quote,
// followed by a comma, the last value of a line too; lines end with CR LF and a line break inside a value is kept as
// it is, so an item may take several lines. A double quote inside a value is written twice, which the reader takes
// back as one. Null is the empty value, a date is written in the general date form of the regional settings, a
// number in decimal digits. The file is UTF-8; one that is not valid UTF-8 is read as Latin-1.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <array>
#include <deque>
#include <functional>
#include <vector>

class Database;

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
    bool utf8 = true;  // valid UTF-8, else read as Latin-1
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
    Csv_record_reader(Csv_source source, bool utf8, qsizetype longest = kCsv_longest_value);
    // The next complete record; false at the end of the file.
    bool Next(Csv_record& record);
    // The file ended inside a record.
    bool Incomplete() const { return incomplete_; }
    // Records passed over because their item number is negative.
    qint64 Negative_passed_over() const { return negative_; }
    // At the end of the file: something not in the file's layout was passed over after the last record.
    bool Format_error_at_end() const { return format_error_; }
    // A field's text in the file's encoding.
    QString Text(QByteArrayView bytes) const;
    // The same text as UTF-8, as the database stores it: the bytes themselves when they are that already, else made
    // in room.
    QByteArrayView Utf8(QByteArrayView bytes, QByteArray& room) const;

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
    bool utf8_;
    std::deque<Csv_field> pending_;
    bool format_error_ = false;
    // The header's column names stepped over so far at the start of the file; -1 once anything else was read.
    int header_names_ = 0;
    bool in_negative_ = false;  // stepping over the values of a record with a negative item number
    bool incomplete_ = false;
    qint64 negative_ = 0;
};

// What an import of a file will meet, read before anything is written: its complete records, the questions to ask
// about damaged records (before the record with that index is added, naming the item id of the record before), and
// the first record that cannot be added (the import fails there).
struct Csv_import_plan {
    struct Question {
        qint64 before_record = 0;
        QString last_item_id;
    };
    qint64 records = 0;
    std::vector<Question> questions;
    bool format_error_at_end = false;  // something not in the layout after the last record, which no question covers
    bool incomplete = false;
    qint64 negative_passed_over = 0;
    qint64 failing_record = -1;  // -1: every record can be added
    int failure_number = 0;
    QString failure;
};
Csv_import_plan Plan_csv_import(QByteArrayView file, const Csv_progress& progress = {});
Csv_import_plan Plan_csv_import(const Csv_source& source, bool utf8, const Csv_progress& progress = {});

struct Csv_import_counts {
    qint64 added = 0;
    qint64 duplicates = 0;  // records whose item number or item repos holds already
    qint64 negative_passed_over = 0;
};
// Adds the first record_limit records of the file to repos in one transaction; a record that repos holds already
// (the same item number, or the same item) is counted and passed over. The progress counts the records added, as the
// end message does. before_commit runs last and may raise to add nothing. Raises App_error on any other failure, and
// then nothing is added.
Csv_import_counts Import_csv_records(Database& db, QByteArrayView file, qint64 record_limit,
                                     const Csv_progress& progress = {});
Csv_import_counts Import_csv_records(Database& db, const Csv_source& source, bool utf8, qint64 record_limit,
                                     const Csv_progress& progress = {},
                                     const std::function<void()>& before_commit = {});
