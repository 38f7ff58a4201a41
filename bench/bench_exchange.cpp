// Synchronising two databases of 100,000 items and exporting and importing them as CSV, plain and encrypted,
// against the engine's own connections doing the same work: the synchronisation's matching, comparing and questions,
// the export's file, and the import's checks and inserts. The *_command runs go through the user's commands with
// their progress box, and report the longest time the window did not answer (longest_freeze_ms) and the memory still
// held when the work is over, against the memory before the first run (held_MB; for the synchronisation, also the
// memory it holds at its first question, first_question_MB).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "bench_support.h"
#include "core/collections.h"
#include "core/edition.h"
#include "core/long_work.h"
#include "core/utils.h"
#include "exchange/csv_commands.h"
#include "exchange/csv_file.h"
#include "exchange/passing_pages.h"
#include "exchange/progress_box.h"
#include "exchange/sync_engine.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "realistic_db.h"

using bench::Freeze_watch;

namespace {

using bench::Flavour_of;
using bench::Folder;
using realistic::Flavour;

// One item in a hundred differs, and another hundredth is missing on each side.
constexpr int kStride = 100;

struct Sync_files {
    QString local;
    QString foreign;
    QStringList collections;
    QString largest;  // the collection with the most items
};

const Sync_files& Files_for(Flavour f) {
    static Sync_files files[2];
    Sync_files& s = files[f == Flavour::encrypted];
    if (!s.local.isEmpty()) return s;
    const QString password = realistic::Password(f);
    s.local = Folder().filePath(QStringLiteral("local-%1.mdb").arg(realistic::Name(f)));
    s.foreign = Folder().filePath(QStringLiteral("foreign-%1.mdb").arg(realistic::Name(f)));
    // Files of their own: both are changed below, and at a million items a plain copy is the shared cached file.
    realistic::Copy(f, s.local, true);
    realistic::Copy(f, s.foreign, true);
    {
        auto db = Db_engine::OpenDatabase(s.local, true, false, password);
        db->Execute(QStringLiteral("delete from repos where item_nr % %1 = 1").arg(kStride));
        db->ReadRows("select distinct collection from repos order by collection", {},
                     [&](const Row_view& r) { s.collections << r.Text(0); });
        db->ReadRows("select collection from repos group by collection order by count(*) desc limit 1", {},
                     [&](const Row_view& r) { s.largest = r.Text(0); });
    }
    {
        auto db = Db_engine::OpenDatabase(s.foreign, true, false, password);
        db->Execute(QStringLiteral("delete from repos where item_nr % %1 = 2").arg(kStride));
        db->Execute(
            QStringLiteral("update repos set item_content = item_content || ' (changed)' where item_nr % %1 = 3")
                .arg(kStride));
    }
    return s;
}

using bench::Resident_kb;

// Answers No to every question of a synchronisation, and counts them by what they offer; a file dialog gets the
// file given.
class Counting_answerer : public Dialog_answerer {
public:
    Counting_answerer() { Set_dialog_answerer(this); }
    ~Counting_answerer() override { Set_dialog_answerer(nullptr); }
    int msg_box(const Msg_request& r) override {
        if (on_question) on_question();
        if (cancel) return Mb::cancel;
        if (r.caption == QLatin1String("Importing from foreign database")) ++missing_locally;
        if (r.caption == QLatin1String("Exporting to foreign database")) ++missing_in_foreign;
        if (r.text.endsWith(QLatin1String("FROM FOREIGN TO LOCAL?"))) ++differing;
        return Mb::no;
    }
    std::optional<QString> input_box(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> file_dialog(const File_dialog_request&) override {
        if (file.isEmpty()) return {};
        return file;
    }
    std::optional<QColor> color_dialog(const QColor&, const QString&) override { return {}; }
    std::optional<QString> folder_dialog(const QString&, const QString&) override { return {}; }
    qint64 missing_locally = 0;
    qint64 missing_in_foreign = 0;
    qint64 differing = 0;
    QString file;
    std::function<void()> on_question;
    bool cancel = false;  // Cancel instead of No
};

// A stored date as the program writes it: days since 30 December 1899 with their fraction, in the regional short
// date with four-digit years and the time with seconds; the time alone on day zero, the date alone at midnight.
class Bare_date_text {
public:
    Bare_date_text() : loc_(Regional_locale()) {
        date_format_ = loc_.dateFormat(QLocale::ShortFormat);
        if (!date_format_.contains(QLatin1String("yyyy")))
            date_format_.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        bool twelve_hours = false, quoted = false;
        for (const QChar c : loc_.timeFormat(QLocale::ShortFormat)) {
            if (c == u'\'') quoted = !quoted;
            if (!quoted && (c == u'a' || c == u'A')) twelve_hours = true;
        }
        time_format_ = twelve_hours ? QStringLiteral("h:mm:ss AP") : QStringLiteral("HH:mm:ss");
    }
    QString operator()(double value) const {
        constexpr qint64 kMs_per_day = 86400000;
        qint64 days = qint64(std::trunc(value));
        qint64 ms = std::llround(std::fabs(value - double(days)) * double(kMs_per_day));
        if (ms >= kMs_per_day) {
            ms -= kMs_per_day;
            days += value >= 0 ? 1 : -1;
        }
        const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
        if (days == 0) return loc_.toString(time, time_format_);
        const QString date = loc_.toString(QDate(1899, 12, 30).addDays(days), date_format_);
        return ms == 0 ? date : date + ' ' + loc_.toString(time, time_format_);
    }

private:
    QLocale loc_;
    QString date_format_;
    QString time_format_;
};

void BM_sync_layer(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const Sync_files& files = Files_for(f);
    const QString password = realistic::Password(f);
    qint64 runs = 0;
    Counting_answerer answers;
    for (auto _ : state) {
        auto local = Db_engine::OpenDatabase(files.local, false, false, password);
        auto foreign = Db_engine::OpenDatabase(files.foreign, true, false, password);
        Sync_engine engine(*local, *foreign, Sync_options{});
        for (const QString& collection : files.collections) {
            Sync_counts counts;
            engine.Synchronize_collection(collection, counts);
        }
        ++runs;
    }
    state.counters["missing_locally"] = double(answers.missing_locally / runs);
    state.counters["missing_in_foreign"] = double(answers.missing_in_foreign / runs);
    state.counters["differing"] = double(answers.differing / runs);
}

enum Bare_side { kBare_local = 0, kBare_foreign = 1 };

// A row of a collection as the bare synchronisation holds it: its texts as stored (UTF-8, Null as empty), its dates.
struct Bare_sync_row {
    qint64 nr = 0;
    QByteArray key;  // category and title with ASCII letters in lower case, as the engine's NOCASE matches them
    QByteArray cat, title, mark, item_id, content;
    bool has_expiry = false, has_date_ref = false;
    double expiry = 0, date_ref = 0;
    bool storable = true;  // the program would store these values
};

struct Bare_sync_side {
    std::vector<Bare_sync_row> rows;
    QHash<QByteArray, std::vector<int>> by_key;
};

bool Short_text(const QByteArray& text) {
    return text.size() <= 255 || QString::fromUtf8(text).size() <= 255;
}

// Null, or a number of days within the years 1900 to 9999.
bool Storable_date(sqlite3_stmt* st, int c) {
    const int type = sqlite3_column_type(st, c);
    if (type == SQLITE_NULL) return true;
    if (type == SQLITE_TEXT) return sqlite3_column_bytes(st, c) == 0;
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return false;
    const double days = sqlite3_column_double(st, c);
    return days >= 2 && days < 2958466;
}

// The rows of a collection in the order of their numbers, indexed by category and title. False when the database
// cannot be read.
bool Read_bare_side(sqlite3* db, const QString& collection, Bare_sync_side& side) {
    side = {};
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "select item_nr, collection, cat, item_title, mark, item_id, seq, date_expiry, date_remind, "
                           "date_ref, item_content from repos where collection = ?",
                           -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    const QByteArray name = collection.toUtf8();
    sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_STATIC);
    const auto text = [st](int c) {
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    };
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Bare_sync_row r;
        r.nr = sqlite3_column_int64(st, 0);
        const QByteArray stored_collection = text(1);
        const QByteArray seq = text(6);
        r.cat = text(2);
        r.title = text(3);
        r.mark = text(4);
        r.item_id = text(5);
        r.has_expiry = sqlite3_column_type(st, 7) != SQLITE_NULL;
        r.expiry = sqlite3_column_double(st, 7);
        r.has_date_ref = sqlite3_column_type(st, 9) != SQLITE_NULL;
        r.date_ref = sqlite3_column_double(st, 9);
        r.content = text(10);
        r.key = r.cat + '\x1f' + r.title;
        for (char& c : r.key) {
            if (c >= 'A' && c <= 'Z') c = char(c + 32);
        }
        r.storable = !stored_collection.trimmed().isEmpty() && !r.cat.trimmed().isEmpty() &&
                     !r.title.trimmed().isEmpty() && Short_text(stored_collection) && Short_text(r.cat) &&
                     Short_text(r.mark) && Short_text(r.item_id) && Short_text(seq) && Short_text(r.title) &&
                     Storable_date(st, 7) && Storable_date(st, 8) && Storable_date(st, 9);
        side.rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return false;
    std::sort(side.rows.begin(), side.rows.end(),
              [](const Bare_sync_row& a, const Bare_sync_row& b) { return a.nr < b.nr; });
    for (int i = 0; i < int(side.rows.size()); ++i) side.by_key[side.rows[size_t(i)].key].push_back(i);
    return true;
}

QByteArrayView Without_spaces(QByteArrayView text) {
    while (!text.isEmpty() && text.front() == ' ') text = text.sliced(1);
    while (!text.isEmpty() && text.back() == ' ') text.chop(1);
    return text;
}

// Equal without spaces at either end and ignoring case.
bool Same_text(QByteArrayView a, QByteArrayView b) {
    a = Without_spaces(a);
    b = Without_spaces(b);
    return a == b || QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

bool Same_date(bool has_a, double a, bool has_b, double b) {
    return has_a == has_b && (!has_a || a == b);
}

bool Agree(const Bare_sync_row& a, const Bare_sync_row& b) {
    return Same_text(a.content, b.content) && Same_text(a.mark, b.mark) && Same_text(a.item_id, b.item_id) &&
           Same_date(a.has_date_ref, a.date_ref, b.has_date_ref, b.date_ref);
}

// The questions of a synchronisation, all answered No: their texts are made, as the user reads them, and counted.
struct Bare_questions {
    qint64 missing_locally = 0;
    qint64 missing_in_foreign = 0;
    qint64 differing = 0;
    bool Ask(const QString& text, const QString& title) {
        benchmark::DoNotOptimize(text.constData());
        benchmark::DoNotOptimize(title.constData());
        return false;
    }
};

// One collection of the synchronisation on the engine's own connections.
class Bare_sync {
public:
    Bare_sync(const QString& name, const Bare_date_text& date_text, Bare_questions& questions)
        : name_(name), date_text_(date_text), questions_(questions) {}

    bool Run(sqlite3* local, sqlite3* foreign) {
        if (!Read_bare_side(foreign, name_, sides_[kBare_foreign]) ||
            !Read_bare_side(local, name_, sides_[kBare_local]))
            return false;
        Walk(kBare_foreign);
        Walk(kBare_local);
        if (!refused_.empty())
            questions_.Ask(QString::number(refused_.size()) + " items of collection \"" + name_ +
                               "\" cannot be synchronised: the program does not store such items.\r\n\r\n" +
                               refusal_lines_.join("\r\n"),
                           {});
        return true;
    }

private:
    QString Describe(const Bare_sync_row& r) const {
        QString text = "Collection: " + name_ + "\r\nCat: " + QString::fromUtf8(r.cat);
        if (r.has_date_ref) text += "\r\nDate: " + date_text_(r.date_ref);
        return text + "\r\nItem title: " + QString::fromUtf8(r.title);
    }

    static QString Excerpt(const QString& text) { return text.size() > 511 ? text.left(511) + "..." : text; }

    QString Difference(const Bare_sync_row& l, const Bare_sync_row& f) const {
        QString text = "Item found with different values in local and foreign databases\r\n\r\nCollection: " + name_ +
                       "\r\nCat: " + QString::fromUtf8(l.cat) + "\r\nItem title: " + QString::fromUtf8(l.title) +
                       "\r\n";
        const auto field = [&](const char* column, const QString& lv, const QString& fv) {
            text += "\r\nField: " + QLatin1String(column) + "\r\n\r\n--------- Value in local database:    \r\n" +
                    Excerpt(lv) + "\r\n\r\n--------- Value in foreign database: \r\n" + Excerpt(fv) + "\r\n";
        };
        if (!Same_text(l.content, f.content))
            field("item_content", QString::fromUtf8(l.content), QString::fromUtf8(f.content));
        if (!Same_text(l.mark, f.mark)) field("mark", QString::fromUtf8(l.mark), QString::fromUtf8(f.mark));
        if (!Same_text(l.item_id, f.item_id))
            field("item_id", QString::fromUtf8(l.item_id), QString::fromUtf8(f.item_id));
        if (!Same_date(l.has_date_ref, l.date_ref, f.has_date_ref, f.date_ref))
            field("date_ref", l.has_date_ref ? date_text_(l.date_ref) : QString(),
                  f.has_date_ref ? date_text_(f.date_ref) : QString());
        return text;
    }

    void Refuse(int side, const Bare_sync_row& r) {
        if (refused_.insert({side, r.nr}).second && refusal_lines_.size() < 10)
            refusal_lines_ << Describe(r).replace("\r\n", " / ");
    }

    // The rows of walked against the rows of the other side: a row without a match is offered to the other side, a
    // pair that differs is offered to be copied either way.
    void Walk(Bare_side walked) {
        const Bare_side other = walked == kBare_local ? kBare_foreign : kBare_local;
        const Bare_sync_side& mine = sides_[walked];
        const Bare_sync_side& theirs = sides_[other];
        std::vector<int> matches;
        for (const Bare_sync_row& r : mine.rows) {
            const auto found = theirs.by_key.constFind(r.key);
            if (found == theirs.by_key.cend())
                matches.clear();
            else
                matches = *found;
            // A title that recurs on other days is one item per date.
            if (matches.size() > 1 || (!matches.empty() && mine.by_key.constFind(r.key)->size() > 1)) {
                std::erase_if(matches, [&](int m) {
                    const Bare_sync_row& o = theirs.rows[size_t(m)];
                    return !Same_date(o.has_expiry, o.expiry, r.has_expiry, r.expiry) ||
                           !Same_date(o.has_date_ref, o.date_ref, r.has_date_ref, r.date_ref);
                });
            }
            if (matches.empty()) {
                if (!r.storable) {
                    Refuse(walked, r);
                    continue;
                }
                if (walked == kBare_foreign) {
                    ++questions_.missing_locally;
                    questions_.Ask(
                        "The following item does not exist in the local database. Do you want to import "
                        "it?\r\n\r\n" +
                            Describe(r),
                        QStringLiteral("Importing from foreign database"));
                } else {
                    ++questions_.missing_in_foreign;
                    questions_.Ask(
                        "The following item does not exist in the foreign database. Do you want to export "
                        "it?\r\n\r\n" +
                            Describe(r),
                        QStringLiteral("Exporting to foreign database"));
                }
                continue;
            }
            if (std::any_of(matches.begin(), matches.end(), [&](int m) { return Agree(theirs.rows[size_t(m)], r); }))
                continue;
            if (matches.size() > 1) {
                questions_.Ask("The following item is found " + QString::number(matches.size()) + " times in the " +
                                   (other == kBare_local ? "local" : "foreign") +
                                   " database, each time with other values.\r\n\r\n" + Describe(r),
                               {});
                continue;
            }
            const Bare_sync_row& m = theirs.rows[size_t(matches.front())];
            const Bare_sync_row& l = walked == kBare_local ? r : m;
            const Bare_sync_row& f = walked == kBare_foreign ? r : m;
            const QString difference = Difference(l, f);
            const QString title = QStringLiteral("Synchronizing local and foreign databases");
            if (!f.storable) {
                Refuse(kBare_foreign, f);
            } else {
                if (walked == kBare_foreign) ++questions_.differing;
                questions_.Ask(difference + "\r\n" +
                                   (walked == kBare_foreign ? "Do you want to copy item FROM FOREIGN TO LOCAL?"
                                                            : "Do you want to copy from foreign to local?"),
                               title);
            }
            if (!l.storable) {
                Refuse(kBare_local, l);
                continue;
            }
            questions_.Ask(difference + "\r\n" +
                               (walked == kBare_foreign ? "Do you want to copy item FROM LOCAL TO FOREIGN?"
                                                        : "Do you want to copy from local to foreign?"),
                           title);
        }
    }

    const QString& name_;
    const Bare_date_text& date_text_;
    Bare_questions& questions_;
    Bare_sync_side sides_[2];
    std::set<std::pair<int, qint64>> refused_;
    QStringList refusal_lines_;
};

// The synchronisation of every collection on the engine's own connections to the two files, opened as the program
// opens them for it: each collection's rows read from both, matched by category and title ignoring case (and by
// their dates where a title recurs), each side walked against the other, and every question the program asks made
// and answered No, so that nothing is copied.
void BM_sync_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const Sync_files& files = Files_for(f);
    const QString password = realistic::Password(f);
    const Bare_date_text date_text;
    Bare_questions questions;
    qint64 runs = 0;
    for (auto _ : state) {
        const bench::Bare_connection local(files.local, password);
        const bench::Bare_connection foreign(files.foreign, password);
        for (const QString& collection : files.collections) {
            Bare_sync sync(collection, date_text, questions);
            if (!sync.Run(local.get(), foreign.get())) {
                state.SkipWithError("a database cannot be read");
                return;
            }
        }
        ++runs;
    }
    state.counters["missing_locally"] = double(questions.missing_locally / runs);
    state.counters["missing_in_foreign"] = double(questions.missing_in_foreign / runs);
    state.counters["differing"] = double(questions.differing / runs);
}

QString Export_target(Flavour f, const char* who) {
    return Folder().filePath(QStringLiteral("export-%1-%2.csv").arg(who, realistic::Name(f)));
}

void BM_csv_export_layer(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    bench::Use_database use(f, bench::Working_file, true);
    qint64 rows = 0;
    for (auto _ : state) rows = Export_recordset_csv(*GLB_database, "select * from repos", Export_target(f, "layer"));
    state.counters["rows"] = double(rows);
    state.counters["file_MB"] = double(QFile(Export_target(f, "layer")).size()) / (1024.0 * 1024.0);
}

bool Same_bytes(const QString& a, const QString& b) {
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20)) return false;
    }
    return true;
}

