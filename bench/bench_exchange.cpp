// Synchronising two databases of 100,000 items and exporting and importing them as CSV, plain and encrypted,
// against the sqlcipher command-line tool doing the same work: the sets a synchronisation finds computed with
// ATTACH and joins, and its own CSV export (".mode csv"); the import against a bare connection of the engine making
// the program's checks and inserts. The *_command runs go through the user's commands with their progress box, and
// report the longest time the window did not answer (longest_freeze_ms) and the memory still held when the work is
// over, against the memory before the first run (held_MB; for the synchronisation, also the memory it holds at its
// first question, first_question_MB).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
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

qint64 Resident_kb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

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

// Runs the tool on a database with a script on its input; what it prints.
QByteArray Run_tool_bytes(const QString& db, const QString& script, benchmark::State& state) {
    QProcess tool;
    tool.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), db});
    tool.write(script.toUtf8());
    tool.closeWriteChannel();
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0) {
        state.SkipWithError(("sqlcipher failed: " + tool.readAllStandardError()).constData());
        return {};
    }
    return tool.readAllStandardOutput();
}

// The lines the tool prints.
QStringList Run_tool(const QString& db, const QString& script, benchmark::State& state) {
    return QString::fromUtf8(Run_tool_bytes(db, script, state)).split('\n', Qt::SkipEmptyParts);
}

QString Key_statement(Flavour f) {
    return f == Flavour::encrypted ? "PRAGMA key = '" + realistic::kPassword + "';\n" : QString();
}

bool Tool_missing(benchmark::State& state) {
    if (!QStandardPaths::findExecutable(QStringLiteral("sqlcipher")).isEmpty()) return false;
    state.SkipWithError("the sqlcipher tool is not installed (scripts/install-deps.sh --benchmarks)");
    return true;
}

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

// The same sets, with what the questions show of them: the foreign items without a local match and the local ones
// without a foreign match (category, date and title), and the pairs whose compared columns differ (both sides'
// collection, category, title and the compared values up to the length a question shows), matched ignoring case
// through the title's index. Each set's rows are counted by their tag; fields and rows are separated by control
// characters, as contents hold line ends.
void BM_sync_bare(benchmark::State& state) {
    if (Tool_missing(state)) return;
    const Flavour f = Flavour_of(state);
    const Sync_files& files = Files_for(f);
    const QString key = f == Flavour::encrypted ? " KEY '" + realistic::kPassword + "'" : QString(" KEY ''");
    const QString match = "%1.item_title = %2.item_title AND %1.collection = %2.collection AND %1.cat = %2.cat";
    const QString differs = "trim(ifnull(l.%1, '')) <> trim(ifnull(r.%1, '')) COLLATE NOCASE";
    const QString shown =
        "%1.collection, %1.cat, %1.item_title, substr(%1.item_content, 1, 512), %1.mark, "
        "%1.item_id, %1.date_ref";
    const QString script =
        Key_statement(f) + "ATTACH DATABASE '" + files.foreign + "' AS f" + key + ";\n" +
        ".separator \"\\037\" \"\\036\"\n" +
        "SELECT 'L', r.cat, r.date_ref, r.item_title FROM f.repos AS r WHERE NOT EXISTS (SELECT 1 FROM main.repos "
        "AS l INDEXED BY repos_title WHERE " +
        match.arg("l", "r") + ");\n" +
        "SELECT 'F', l.cat, l.date_ref, l.item_title FROM main.repos AS l WHERE NOT EXISTS (SELECT 1 FROM f.repos "
        "AS r INDEXED BY repos_title WHERE " +
        match.arg("r", "l") + ");\n" + "SELECT 'D', " + shown.arg("l") + ", " + shown.arg("r") +
        " FROM main.repos AS l JOIN f.repos AS r INDEXED BY repos_title ON " + match.arg("r", "l") + " WHERE " +
        differs.arg("item_content") + " OR " + differs.arg("mark") + " OR " + differs.arg("item_id") +
        " OR ifnull(l.date_ref, '') <> ifnull(r.date_ref, '');\n";
    QByteArray out;
    for (auto _ : state) out = Run_tool_bytes(files.local, script, state);
    double counts[3] = {0, 0, 0};
    for (const QByteArray& row : out.split('\036')) {
        if (row.startsWith("L\037")) ++counts[0];
        if (row.startsWith("F\037")) ++counts[1];
        if (row.startsWith("D\037")) ++counts[2];
    }
    state.counters["missing_locally"] = counts[0];
    state.counters["missing_in_foreign"] = counts[1];
    state.counters["differing"] = counts[2];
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

void BM_csv_export_bare(benchmark::State& state) {
    if (Tool_missing(state)) return;
    const Flavour f = Flavour_of(state);
    const QString target = Export_target(f, "bare");
    const QString script = Key_statement(f) + ".headers off\n.mode csv\n.once " + target + "\nselect * from repos;\n";
    for (auto _ : state) Run_tool(bench::Working_file(f), script, state);
    state.counters["file_MB"] = double(QFile(target).size()) / (1024.0 * 1024.0);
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
    if (QLatin1String(who) == QLatin1String("layer")) {
        bench::Use_database use(f, bench::Working_file, true);
        Export_recordset_csv(*GLB_database, "select * from repos", Export_target(f, who));
        return;
    }
    QProcess tool;
    tool.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch"), bench::Working_file(f)});
    tool.write(
        (Key_statement(f) + ".headers off\n.mode csv\n.once " + Export_target(f, who) + "\nselect * from repos;\n")
            .toUtf8());
    tool.closeWriteChannel();
    tool.waitForFinished(-1);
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
        const Csv_import_plan plan = Plan_csv_import(Csv_bytes_source(bytes), check.utf8);
        counts = Import_csv_records(*db, Csv_bytes_source(bytes), check.utf8, plan.records);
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
// freeze until then and the memory it holds then.
void BM_sync_command(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const Sync_files& files = Files_for(f);
    const QString password = realistic::Password(f);
    double freeze_ms = 0, after_ms = 0, first_question_mb = 0, held_mb = 0;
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
        }
        held_mb = double(Resident_kb() - before) / 1024.0;
    }
    state.counters["longest_freeze_ms"] = freeze_ms;
    state.counters["freeze_after_question_ms"] = after_ms;
    state.counters["first_question_MB"] = first_question_mb;
    state.counters["held_MB"] = held_mb;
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
