#include "exchange/csv_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <optional>

#include "core/file_copy.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/db_transaction.h"
#include "shell/preferences.h"

namespace {

constexpr qsizetype kWrite_chunk = 1 << 20;
constexpr qsizetype kRead_piece = 1 << 20;
// Every short text column of repos holds this many characters.
constexpr qsizetype kShort_text_length = 255;
constexpr int kField_too_small = 3163;

std::function<void()> g_export_write_hook;

// The export's file, written through the program's one file writer; a failure raises App_error.
class Replacing_file {
public:
    Replacing_file(const QString& path, Written_file kind) : path_(path), out_(path, kind) { Check(out_.Open(&why_)); }
    void Write(QByteArrayView bytes) {
        if (g_export_write_hook) g_export_write_hook();
        Check(out_.Write(bytes, &why_));
    }
    // Flushing a large file to the disk takes a while: it runs on a thread of its own, which touches nothing but the
    // file, while the caller's thread runs answering every few milliseconds.
    void Commit(const std::function<void()>& answering) {
        if (!answering) {
            Check(out_.Commit(&why_));
            return;
        }
        std::future<int> done = std::async(std::launch::async, [this] { return out_.Commit(&why_); });
        while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) answering();
        Check(done.get());
    }

private:
    void Check(int number) {
        if (number != 0) throw App_error(number, "Cannot write the file " + path_ + ": " + why_);
    }
    QString path_;
    QString why_;
    File_replacer out_;
};

void Append_value(QByteArray& out, QByteArrayView value) {
    out += '"';
    for (;;) {
        const qsizetype quote = value.indexOf('"');
        if (quote < 0) break;
        out += value.first(quote + 1);
        out += '"';
        value = value.sliced(quote + 1);
    }
    out += value;
    out += "\",";
}

bool Is_utf8(QByteArrayView file) {
    return (file.startsWith("\xEF\xBB\xBF") ? file.sliced(3) : file).isValidUtf8();
}

bool Is_blank(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (c != ' ') return false;
    }
    return true;
}

}  // namespace

qint64 Export_recordset_csv(Database& db, const QString& sql, const QString& path, const Csv_progress& progress) {
    const std::vector<Db_field> fields = db.QueryFields(sql);
    // The file holds every item in the clear.
    Replacing_file file(
        path, Db_engine::IsPlainDatabaseFile(db.Name()) ? Written_file::item_text : Written_file::secret_text);
    QByteArray out;
    out.reserve(kWrite_chunk + kWrite_chunk / 4);
    for (const Db_field& f : fields) Append_value(out, f.name.toUtf8());
    out += "\r\n";
    qint64 count = 0;
    db.ReadRows(sql, {}, [&](const Row_view& row) {
        for (int i = 0; i < int(fields.size()); ++i) {
            if (row.IsNull(i)) {
                out += "\"\",";
            } else if (fields[size_t(i)].type == Db_type::date_time) {
                const QVariant date = row.Date(i);
                Append_value(out, (date.typeId() == QMetaType::QDateTime ? General_date_text(date.toDateTime())
                                                                         : date.toString())
                                      .toUtf8());
            } else {
                Append_value(out, row.Utf8(i));
            }
        }
        out += "\r\n";
        ++count;
        if (out.size() >= kWrite_chunk) {
            file.Write(out);
            out.resize(0);
        }
        if (progress) progress(count);
    });
    file.Write(out);
    file.Commit(progress ? std::function<void()>([&] { progress(count); }) : std::function<void()>());
    return count;
}

void Set_csv_export_write_hook(std::function<void()> hook) {
    g_export_write_hook = std::move(hook);
}

const std::array<const char*, 12> kCsv_columns = {"item_nr",     "collection",  "cat",           "mark",
                                                  "item_id",     "seq",         "item_title",    "item_content",
                                                  "date_expiry", "date_remind", "date_notified", "date_ref"};

QString Csv_layout_text() {
    QStringList names;
    for (const char* c : kCsv_columns) names << QLatin1String(c);
    return "The import reads the CSV file that the export writes: a header line, then a line for each item with these "
           "columns in order: " +
           names.join(", ") + ".";
}

Csv_source Csv_bytes_source(QByteArrayView bytes) {
    return [bytes, at = qsizetype(0)](char* into, qsizetype most) mutable {
        const qsizetype n = std::min(most, bytes.size() - at);
        std::memcpy(into, bytes.data() + at, size_t(n));
        at += n;
        return n;
    };
}

