#include "exchange/csv_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <optional>

#include "core/collections.h"
#include "core/file_copy.h"
#include "core/program_state.h"
#include "core/reentry_guard.h"
#include "core/text_decoding.h"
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
                Append_value(
                    out, (date.typeId() == QMetaType::QDateTime ? Csv_date_text(date.toDateTime()) : date.toString())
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
    QByteArray piece(kRead_piece, Qt::Uninitialized);
    for (;;) {
        const qsizetype n = source(piece.data(), kRead_piece);
        if (n == 0) break;
        if (std::memchr(piece.constData(), '\0', size_t(n))) check.nul = true;
        if (answering) answering();
    }
    return check;
}

Csv_record_reader::Csv_record_reader(QByteArrayView file) : Csv_record_reader(Csv_bytes_source(file)) {}

Csv_record_reader::Csv_record_reader(Csv_source source, qsizetype longest)
    : source_(std::move(source)), longest_(longest) {}

QString Csv_record_reader::Text(QByteArrayView bytes) {
    return Utf8_or_windows_1252(bytes);
}

QByteArrayView Csv_record_reader::Utf8(const Csv_record& record, QByteArrayView bytes, QByteArray& room) {
    // A text that starts with a byte order mark reads without it.
    if (!record.windows_1252 && !bytes.startsWith("\xEF\xBB\xBF")) return bytes;
    room = (record.windows_1252 ? Windows_1252_text(bytes) : Utf8_or_windows_1252(bytes)).toUtf8();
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
    const auto is_date = [&](QByteArrayView b) {
        return Read_csv_date(text(b), Csv_day_month::unknown, Regional_locale()).value.has_value();
    };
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
        record.line = start.line;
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
        record.windows_1252 =
            !record.item_nr.isValidUtf8() || std::any_of(record.values.begin(), record.values.end(),
                                                         [](const QByteArray& v) { return !v.isValidUtf8(); });
        return true;
    }
}