// Appends a value in quotes, a quote in it doubled, and the comma after it.
void Append_quoted(QByteArray& out, QByteArrayView value) {
    out += '"';
    for (qsizetype quote; (quote = value.indexOf('"')) >= 0; value = value.sliced(quote + 1)) {
        out += value.first(quote + 1);
        out += '"';
    }
    out += value;
    out += "\",";
}

// The export on the engine's own connection to the database the program has open: every row of the table in the
// file, as the program writes it (the header of column names, every value quoted and followed by a comma, a Null as
// an empty value, a date as the program shows it, CR LF after each row), into a new file that is given its name
// once it is whole on the disk, readable by its owner alone.
void BM_csv_export_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const QString target = Export_target(f, "bare");
    const bench::Bare_connection bare(bench::Working_file(f), realistic::Password(f));
    sqlite3* db = bare.get();
    // The program has its database open before the user asks for the export: the key is applied by now.
    sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    const Bare_date_text date_text;
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select * from repos", -1, &st, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        QByteArray out;
        const int columns = sqlite3_column_count(st);
        std::vector<bool> is_date(size_t(columns), false);
        for (int c = 0; c < columns; ++c) {
            const QByteArray type = QByteArray(sqlite3_column_decltype(st, c)).toUpper();
            is_date[size_t(c)] = type.contains("DATE") || type.contains("TIME");
            Append_quoted(out, sqlite3_column_name(st, c));
        }
        out += "\r\n";
        QSaveFile file(target);
        if (!file.open(QIODevice::WriteOnly)) {
            sqlite3_finalize(st);
            state.SkipWithError(file.errorString().toUtf8().constData());
            break;
        }
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        rows = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const int type = sqlite3_column_type(st, c);
                if (type == SQLITE_NULL) {
                    out += "\"\",";
                } else if (is_date[size_t(c)] && (type == SQLITE_INTEGER || type == SQLITE_FLOAT)) {
                    Append_quoted(out, date_text(sqlite3_column_double(st, c)).toUtf8());
                } else {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    Append_quoted(out, QByteArrayView(text, sqlite3_column_bytes(st, c)));
                }
            }
            out += "\r\n";
            ++rows;
            if (out.size() >= (1 << 20)) {
                file.write(out);
                out.resize(0);
            }
        }
        sqlite3_finalize(st);
        file.write(out);
        if (rc != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        if (!file.commit()) {
            state.SkipWithError(file.errorString().toUtf8().constData());
            break;
        }
    }
    state.counters["rows"] = double(rows);
    state.counters["file_MB"] = double(QFile(target).size()) / (1024.0 * 1024.0);
    // Both sides wrote the same bytes (when the layer's run came first).
    if (QFile::exists(Export_target(f, "layer")))
        state.counters["same_as_layer"] = Same_bytes(target, Export_target(f, "layer")) ? 1 : 0;
}