Csv_text_check Check_csv_text(const Csv_source& source, const std::function<void()>& answering) {
    Csv_text_check check;
    QByteArray piece(kRead_piece + 4, Qt::Uninitialized);
    qsizetype carried = 0;  // the start of a character that the previous piece cut off
    for (;;) {
        const qsizetype n = source(piece.data() + carried, kRead_piece);
        if (n == 0) break;
        const qsizetype size = carried + n;
        if (std::memchr(piece.constData() + carried, '\0', size_t(n))) check.nul = true;
        // The piece is checked up to the start of its last character, which may go on in the next piece.
        qsizetype whole = size;
        for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
            const auto c = static_cast<unsigned char>(piece[size - back]);
            if ((c & 0xC0) == 0x80) continue;
            if (c >= 0xC0) whole = size - back;
            break;
        }
        if (check.utf8 && !QByteArrayView(piece.constData(), whole).isValidUtf8()) check.utf8 = false;
        carried = size - whole;
        std::memmove(piece.data(), piece.constData() + whole, size_t(carried));
        if (answering) answering();
    }
    if (carried > 0) check.utf8 = false;
    return check;
}

Csv_record_reader::Csv_record_reader(QByteArrayView file) : Csv_record_reader(Csv_bytes_source(file), Is_utf8(file)) {}

Csv_record_reader::Csv_record_reader(Csv_source source, bool utf8, qsizetype longest)
    : source_(std::move(source)), longest_(longest), utf8_(utf8) {}

QString Csv_record_reader::Text(QByteArrayView bytes) const {
    return utf8_ ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

QByteArrayView Csv_record_reader::Utf8(QByteArrayView bytes, QByteArray& room) const {
    // A text that starts with a byte order mark reads without it.
    if (utf8_ && !bytes.startsWith("\xEF\xBB\xBF") && bytes.isValidUtf8()) return bytes;
    room = Text(bytes).toUtf8();
    return room;
}

void Csv_record_reader::Too_long(qint64 line) const {
    throw App_error(Err::overflow, QStringLiteral("Line %1 of the file is too long: it holds a value of more than %2 "
                                                  "MB, more than an item can hold.")
                                       .arg(line)
                                       .arg(longest_ >> 20));
}

bool Csv_record_reader::Read_more(qsizetype index) {
    while (index >= buffer_.size()) {
        if (source_done_) return false;
        if (buffer_.size() - field_start_ > longest_) Too_long(field_line_);
        const qsizetype old = buffer_.size();
        buffer_.resize(old + kRead_piece);
        const qsizetype n = source_(buffer_.data() + old, kRead_piece);
        buffer_.resize(old + n);
        if (n == 0) source_done_ = true;
        if (!started_ && buffer_.size() >= 3) {
            started_ = true;
            if (pos_ == 0 && buffer_.startsWith("\xEF\xBB\xBF")) pos_ = field_start_ = 3;
        }
        if (source_done_ && !started_) started_ = true;
    }
    return true;
}

namespace {

// Makes the doubled quotes of a quoted value single, in place; returns the value's new size.
qsizetype Make_quotes_single(char* value, qsizetype size) {
    qsizetype out = 0;
    qsizetype from = 0;
    while (from < size) {
        const auto* quote = static_cast<const char*>(std::memchr(value + from, '"', size_t(size - from)));
        const qsizetype upto = quote ? quote - value + 1 : size;
        std::memmove(value + out, value + from, size_t(upto - from));
        out += upto - from;
        from = upto;
        if (quote && from < size && value[from] == '"') ++from;
    }
    return out;
}

void Assign(QByteArray& to, QByteArrayView bytes) {
    // The room of the previous value is used again.
    to.resize(bytes.size());
    if (!bytes.isEmpty()) std::memcpy(to.data(), bytes.data(), size_t(bytes.size()));
}

}  // namespace

Csv_field Csv_record_reader::Read_field() {
    // What earlier fields no longer need goes (the fields peeked at stay); below, indices and not pointers, as
    // reading on may move the buffer.
    const qsizetype needed_from = pending_.empty() ? pos_ : std::min(pos_, pending_.front().start);
    if (needed_from > 0 && needed_from >= buffer_.size() / 2) {
        buffer_.remove(0, needed_from);
        pos_ -= needed_from;
        for (Csv_field& p : pending_) p.start -= needed_from;
    }
    field_start_ = pos_;
    field_line_ = line_;
    Have(pos_);  // the first read skips a byte order mark
    field_start_ = pos_;
    Csv_field f;
    const auto at = [this](qsizetype i) { return buffer_.constData()[i]; };
    // Consumes what ends the field at pos_: the end of the file, a comma or a line end (CR LF, CR or LF).
    const auto end_field = [&] {
        if (!Have(pos_)) {
            f.end = Csv_field::End::file_end;
        } else if (at(pos_) == ',') {
            ++pos_;
        } else {
            if (at(pos_) == '\r') {
                ++pos_;
                if (!Have(pos_) || at(pos_) != '\n') ++line_;
            }
            if (Have(pos_) && at(pos_) == '\n') {
                ++pos_;
                ++line_;
            }
            f.end = Csv_field::End::line_end;
        }
        return f;
    };
    const auto is_end = [](char c) { return c == ',' || c == '\r' || c == '\n'; };
    while (Have(pos_) && at(pos_) == ' ') ++pos_;
    f.line = line_;
    field_line_ = line_;
    f.start = pos_;
    if (!Have(pos_) || is_end(at(pos_))) return end_field();
    if (at(pos_) != '"') {
        while (Have(pos_) && !is_end(at(pos_))) ++pos_;
        f.size = pos_ - f.start;
        return end_field();
    }
    // A quoted field: a doubled quote is one quote of the value; a quote before a comma, a line end or the end of
    // the file closes it; any other quote (written by a program that does not double them) belongs to the value.
    ++pos_;
    f.start = pos_;
    qsizetype look = pos_;
    bool doubled = false;
    // The value runs up to upto: its line breaks are counted and its doubled quotes made single.
    const auto take = [&](qsizetype upto) {
        const char* const end = buffer_.constData() + upto;
        for (const char* p = buffer_.constData() + f.start;
             (p = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)))) != nullptr; ++p) {
            ++line_;
        }
        f.size = doubled ? Make_quotes_single(buffer_.data() + f.start, upto - f.start) : upto - f.start;
    };
    for (;;) {
        const char* from = buffer_.constData() + look;
        const auto* quote = static_cast<const char*>(std::memchr(from, '"', size_t(buffer_.size() - look)));
        if (!quote) {
            look = buffer_.size();
            if (Have(look)) continue;
            take(look);
            pos_ = look;
            f.end = Csv_field::End::file_end;
            f.unterminated = true;
            return f;
        }
        const qsizetype q = quote - buffer_.constData();
        if (Have(q + 1) && at(q + 1) == '"') {
            doubled = true;
            look = q + 2;
            continue;
        }
        look = q + 1;
        if (Have(look) && !is_end(at(look))) continue;
        take(q);
        pos_ = q + 1;
        return end_field();
    }
}