namespace {

// A value of a record in the record's encoding.
QString Value_text(const Csv_record& record, QByteArrayView bytes) {
    return record.windows_1252 ? Windows_1252_text(bytes) : Csv_record_reader::Text(bytes);
}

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
        const qsizetype length = Value_text(record, bytes).size();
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

// Characters that give a date's text its direction and take no place: left out before it is read.
bool Is_direction_mark(char16_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The AM and PM words of every language setting, case-folded and without points, each with 1 (AM) or 2 (PM); a word
// that is AM in one language and PM in another is left out.
const QHash<QString, int>& Am_pm_words() {
    static const QHash<QString, int> words = [] {
        QHash<QString, int> all;
        const auto add = [&all](QString word, int which) {
            word = word.remove(u'.').remove(u' ').toCaseFolded();
            if (word.isEmpty()) return;
            const auto found = all.constFind(word);
            all.insert(word, found == all.cend() || *found == which ? which : 0);
        };
        for (const QLocale& l :
             QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
            add(l.amText(), 1);
            add(l.pmText(), 2);
        }
        for (auto it = all.begin(); it != all.end();) it = it.value() == 0 ? all.erase(it) : std::next(it);
        return all;
    }();
    return words;
}

// The date's text with the digits of every script as ASCII digits, its direction marks left out and every kind of
// blank as a blank.
QString Plain_date_text(const QString& input) {
    QString text;
    text.reserve(input.size());
    for (const QChar c : input) {
        if (Is_direction_mark(c.unicode())) continue;
        if (c.category() == QChar::Number_DecimalDigit) {
            text += QChar(u'0' + c.digitValue());
        } else {
            text += c.isSpace() ? QChar(u' ') : c;
        }
    }
    return text.trimmed();
}

// A date's plain text with its AM or PM word of any language, wherever it stands, as "AM" or "PM" at the end.
QString With_english_am_pm(QString text, const QLocale& locale) {
    if (!text.contains(u':')) return text;
    int am_pm = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (!text[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < text.size() && (text[j].isLetter() || text[j].isMark() || text[j] == u'.')) ++j;
        const QString word = text.mid(i, j - i).remove(u'.').toCaseFolded();
        int which = 0;
        // The settings' own words first: another language may use them the other way round.
        if (word == QString(locale.amText()).remove(u'.').toCaseFolded()) {
            which = 1;
        } else if (word == QString(locale.pmText()).remove(u'.').toCaseFolded()) {
            which = 2;
        } else {
            which = Am_pm_words().value(word);
        }
        if (which == 0 || am_pm != 0) {
            i = j;
            continue;
        }
        am_pm = which;
        text.remove(i, j - i);
    }
    if (am_pm != 0) text = text.simplified() + (am_pm == 1 ? " AM" : " PM");
    return text;
}

}  // namespace

Csv_date Read_csv_date(const QString& input, Csv_day_month order, const QLocale& locale) {
    Csv_date date;
    QString text = Plain_date_text(input);
    if (text.isEmpty()) return date;
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:[T ](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,]\d+)?)?)?$)"));
    if (const QRegularExpressionMatch m = iso.match(text); m.hasMatch()) {
        const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time = m.capturedLength(4) == 0
                               ? QTime(0, 0)
                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (day.isValid() && time.isValid()) date.value = Wall_clock(day, time);
        return date;
    }
    text = With_english_am_pm(text, locale);
    // A short date of numbers alone: year first is read year, month, day, as every setting writes it; with the year
    // last, a number above 12 tells the day, else the order given decides.
    static const QRegularExpression time_start(QStringLiteral(R"(\d{1,2}:\d{1,2})"));
    const QRegularExpressionMatch t = time_start.match(text);
    const QString day_part = t.hasMatch() ? text.left(t.capturedStart()) : text;
    const QString time_part = t.hasMatch() ? text.mid(t.capturedStart()) : QString();
    static const QRegularExpression numbers_alone(
        QStringLiteral(R"(^(\d{1,4})[/.\-, ]+(\d{1,2})[/.\-, ]+(\d{1,4})[/.\-, ]*$)"));
    const QRegularExpressionMatch n = numbers_alone.match(day_part);
    if (!n.hasMatch()) {
        date.value = Db_parse_date(text, locale);
        return date;
    }
    // Two-digit years first are told by the settings alone ("27. 3. 10." of ko_KR).
    const auto year_first_settings = [&locale] {
        const QString format = locale.dateFormat(QLocale::ShortFormat);
        const qsizetype y = format.indexOf(u'y'), d = format.indexOf(u'd');
        return y >= 0 && y < d;
    };
    static const QLocale day_first_form(QLocale::English, QLocale::UnitedKingdom);
    // Read back with a form whose day comes first, which leaves the numbers in the order given here; a two-digit
    // year first with the settings' own.
    const QLocale* reading = &day_first_form;
    QString ordered;
    if (n.capturedLength(1) >= 3 || (n.capturedLength(3) <= 2 && year_first_settings())) {
        ordered = n.captured(1) + "-" + n.captured(2) + "-" + n.captured(3);
        if (n.capturedLength(1) < 3) reading = &locale;
    } else {
        const int a = n.captured(1).toInt(), b = n.captured(2).toInt();
        bool day_first = false;
        if (a > 12 && b <= 12) {
            day_first = true;
            date.shows = Csv_day_month::day_first;
        } else if (b > 12 && a <= 12) {
            date.shows = Csv_day_month::month_first;
        } else if (a == b) {
            day_first = true;
        } else {
            date.either_way = true;
            day_first =
                (order == Csv_day_month::unknown ? Settings_day_month(locale) : order) == Csv_day_month::day_first;
        }
        ordered = (day_first ? n.captured(1) + "/" + n.captured(2) : n.captured(2) + "/" + n.captured(1)) + "/" +
                  n.captured(3);
    }
    date.value = Db_parse_date(time_part.isEmpty() ? ordered : ordered + " " + time_part, *reading);
    if (!date.value) date.shows = Csv_day_month::unknown;
    return date;
}

Csv_day_month Settings_day_month(const QLocale& locale) {
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = format.indexOf(u'd'), m = format.indexOf(u'M');
    return d >= 0 && (m < 0 || d < m) ? Csv_day_month::day_first : Csv_day_month::month_first;
}