// An empty database of the organiser for an import to fill, made anew before each run.
QString Fresh_empty_database(Flavour f) {
    static QString templates[2];
    QString& tmpl = templates[f == Flavour::encrypted];
    if (tmpl.isEmpty()) {
        tmpl = Folder().filePath(QStringLiteral("empty-%1.mdb").arg(realistic::Name(f)));
        Db_engine::CreateDatabase(tmpl, realistic::Password(f));
    }
    const QString target = Folder().filePath(QStringLiteral("import-%1.mdb").arg(realistic::Name(f)));
    QFile::remove(target);
    QFile::copy(tmpl, target);
    return target;
}

// The file each side imports is the one its own export wrote.
void Ensure_export(Flavour f, const char* who) {
    if (QFile::exists(Export_target(f, who))) return;
    bench::Use_database use(f, bench::Working_file, true);
    Export_recordset_csv(*GLB_database, "select * from repos", Export_target(f, who));
}

// What an import left in its database, to show that both sides of the pair stored the same: the rows, the dates
// among their values and their sum in days, and the characters of their texts.
void Count_imported(benchmark::State& state, const QString& target, Flavour f) {
    const bench::Bare_connection bare(target, realistic::Password(f));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(bare.get(),
                       "select count(*), count(date_expiry) + count(date_remind) + count(date_notified) + "
                       "count(date_ref), total(date_expiry) + total(date_remind) + total(date_notified) + "
                       "total(date_ref), total(length(collection) + length(cat) + ifnull(length(mark), 0) + "
                       "ifnull(length(item_id), 0) + ifnull(length(seq), 0) + ifnull(length(item_title), 0) + "
                       "ifnull(length(item_content), 0)) from repos",
                       -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
        state.counters["rows"] = double(sqlite3_column_int64(st, 0));
        state.counters["dates"] = double(sqlite3_column_int64(st, 1));
        state.counters["date_days"] = sqlite3_column_double(st, 2);
        state.counters["text_chars"] = sqlite3_column_double(st, 3);
    }
    sqlite3_finalize(st);
}