bool Csv_record_reader::Take(Csv_field& field) {
    if (!pending_.empty()) {
        field = pending_.front();
        pending_.pop_front();
        return true;
    }
    if (At_end()) return false;
    field = Read_field();
    return true;
}

const Csv_field* Csv_record_reader::Peek(size_t k) {
    while (pending_.size() <= k) {
        if (At_end()) return nullptr;
        pending_.push_back(Read_field());
    }
    return &pending_[k];
}

// The eleven values after the item number, when its line holds them as the export writes them: each followed by a
// comma, and the line ending after the last one's comma (or after the last value, or with the file).
bool Csv_record_reader::Take_regular(Csv_record& record) {
    constexpr size_t kValues = std::tuple_size_v<decltype(record.values)>;
    for (size_t k = 0; k < kValues; ++k) {
        const Csv_field* f = Peek(k);
        if (!f || f->unterminated) return false;
        if (k + 1 < kValues && f->end != Csv_field::End::comma) return false;
    }
    size_t taken = kValues;
    if (pending_[kValues - 1].end == Csv_field::End::comma) {
        if (const Csv_field* rest = Peek(kValues)) {
            if (rest->size != 0 || rest->end == Csv_field::End::comma || rest->unterminated) return false;
            taken = kValues + 1;
        }
    }
    for (size_t k = 0; k < kValues; ++k) Assign(record.values[k], Bytes(pending_[k]));
    pending_.erase(pending_.begin(), pending_.begin() + qsizetype(taken));
    return true;
}