QString Csv_date_text(const QDateTime& date) {
    return QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

Csv_import_plan Plan_csv_import(QByteArrayView file, const Csv_progress& progress) {
    return Plan_csv_import(Csv_bytes_source(file), progress);
}

Csv_import_plan Plan_csv_import(const Csv_source& source, const Csv_progress& progress) {
    Csv_import_plan plan;
    Csv_record_reader reader(source);
    Csv_record record;
    QByteArray last_item_nr;
    const QLocale locale = Regional_locale();
    qint64 day_first = 0, month_first = 0;
    while (reader.Next(record)) {
        // What the record itself holds that no window would show or that would be lost unseen.
        QStringList reasons;
        const QString collection = Value_text(record, record.values[Csv_record::collection]);
        if (const int index = Collection_index(collection); index < 1 || index >= kAll_collections) {
            reasons << "Its collection \"" + collection + "\" is none of this program's collections.";
        }
        for (int v = Csv_record::date_expiry; v <= Csv_record::date_ref; ++v) {
            const QByteArray& bytes = record.values[size_t(v)];
            if (Is_blank(bytes)) continue;
            const QString text = Value_text(record, bytes);
            const Csv_date date = Read_csv_date(text, Csv_day_month::unknown, locale);
            if (!date.value) {
                reasons << QStringLiteral("Its %1 holds \"%2\", which is no date: the field is left empty.")
                               .arg(QLatin1String(kCsv_columns[size_t(v) + 1]), text.left(60));
            }
            if (date.shows == Csv_day_month::day_first) ++day_first;
            if (date.shows == Csv_day_month::month_first) ++month_first;
        }
        if (record.after_format_error || !reasons.isEmpty()) {
            plan.questions.push_back({plan.records, reader.Text(last_item_nr), record.line, reasons.join("\r\n")});
        }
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
    if (day_first > 0 && month_first == 0) plan.day_month = Csv_day_month::day_first;
    if (month_first > 0 && day_first == 0) plan.day_month = Csv_day_month::month_first;
    return plan;
}

Csv_import_counts Import_csv_records(Database& db, QByteArrayView file, qint64 record_limit,
                                     const Csv_progress& progress) {
    return Import_csv_records(db, Csv_bytes_source(file), Plan_csv_import(file).day_month, record_limit, progress);
}

Csv_import_counts Import_csv_records(Database& db, const Csv_source& source, Csv_day_month day_month,
                                     qint64 record_limit, const Csv_progress& progress,
                                     const std::function<void()>& before_commit) {
    static const QString insert_sql =
        "insert into repos (item_nr, collection, cat, mark, item_id, seq, item_title, item_content, date_expiry, "
        "date_remind, date_notified, date_ref) values (?,?,?,?,?,?,?,?,?,?,?,?)";
    Csv_import_counts counts;
    Csv_record_reader reader(source);
    Csv_record record;
    const QLocale locale = Regional_locale();
    std::array<bool, 4> left_out_in{};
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
            if (record.windows_1252) ++counts.windows_1252;
            for (int v = Csv_record::collection; v <= Csv_record::content; ++v) {
                insert.Bind_utf8(v + 2, Csv_record_reader::Utf8(record, record.values[size_t(v)], room[size_t(v)]));
            }
            // A value that does not read as a date is Null; the user was asked about its record, and the end
            // message counts it.
            bool left_out = false;
            for (int v = Csv_record::date_expiry; v <= Csv_record::date_ref; ++v) {
                const QByteArray& bytes = record.values[size_t(v)];
                if (Is_blank(bytes)) continue;
                const Csv_date date = Read_csv_date(Value_text(record, bytes), day_month, locale);
                if (date.value) {
                    insert.Bind(v + 2, QVariant(*date.value));
                    if (date.either_way && day_month == Csv_day_month::unknown) ++counts.dates_guessed;
                } else {
                    left_out = true;
                    left_out_in[size_t(v - Csv_record::date_expiry)] = true;
                }
            }
            if (left_out) ++counts.dates_left_out;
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
    for (int v = Csv_record::date_expiry; v <= Csv_record::date_ref; ++v) {
        if (left_out_in[size_t(v - Csv_record::date_expiry)])
            counts.date_columns_left_out << kCsv_columns[size_t(v) + 1];
    }
    return counts;
}