// The import as the user's command makes it once the file is chosen, on the database the program has open: the file
// checked for NUL bytes and UTF-8, every record read and checked, then read again and inserted.
void BM_csv_import_layer(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    Ensure_export(f, "layer");
    QFile file(Export_target(f, "layer"));
    file.open(QIODevice::ReadOnly);
    const QByteArrayView bytes(reinterpret_cast<const char*>(file.map(0, file.size())), file.size());
    Csv_import_counts counts;
    QString target;
    for (auto _ : state) {
        state.PauseTiming();
        target = Fresh_empty_database(f);
        auto db = Db_engine::OpenDatabase(target, false, false, realistic::Password(f));
        state.ResumeTiming();
        const Csv_text_check check = Check_csv_text(Csv_bytes_source(bytes));
        if (check.nul) {
            state.SkipWithError("NUL bytes");
            break;
        }
        const Csv_import_plan plan = Plan_csv_import(Csv_bytes_source(bytes));
        counts = Import_csv_records(*db, Csv_bytes_source(bytes), plan.day_month, plan.records);
    }
    state.counters["added"] = double(counts.added);
    Count_imported(state, target, f);
}

// The fields of the CSV record that starts at pos, as views of the file (quotes taken off); a field with doubled
// quotes is made single into a buffer of its own in `unescaped`. pos is left at the next record. False at the end of
// the file.
bool Next_csv_record(QByteArrayView file, qsizetype& pos, std::vector<QByteArrayView>& fields,
                     std::vector<QByteArray>& unescaped) {
    fields.clear();
    unescaped.clear();
    if (pos >= file.size()) return false;
    const char* const end = file.data() + file.size();
    const char* p = file.data() + pos;
    for (;;) {
        if (p < end && *p == '"') {
            const char* const start = ++p;
            bool doubled = false;
            const char* close = end;  // an unterminated value runs to the end of the file
            for (;;) {
                const auto* quote = static_cast<const char*>(std::memchr(p, '"', size_t(end - p)));
                if (!quote) {
                    p = end;
                    break;
                }
                if (quote + 1 < end && quote[1] == '"') {
                    doubled = true;
                    p = quote + 2;
                    continue;
                }
                close = quote;
                p = quote + 1;
                break;
            }
            QByteArrayView value(start, close - start);
            if (doubled) {
                unescaped.push_back(value.toByteArray().replace("\"\"", "\""));
                value = unescaped.back();
            }
            fields.push_back(value);
            // Anything between the closing quote and the separator, which the program's export never writes.
            while (p < end && *p != ',' && *p != '\r' && *p != '\n') ++p;
        } else {
            const char* const start = p;
            while (p < end && *p != ',' && *p != '\r' && *p != '\n') ++p;
            fields.emplace_back(start, p - start);
        }
        if (p < end && *p == ',') {
            ++p;
            continue;
        }
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;
        break;
    }
    pos = p - file.data();
    return true;
}