bool Csv_record_reader::Next(Csv_record& record) {
    const auto text = [this](QByteArrayView b) { return Text(b); };
    const auto numeric = [&](QByteArrayView b) { return !b.isEmpty() && Is_numeric_text(text(b)); };
    const auto is_date = [&](QByteArrayView b) { return Db_parse_date(text(b), Regional_locale()).has_value(); };
    // A field stepped over: the header's next column name at the start of the file, or blanks; anything else is
    // text not in the file's layout.
    const auto step_over = [&](const Csv_field& f) {
        const QByteArrayView b = Bytes(f);
        if (header_names_ >= 0 && header_names_ < int(kCsv_columns.size()) &&
            text(b).trimmed().compare(QLatin1String(kCsv_columns[size_t(header_names_)]), Qt::CaseInsensitive) == 0) {
            ++header_names_;
            return;
        }
        header_names_ = -1;
        // The values of a record with a negative item number go with it, up to its line's end.
        if (in_negative_) {
            in_negative_ = f.end == Csv_field::End::comma;
            return;
        }
        if (!Is_blank(b)) format_error_ = true;
    };
    for (;;) {
        Csv_field start;
        if (!Take(start)) return false;
        const QByteArrayView start_bytes = Bytes(start);
        if (!numeric(start_bytes)) {
            step_over(start);
            continue;
        }
        header_names_ = -1;
        in_negative_ = false;
        if (start_bytes.contains('-')) {
            ++negative_;
            in_negative_ = start.end == Csv_field::End::comma;
            continue;
        }
        // The record's values keep their room from one record to the next.
        record.after_format_error = false;
        Assign(record.item_nr, start_bytes);
        if (start.end == Csv_field::End::comma && Take_regular(record)) {
            if (Is_blank(record.values[Csv_record::collection]) || Is_blank(record.values[Csv_record::cat])) {
                format_error_ = true;
                continue;
            }
        } else {
            auto& v = record.values;
            for (QByteArray& value : v) value.resize(0);
            Csv_field f;
            const auto read = [&](QByteArray& out) {
                if (!Take(f) || f.unterminated) {
                    incomplete_ = true;
                    return false;
                }
                Assign(out, Bytes(f));
                return true;
            };
            if (!read(v[Csv_record::collection])) return false;
            if (Is_blank(v[Csv_record::collection]) || numeric(v[Csv_record::collection])) {
                format_error_ = true;
                continue;
            }
            if (!read(v[Csv_record::cat])) return false;
            if (Is_blank(v[Csv_record::cat]) || numeric(v[Csv_record::cat])) {
                format_error_ = true;
                continue;
            }
            if (!read(v[Csv_record::mark]) || !read(v[Csv_record::item_id]) || !read(v[Csv_record::seq])) return false;
            do {
                if (!read(v[Csv_record::title])) return false;
            } while (Is_blank(v[Csv_record::title]));
            if (!read(v[Csv_record::content])) return false;
            QByteArray next;
            if (!read(next)) return false;
            while (!next.isEmpty() && !is_date(next)) {
                if (v[Csv_record::content].size() + next.size() > longest_) Too_long(start.line);
                v[Csv_record::content] += next;
                if (!read(next)) return false;
            }
            v[Csv_record::date_expiry] = std::move(next);
            if (!read(v[Csv_record::date_remind]) || !read(v[Csv_record::date_notified]) ||
                !read(v[Csv_record::date_ref])) {
                return false;
            }
            // Rebuilt, the record did not have the file's layout: it is asked about, never added unseen.
            format_error_ = true;
        }
        record.after_format_error = format_error_;
        format_error_ = false;
        return true;
    }
}

