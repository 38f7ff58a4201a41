#include "exchange/csv_file.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cmath>
#include <cstring>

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
// Every short text column of repos holds this many characters.
constexpr qsizetype kShort_text_length = 255;
constexpr int kField_too_small = 3163;
constexpr int kFile_access_error = 75;
constexpr int kDisk_full = 61;

// A file written under a temporary name beside its target, which takes the target's name in one step when it is
// complete; given up (removed) otherwise. The target is the file a symbolic link leads to, so a link stays a link.
class Replacing_file {
public:
    Replacing_file(const QString& path, bool owner_only) : path_(path), target_(dbi::Real_path(path)) {
        if (QFileInfo(target_).isDir()) Fail(EISDIR, "Cannot write the file " + path_);
        owner_only_ = owner_only;
        temp_ = dbi::Make_temp_file(target_);
        if (temp_.isEmpty()) Fail(errno, "Cannot write a file in the folder of " + path_);
        file_.setFileName(temp_);
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail(EACCES, "Cannot write the file " + path_);
    }
    ~Replacing_file() {
        if (temp_.isEmpty()) return;
        file_.close();
        QFile::remove(temp_);
    }
    Replacing_file(const Replacing_file&) = delete;
    Replacing_file& operator=(const Replacing_file&) = delete;

    void Write(QByteArrayView bytes) {
        if (file_.write(bytes.data(), bytes.size()) != bytes.size())
            Fail(Write_errno(), "Cannot write the file " + path_);
    }

    void Commit() {
        if (!file_.flush()) Fail(Write_errno(), "Cannot write the file " + path_);
        file_.close();
        const QByteArray temp = QFile::encodeName(temp_);
        if (QFileInfo::exists(target_)) {
            dbi::Copy_owner_and_mode(target_, temp_);
        } else if (!owner_only_) {
            // A new file gets the permissions any new file of the user gets; the temporary one is private.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            ::chmod(temp.constData(), 0666 & ~mask);
        }
        if (owner_only_) ::chmod(temp.constData(), S_IRUSR | S_IWUSR);
        if (!dbi::Sync_file(temp_)) Fail(errno, "Cannot write the file " + path_);
        if (!dbi::Rename_replace(temp_, target_)) Fail(errno, "Cannot replace the file " + path_);
        temp_.clear();
        dbi::Sync_folder_of(target_);
    }

private:
    int Write_errno() const { return file_.error() == QFileDevice::ResourceError ? ENOSPC : errno ? errno : EIO; }

    [[noreturn]] void Fail(int error, const QString& what) {
        const int number = dbi::Is_no_space(error) ? kDisk_full : kFile_access_error;
        throw App_error(number, what + ": " + QString::fromLocal8Bit(strerror(error ? error : EIO)) + ".");
    }

    QString path_;
    QString target_;
    QString temp_;
    bool owner_only_ = false;
    QFile file_;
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
    Replacing_file file(path, !Db_engine::IsPlainDatabaseFile(db.Name()));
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
    file.Commit();
    return count;
}

Csv_record_reader::Csv_record_reader(QByteArrayView file) : p_(file.data()), end_(file.data() + file.size()) {
    if (file.startsWith("\xEF\xBB\xBF")) p_ += 3;
    utf8_ = QByteArrayView(p_, end_ - p_).isValidUtf8();
}

QString Csv_record_reader::Text(QByteArrayView bytes) const {
    return utf8_ ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
}

Csv_field Csv_record_reader::Read_field() {
    Csv_field f;
    // Consumes what ends the field at p_: the end of the file, a comma or a line end (CR LF, CR or LF).
    const auto end_field = [&] {
        if (p_ == end_) {
            f.end = Csv_field::End::file_end;
        } else if (*p_ == ',') {
            ++p_;
        } else {
            if (*p_ == '\r') ++p_;
            if (p_ < end_ && *p_ == '\n') ++p_;
            f.end = Csv_field::End::line_end;
        }
        return f;
    };
    while (p_ < end_ && *p_ == ' ') ++p_;
    if (p_ == end_ || *p_ == ',' || *p_ == '\r' || *p_ == '\n') return end_field();
    if (*p_ != '"') {
        const char* start = p_;
        while (p_ < end_ && *p_ != ',' && *p_ != '\r' && *p_ != '\n') ++p_;
        f.bytes = QByteArray::fromRawData(start, p_ - start);
        return end_field();
    }
    // A quoted field: a doubled quote is one quote of the value; a quote before a comma, a line end or the end of
    // the file closes it; any other quote (written by a program that does not double them) belongs to the value.
    ++p_;
    const char* run = p_;  // the part of the value not copied yet
    bool copied = false;
    const auto value = [&](const char* upto) {
        if (copied) {
            f.bytes.append(run, upto - run);
        } else {
            f.bytes = QByteArray::fromRawData(run, upto - run);
        }
    };
    for (;;) {
        const auto* quote = static_cast<const char*>(std::memchr(p_, '"', size_t(end_ - p_)));
        if (!quote) {
            value(end_);
            p_ = end_;
            f.end = Csv_field::End::file_end;
            f.unterminated = true;
            return f;
        }
        const char* after = quote + 1;
        if (after < end_ && *after == '"') {
            f.bytes.append(run, after - run);
            copied = true;
            run = p_ = after + 1;
            continue;
        }
        p_ = after;
        if (after < end_ && *after != ',' && *after != '\r' && *after != '\n') continue;
        value(quote);
        return end_field();
    }
}

bool Csv_record_reader::Take(Csv_field& field) {
    if (!pending_.empty()) {
        field = std::move(pending_.front());
        pending_.pop_front();
        return true;
    }
    if (p_ == end_) return false;
    field = Read_field();
    return true;
}