// The import as the program makes it of the file the program wrote, on a bare connection of the engine: the file
// checked to be UTF-8, every record checked first (its number whole and within range, its short texts within their
// columns), then every record inserted in one transaction through one prepared statement, the number bound as a
// number and the dates read in the regional format as the export wrote them, a duplicate counted and passed over.
void BM_csv_import_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    Ensure_export(f, "layer");
    const QLocale loc = Regional_locale();
    QString date_format = loc.dateFormat(QLocale::ShortFormat);
    if (!date_format.contains(QLatin1String("yyyy"))) date_format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    // Where the day, the month and the year stand among a date's numbers.
    int order[3] = {0, 1, 2};
    {
        const qsizetype d = date_format.indexOf('d'), m = date_format.indexOf('M'), y = date_format.indexOf('y');
        order[0] = int((d > m) + (d > y));
        order[1] = int((m > d) + (m > y));
        order[2] = int((y > d) + (y > m));
    }
    const QDate day_zero(1899, 12, 30);
    QFile file(Export_target(f, "layer"));
    file.open(QIODevice::ReadOnly);
    const QByteArrayView bytes(reinterpret_cast<const char*>(file.map(0, file.size())), file.size());
    constexpr int kFields = 12;
    qint64 added = 0;
    std::vector<QByteArrayView> fields;
    std::vector<QByteArray> unescaped;
    QString target;
    for (auto _ : state) {
        state.PauseTiming();
        target = Fresh_empty_database(f);
        const bench::Bare_connection bare(target, realistic::Password(f));
        sqlite3* db = bare.get();
        // The program has its database open before the user chooses the file: the key is applied by now.
        sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        if (std::memchr(bytes.data(), 0, size_t(bytes.size())) || !bytes.isValidUtf8()) {
            state.SkipWithError("NUL bytes or not UTF-8");
            break;
        }
        bool refused = false;
        for (qsizetype pos = 0; !refused && Next_csv_record(bytes, pos, fields, unescaped);) {
            bool numeric = false;
            const double number = fields[0].trimmed().toDouble(&numeric);
            if (!numeric || fields[0].contains('-')) continue;
            refused = !(std::abs(std::round(number)) < 9.0e15);
            // A text of no more than 255 bytes has no more than 255 characters.
            for (size_t v = 1; v <= 6 && v < fields.size(); ++v)
                refused = refused || (fields[v].size() > 255 && QString::fromUtf8(fields[v]).size() > 255);
        }
        if (refused) {
            state.SkipWithError("a record is refused");
            break;
        }
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into repos (item_nr, collection, cat, mark, item_id, seq, item_title, "
                           "item_content, date_expiry, date_remind, date_notified, date_ref) values "
                           "(?,?,?,?,?,?,?,?,?,?,?,?)",
                           -1, &insert, nullptr);
        added = 0;
        for (qsizetype pos = 0; Next_csv_record(bytes, pos, fields, unescaped);) {
            // What the program passes over: a record without a whole item number, a negative one, and one without
            // its collection or category.
            bool numeric = false;
            const double number = fields[0].trimmed().toDouble(&numeric);
            if (!numeric || fields[0].contains('-') || fields.size() < 3 || fields[1].trimmed().isEmpty() ||
                fields[2].trimmed().isEmpty())
                continue;
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
            sqlite3_bind_int64(insert, 1, qint64(std::round(number)));
            for (int v = 1; v < kFields && v < int(fields.size()); ++v) {
                const QByteArrayView text = fields[size_t(v)];
                if (v >= 8) {
                    // Day, month and year in the regional order, then hours, minutes and seconds.
                    int parts[6] = {0, 0, 0, 0, 0, 0};
                    int count = 0;
                    for (qsizetype i = 0; i < text.size() && count < 6;) {
                        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
                            ++i;
                            continue;
                        }
                        int n = 0;
                        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
                            n = n * 10 + (text[i] - '0');
                        parts[count++] = n;
                    }
                    const QDate day(parts[order[2]], parts[order[1]], parts[order[0]]);
                    if (count >= 3 && day.isValid())
                        sqlite3_bind_double(
                            insert, v + 1,
                            double(day_zero.daysTo(day)) + (parts[3] * 3600 + parts[4] * 60 + parts[5]) / 86400.0);
                    continue;
                }
                sqlite3_bind_text(insert, v + 1, text.data(), int(text.size()), SQLITE_STATIC);
            }
            const int rc = sqlite3_step(insert);
            if (rc == SQLITE_DONE) {
                ++added;
            } else if ((rc & 0xff) != SQLITE_CONSTRAINT) {
                state.SkipWithError(sqlite3_errmsg(db));
                break;
            }
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
    state.counters["added"] = double(added);
    Count_imported(state, target, f);
}