namespace {

// The item number of a record, checked with the values its columns may refuse (the short texts, collection to
// title). Raises App_error for a number too large for an item number and for a text longer than its column.
qint64 Checked_number(const Csv_record& record, const Csv_record_reader& reader) {
    const QByteArray& nr = record.item_nr;
    const auto id = [&] { return reader.Text(nr).trimmed(); };
    // Digits alone, as the export writes them, read here without a text made of them.
    const bool digits_alone = !nr.isEmpty() && nr.size() <= 15 &&
                              std::all_of(nr.begin(), nr.end(), [](char c) { return c >= '0' && c <= '9'; });
    const double number = digits_alone ? double(nr.toLongLong()) : Round_whole(Lenient_number(reader.Text(nr)));
    // Beyond this a double no longer holds every whole number, nor does an item number.
    if (!(std::abs(number) < 9.0e15)) {
        throw App_error(Err::overflow, "Overflow: the item id " + id() + " is too large for an item.");
    }
    for (int v = Csv_record::collection; v <= Csv_record::title; ++v) {
        const QByteArray& bytes = record.values[size_t(v)];
        // No text has more characters than bytes.
        if (bytes.size() <= kShort_text_length) continue;
        const qsizetype length = reader.Text(bytes).size();
        if (length > kShort_text_length) {
            throw App_error(kField_too_small, QStringLiteral("The field is too small to accept the amount of data you "
                                                             "attempted to add: the %1 of the item with id %2 has %3 "
                                                             "characters, and %4 fit.")
                                                  .arg(QLatin1String(kCsv_columns[size_t(v) + 1]), id())
                                                  .arg(length)
                                                  .arg(kShort_text_length));
        }
    }
    return qint64(number);
}

}  // namespace

Csv_import_plan Plan_csv_import(QByteArrayView file, const Csv_progress& progress) {
    return Plan_csv_import(Csv_bytes_source(file), Is_utf8(file), progress);
}

Csv_import_plan Plan_csv_import(const Csv_source& source, bool utf8, const Csv_progress& progress) {
    Csv_import_plan plan;
    Csv_record_reader reader(source, utf8);
    Csv_record record;
    QByteArray last_item_nr;
    while (reader.Next(record)) {
        if (record.after_format_error) plan.questions.push_back({plan.records, reader.Text(last_item_nr)});
        try {
            Checked_number(record, reader);
        } catch (const App_error& e) {
            plan.failing_record = plan.records;
            plan.failure_number = e.number();
            plan.failure = e.description();
            return plan;
        }
        Assign(last_item_nr, record.item_nr);
        ++plan.records;
        if (progress) progress(plan.records);
    }
    plan.incomplete = reader.Incomplete();
    plan.format_error_at_end = reader.Format_error_at_end();
    plan.negative_passed_over = reader.Negative_passed_over();
    return plan;
}

Csv_import_counts Import_csv_records(Database& db, QByteArrayView file, qint64 record_limit,
                                     const Csv_progress& progress) {
    return Import_csv_records(db, Csv_bytes_source(file), Is_utf8(file), record_limit, progress);
}

Csv_import_counts Import_csv_records(Database& db, const Csv_source& source, bool utf8, qint64 record_limit,
                                     const Csv_progress& progress, const std::function<void()>& before_commit) {
    static const QString insert_sql =
        "insert into repos (item_nr, collection, cat, mark, item_id, seq, item_title, item_content, date_expiry, "
        "date_remind, date_notified, date_ref) values (?,?,?,?,?,?,?,?,?,?,?,?)";
    Csv_import_counts counts;
    Csv_record_reader reader(source, utf8);
    Csv_record record;
    const QLocale locale = Regional_locale();
    // Set already when the user's command runs this on a thread of its own: left alone then.
    std::optional<Reentry_guard> importing;
    if (!GLB_exchange_running) importing.emplace(GLB_exchange_running);
    Transaction transaction(db);
    {
        Repeated_query insert(db, insert_sql);
        // The texts that have to be made UTF-8 first; the others are bound where the record holds them.
        std::array<QByteArray, Csv_record::date_expiry> room;
        for (qint64 n = 0; n < record_limit && reader.Next(record); ++n) {
            insert.Bind_number(1, Checked_number(record, reader));
            for (int v = Csv_record::collection; v <= Csv_record::content; ++v) {
                insert.Bind_utf8(v + 2, reader.Utf8(record.values[size_t(v)], room[size_t(v)]));
            }
            // A value that does not read as a date is Null.
            for (int v = Csv_record::date_expiry; v <= Csv_record::date_ref; ++v) {
                const QByteArray& bytes = record.values[size_t(v)];
                const auto date = bytes.isEmpty() ? std::nullopt : Db_parse_date(reader.Text(bytes), locale);
                if (date) insert.Bind(v + 2, QVariant(*date));
            }
            try {
                insert.Run();
                ++counts.added;
            } catch (const App_error& e) {
                if (e.number() != Db_err::duplicate_key) throw;
                ++counts.duplicates;
            }
            if (progress) progress(counts.added);
        }
    }
    if (before_commit) before_commit();
    transaction.Commit();
    counts.negative_passed_over = reader.Negative_passed_over();
    return counts;
}