const Csv_field* Csv_record_reader::Peek(size_t k) {
    while (pending_.size() <= k) {
        if (p_ == end_) return nullptr;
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
            if (!rest->bytes.isEmpty() || rest->end == Csv_field::End::comma || rest->unterminated) return false;
            taken = kValues + 1;
        }
    }
    for (size_t k = 0; k < kValues; ++k) record.values[k] = std::move(pending_[k].bytes);
    pending_.erase(pending_.begin(), pending_.begin() + qsizetype(taken));
    return true;
}

bool Csv_record_reader::Next(Csv_record& record) {
    const auto text = [this](const QByteArray& b) { return Text(b); };
    const auto numeric = [&](const QByteArray& b) { return !b.isEmpty() && Is_numeric_text(text(b)); };
    const auto is_date = [&](const QByteArray& b) { return Db_parse_date(text(b), Regional_locale()).has_value(); };
    for (;;) {
        Csv_field start;
        if (!Take(start)) return false;
        if (!numeric(start.bytes) || start.bytes.contains('-')) continue;
        record = Csv_record{};
        record.item_nr = start.bytes;
        if (start.end == Csv_field::End::comma && Take_regular(record)) {
            if (Is_blank(record.values[Csv_record::collection]) || Is_blank(record.values[Csv_record::cat])) {
                format_error_ = true;
                continue;
            }
        } else {
            Csv_field f;
            const auto read = [&](QByteArray& out) {
                if (!Take(f) || f.unterminated) {
                    incomplete_ = true;
                    return false;
                }
                out = std::move(f.bytes);
                return true;
            };
            auto& v = record.values;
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
                v[Csv_record::content] += next;
                if (!read(next)) return false;
            }
            v[Csv_record::date_expiry] = std::move(next);
            if (!read(v[Csv_record::date_remind]) || !read(v[Csv_record::date_notified]) ||
                !read(v[Csv_record::date_ref])) {
                return false;
            }
        }
        record.after_format_error = format_error_;
        format_error_ = false;
        return true;
    }
}

namespace {

const char* const kShort_names[] = {"collection", "cat", "mark", "item_id", "seq", "item_title"};

// The values of a record that its columns may refuse: the item number and the short texts (collection to title).
// Raises App_error for a number too large for an item number and for a text longer than its column.
qint64 Checked_values(const Csv_record& record, const Csv_record_reader& reader, QStringList* texts) {
    const QString id = reader.Text(record.item_nr);
    const double number = Round_whole(Lenient_number(id));
    // Beyond this a double no longer holds every whole number, nor does an item number.
    if (!(std::abs(number) < 9.0e15)) {
        throw App_error(Err::overflow, "Overflow: the item id " + id.trimmed() + " is too large for an item.");
    }
    for (int v = Csv_record::collection; v <= Csv_record::title; ++v) {
        const QString text = reader.Text(record.values[size_t(v)]);
        if (text.size() > kShort_text_length) {
            throw App_error(kField_too_small, QStringLiteral("The field is too small to accept the amount of data you "
                                                             "attempted to add: the %1 of the item with id %2 has %3 "
                                                             "characters, and %4 fit.")
                                                  .arg(QLatin1String(kShort_names[v]), id.trimmed())
                                                  .arg(text.size())
                                                  .arg(kShort_text_length));
        }
        if (texts) *texts << text;
    }
    return qint64(number);
}

}  // namespace

QVariantList Csv_record_values(const Csv_record& record, const Csv_record_reader& reader) {
    QStringList texts;
    const qint64 number = Checked_values(record, reader, &texts);
    QVariantList values;
    values.reserve(12);
    values << number;
    for (const QString& t : texts) values << t;
    values << reader.Text(record.values[Csv_record::content]);
    for (int v = Csv_record::date_expiry; v <= Csv_record::date_ref; ++v) {
        const auto date = Db_parse_date(reader.Text(record.values[size_t(v)]), Regional_locale());
        values << (date ? QVariant(*date) : QVariant());
    }
    return values;
}

Csv_import_plan Plan_csv_import(QByteArrayView file, const Csv_progress& progress) {
    Csv_import_plan plan;
    Csv_record_reader reader(file);
    Csv_record record;
    QString last_item_id;
    while (reader.Next(record)) {
        if (record.after_format_error) plan.questions.push_back({plan.records, last_item_id});
        try {
            Checked_values(record, reader, nullptr);
        } catch (const App_error& e) {
            plan.failing_record = plan.records;
            plan.failure_number = e.number();
            plan.failure = e.description();
            return plan;
        }
        last_item_id = reader.Text(record.item_nr);
        ++plan.records;
        if (progress) progress(plan.records);
    }
    plan.incomplete = reader.Incomplete();
    return plan;
}

Csv_import_counts Import_csv_records(Database& db, QByteArrayView file, qint64 record_limit,
                                     const Csv_progress& progress) {
    static const QString insert =
        "insert into repos (item_nr, collection, cat, mark, item_id, seq, item_title, item_content, date_expiry, "
        "date_remind, date_notified, date_ref) values (?,?,?,?,?,?,?,?,?,?,?,?)";
    Csv_import_counts counts;
    Csv_record_reader reader(file);
    Csv_record record;
    const Reentry_guard importing(GLB_exchange_running);
    Transaction transaction(db);
    for (qint64 n = 0; n < record_limit && reader.Next(record); ++n) {
        try {
            db.Execute(insert, Csv_record_values(record, reader));
            ++counts.added;
        } catch (const App_error& e) {
            if (e.number() != Db_err::duplicate_key) throw;
            ++counts.duplicates;
        }
        if (progress) progress(n + 1);
    }
    transaction.Commit();
    return counts;
}