// The synchronisation of the largest collection as its window runs it, up to its first question: the window's longest
// freeze until then and the memory it holds then, with the rows it holds whole (rows_held).
void BM_sync_command(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const Sync_files& files = Files_for(f);
    const QString password = realistic::Password(f);
    double freeze_ms = 0, after_ms = 0, first_question_mb = 0, held_mb = 0, rows_held = 0;
    Release_free_memory();
    const qint64 before = Resident_kb();
    for (auto _ : state) {
        {
            auto local = Db_engine::OpenDatabase(files.local, false, false, password);
            auto foreign = Db_engine::OpenDatabase(files.foreign, true, false, password);
            const Passing_pages local_pages(*local);
            const Passing_pages foreign_pages(*foreign);
            Progress_box progress(QStringLiteral("Synchronizing local and foreign databases"));
            Sync_engine engine(*local, *foreign, Sync_options{});
            engine.set_progress([&](const QString& collection, qint64 done, qint64 total) {
                progress.Show_count(done, total, "items of collection \"" + collection + "\"");
            });
            engine.set_answering([&] { progress.Keep_answering(); });
            Counting_answerer answers;
            answers.cancel = true;
            Freeze_watch watch;
            // From the answer to the first question (a Cancel) until the run is over.
            std::optional<Freeze_watch> after;
            answers.on_question = [&] {
                if (after) return;
                freeze_ms = std::max(freeze_ms, watch.longest_ms());
                first_question_mb = std::max(first_question_mb, double(Resident_kb() - before) / 1024.0);
                after.emplace();
            };
            Sync_counts counts;
            engine.Synchronize_collection(files.largest, counts);
            if (after) after_ms = std::max(after_ms, after->longest_ms());
            rows_held = std::max(rows_held, double(engine.Rows_held_at_most()));
        }
        held_mb = double(Resident_kb() - before) / 1024.0;
    }
    state.counters["longest_freeze_ms"] = freeze_ms;
    state.counters["freeze_after_question_ms"] = after_ms;
    state.counters["first_question_MB"] = first_question_mb;
    state.counters["held_MB"] = held_mb;
    state.counters["rows_held"] = rows_held;
}

void BM_csv_export_command(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    bench::Use_database use(f, bench::Working_file, true);
    Counting_answerer answers;
    answers.file = Export_target(f, "command");
    double freeze_ms = 0, held_mb = 0;
    Release_free_memory();
    const qint64 before = Resident_kb();
    for (auto _ : state) {
        Freeze_watch watch;
        Export_csv();
        freeze_ms = std::max(freeze_ms, watch.longest_ms());
        held_mb = double(Resident_kb() - before) / 1024.0;
    }
    state.counters["longest_freeze_ms"] = freeze_ms;
    state.counters["held_MB"] = held_mb;
}

void BM_csv_import_command(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    Ensure_export(f, "layer");
    Counting_answerer answers;
    answers.file = Export_target(f, "layer");
    double freeze_ms = 0, held_mb = 0;
    Release_free_memory();
    const qint64 before = Resident_kb();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = Fresh_empty_database(f);
        state.ResumeTiming();
        bench::Use_database use(f, [&](Flavour) { return target; });
        Freeze_watch watch;
        Import_csv();
        freeze_ms = std::max(freeze_ms, watch.longest_ms());
        held_mb = double(Resident_kb() - before) / 1024.0;
    }
    state.counters["longest_freeze_ms"] = freeze_ms;
    state.counters["held_MB"] = held_mb;
}

// A run over a million items takes minutes: one is enough there.
void Args(benchmark::internal::Benchmark* b) {
    b->ArgName("encrypted")
        ->Arg(0)
        ->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(realistic::Items() > realistic::kDefault_items ? 1 : 3);
}

BENCHMARK(BM_sync_layer)->Apply(Args);
BENCHMARK(BM_sync_bare)->Apply(Args);
BENCHMARK(BM_csv_export_layer)->Apply(Args);
BENCHMARK(BM_csv_export_bare)->Apply(Args);
BENCHMARK(BM_csv_import_layer)->Apply(Args);
BENCHMARK(BM_csv_import_bare)->Apply(Args);
BENCHMARK(BM_sync_command)->Apply(Args);
BENCHMARK(BM_csv_export_command)->Apply(Args);
BENCHMARK(BM_csv_import_command)->Apply(Args);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    realistic::File(Flavour::plain);
    realistic::File(Flavour::encrypted);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}
