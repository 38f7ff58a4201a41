// The item database layer against the bare SQLite C interface doing the same work on the same file.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/database.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "realistic_db.h"

namespace {

using bench::Flavour_of;
using bench::Folder;

using realistic::Flavour;

// The flags the layer opens its connections with.
constexpr int kOpen_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
// Items written by one run of the insert cases.
constexpr int kInsert_items = 20000;

// A bare connection as the layer makes one: the key through the C interface, the program's page cache, then the
// first statement.
sqlite3* Open_bare(const QString& path, Flavour f) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, kOpen_flags, nullptr);
    const QByteArray key = realistic::Password(f).toUtf8();
    if (!key.isEmpty()) sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    bench::Use_program_cache(db);
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    return db;
}

// The realistic file that the reading benchmarks share (they only read it).
const QString& Read_file(Flavour f) {
    static QString paths[2];
    QString& p = paths[f == Flavour::encrypted];
    if (p.isEmpty()) {
        p = Folder().filePath(QStringLiteral("read-%1.mdb").arg(realistic::Name(f)));
        realistic::Copy(f, p);
    }
    return p;
}

// The first run of a query in the process, apart: there the record set learns which long values its caller reads
// and reads them from their rows (later runs copy them with the rows); the reported time is that of later runs.
class First_run {
public:
    First_run(benchmark::State& state, const char* side, bool contents)
        : state_(state),
          ms_(Times()
                  .try_emplace(std::string(side) + (contents ? " contents " : " ") + std::to_string(state.range(0)),
                               -1.0)
                  .first->second) {
        timer_.start();
    }
    void Done() {
        if (ms_ < 0) ms_ = static_cast<double>(timer_.nsecsElapsed()) / 1e6;
        state_.counters["first_run_ms"] = ms_;
    }

private:
    static std::map<std::string, double>& Times() {
        static std::map<std::string, double> times;
        return times;
    }
    benchmark::State& state_;
    double& ms_;
    QElapsedTimer timer_;
};

// The library calls a case's function afresh for its warm-up and for each measuring run, so the reading cases keep
// their connections for the whole process: the measured runs find them as the warm-up left them (at a million items
// a run makes one or two iterations, and a connection opened for it would make the first of them a first run).
struct Kept_connections {
    std::unique_ptr<Database> layer[2];
    sqlite3* bare[2] = {};
    void Close() {
        for (auto& db : layer) db.reset();
        for (sqlite3*& db : bare) {
            sqlite3_close(db);
            db = nullptr;
        }
    }
} kept_connections;

// The layer's kept connection as GLB_database while a case runs.
class Kept_database {
public:
    explicit Kept_database(Flavour f) : slot_(kept_connections.layer[f == Flavour::encrypted]) {
        if (!slot_) slot_ = Db_engine::OpenDatabase(Read_file(f), false, false, realistic::Password(f));
        Set_database(std::move(slot_));
        Set_db_is_open(true);
    }
    ~Kept_database() {
        Drop_recordset();
        // The layer keeps its connection for the next case.
        slot_ = std::move(g_connection.GLB_database);
        Set_db_is_open(false);
    }

private:
    std::unique_ptr<Database>& slot_;
};

sqlite3* Kept_bare(Flavour f) {
    sqlite3*& db = kept_connections.bare[f == Flavour::encrypted];
    if (!db) db = Open_bare(Read_file(f), f);
    return db;
}

// Read calls the process has made so far (each reads one page of the file the engine does not hold).
double Read_calls() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("syscr:")) return line.mid(6).trimmed().toDouble();
    }
    return 0;
}

// At a million items a run takes seconds, and both sides of a pair make the same number of them: with a minimum
// time, a side whose first run passes it is reported on that run alone, slow or not, while a faster side gets more.
// The library makes no warm-up with a fixed number of runs: the cases make one themselves.
int Fixed_runs() {
    return realistic::Items() > realistic::kDefault_items ? 3 : 0;
}

// A table of the connection's own where the first-read cases write: a row written there, as a preference is written
// as a window closes, is a change of the connection's like any other, and the shared file stays as it is.
constexpr char kWrite_table_sql[] = "CREATE TEMP TABLE IF NOT EXISTS bench_writes (n INTEGER)";
constexpr char kWrite_sql[] = "INSERT INTO bench_writes VALUES (1)";

// One read per iteration, with the page reads it made; a run of its own first where the library makes no warm-up.
// With write, each read comes after a write on the connection (not timed), as the first read of a table after the
// program has written does.
template <class Read>
void Read_runs(benchmark::State& state, First_run& first, const std::function<void()>& write, Read read) {
    if (Fixed_runs()) {
        if (write) write();
        read();
        first.Done();
    }
    double reads = 0;
    for (auto _ : state) {
        if (write) {
            state.PauseTiming();
            write();
            state.ResumeTiming();
        }
        reads -= Read_calls();
        read();
        reads += Read_calls();
        first.Done();
    }
    state.counters["reads"] = benchmark::Counter(reads, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * realistic::Items());
}

// Both count the items first, as the program must know how many it reads, then read the same five fields of every
// item (and with contents, the content too), and the bare side selects just those columns; stepping the statement and
// reading the pages (and decrypting them) is shared, and so is turning the stored day numbers into dates.
void Read_layer(benchmark::State& state, bool contents, bool after_write = false) {
    const Flavour f = Flavour_of(state);
    Kept_database kept(f);
    First_run first(state, after_write ? "layer after write" : "layer", contents);
    std::function<void()> write;
    if (after_write) {
        GLB_database->Execute(QString::fromLatin1(kWrite_table_sql));
        write = [] { GLB_database->Execute(QString::fromLatin1(kWrite_sql)); };
    }
    Read_runs(state, first, write, [&] {
        const qint64 n = Query_count(QStringLiteral("select * from repos"));
        qint64 sum = 0;
        Recordset& rs = *GLB_recordset;
        while (!rs.Eof()) {
            sum += rs.Field("item_nr").toLongLong();
            sum += rs.Field("collection").toString().size();
            sum += rs.Field("cat").toString().size();
            sum += rs.Field("item_title").toString().size();
            if (contents) sum += rs.Field("item_content").toString().size();
            sum += rs.Field("date_expiry").toDateTime().time().second();
            rs.MoveNext();
        }
        if (n != realistic::Items()) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(sum);
    });
}

void Read_bare(benchmark::State& state, bool contents, bool after_write = false) {
    const Flavour f = Flavour_of(state);
    sqlite3* db = Kept_bare(f);
    First_run first(state, after_write ? "bare after write" : "bare", contents);
    std::function<void()> write;
    if (after_write) {
        sqlite3_exec(db, kWrite_table_sql, nullptr, nullptr, nullptr);
        write = [db] { sqlite3_exec(db, kWrite_sql, nullptr, nullptr, nullptr); };
    }
    Read_runs(state, first, write, [&] {
        sqlite3_stmt* st = nullptr;
        // The program knows how many items it reads before it reads them (its count is the layer's first call):
        // the bare way to learn it.
        sqlite3_prepare_v2(db, "select count(*) from repos", -1, &st, nullptr);
        const qint64 count = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        st = nullptr;
        // The columns the layer reads, no more: it reads only those of a whole table that its caller asks for.
        sqlite3_prepare_v2(db,
                           contents
                               ? "select item_nr, collection, cat, item_title, item_content, date_expiry from repos"
                               : "select item_nr, collection, cat, item_title, date_expiry from repos",
                           -1, &st, nullptr);
        const int date_col = contents ? 5 : 4;
        qint64 n = 0, sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++n;
            sum += sqlite3_column_int64(st, 0);
            for (int col = 1; col < date_col; ++col) {
                sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                         sqlite3_column_bytes(st, col))
                           .size();
            }
            if (sqlite3_column_type(st, date_col) != SQLITE_NULL) {
                sum += Db_date_time(sqlite3_column_double(st, date_col)).time().second();
            }
        }
        sqlite3_finalize(st);
        if (n != realistic::Items() || count != n) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(sum);
    });
}

void BM_read_layer(benchmark::State& state) {
    Read_layer(state, false);
}
void BM_read_bare(benchmark::State& state) {
    Read_bare(state, false);
}
// The first read of the table after a write, as a user meets it opening a table: the layer's connection keeps the
// table's row ids only while nothing changes.
void BM_first_read_layer(benchmark::State& state) {
    Read_layer(state, false, true);
}
void BM_first_read_bare(benchmark::State& state) {
    Read_bare(state, false, true);
}
void BM_read_contents_layer(benchmark::State& state) {
    Read_layer(state, true);
}
void BM_read_contents_bare(benchmark::State& state) {
    Read_bare(state, true);
}

// The items the insert cases write, made once so that making them is no part of either side.
const std::vector<QVariantList>& Insert_items() {
    static const std::vector<QVariantList> items = [] {
        realistic::Item_maker maker;
        std::vector<QVariantList> v;
        for (int i = 0; i < kInsert_items; ++i) v.push_back(maker.Next());
        return v;
    }();
    return items;
}

QString Fresh_file(Flavour f) {
    static int n = 0;
    const QString p = Folder().filePath(QStringLiteral("insert%1.mdb").arg(++n));
    Db_engine::CreateDatabase(p, realistic::Password(f));
    return p;
}

const char* const kInsert_fields[] = {"collection", "cat",          "mark",        "item_id",     "seq",
                                      "item_title", "item_content", "date_expiry", "date_remind", "date_notified"};

void BM_insert_layer(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const auto& items = Insert_items();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = Fresh_file(f);
        auto db = Db_engine::OpenDatabase(path, true, false, realistic::Password(f));
        state.ResumeTiming();
        db->BeginTrans();
        Recordset_ptr rs = db->OpenRecordset(QStringLiteral("repos"));
        for (const QVariantList& item : items) {
            rs->AddNew();
            for (int k = 0; k < item.size(); ++k) {
                if (!item[k].isNull()) rs->SetField(kInsert_fields[k], item[k]);
            }
            rs->Update();
        }
        db->CommitTrans();
        state.PauseTiming();
        db.reset();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInsert_items);
}

void BM_insert_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const auto& items = Insert_items();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = Fresh_file(f);
        sqlite3* db = Open_bare(path, f);
        // The same collation maintains the same indexes.
        dbi::Register_dialect(db, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, realistic::kInsert_sql, -1, &st, nullptr);
        for (const QVariantList& item : items) {
            for (int k = 0; k < item.size(); ++k) {
                const QVariant& v = item[k];
                if (v.isNull()) {
                    sqlite3_bind_null(st, k + 1);
                } else if (v.typeId() == QMetaType::QDateTime) {
                    sqlite3_bind_double(st, k + 1, Db_date_value(v.toDateTime()));
                } else {
                    const auto* text = static_cast<const QString*>(v.constData());
                    sqlite3_bind_text16(st, k + 1, text->utf16(), static_cast<int>(text->size() * 2), SQLITE_STATIC);
                }
            }
            if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert failed");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInsert_items);
}

// The reading cases report the steady state: a warm-up runs the query first (its first run in the process is
// reported apart, as first_run_ms), so that the record set has learnt what its caller reads and has memory of the
// size of its sets at hand, and its connection knows the table's row ids while the file does not change, as in a
// session that runs its queries again. The first-read pair reads after a write, which the program makes at every start
// with something due and as its windows close: the row ids are read again there.
void Reading_case(benchmark::internal::Benchmark* b) {
    b->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
    if (Fixed_runs()) {
        b->Iterations(Fixed_runs());
    } else {
        b->MinWarmUpTime(2.0)->MinTime(2.0);
    }
}
BENCHMARK(BM_read_layer)->Apply(Reading_case);
BENCHMARK(BM_read_bare)->Apply(Reading_case);
BENCHMARK(BM_first_read_layer)->Apply(Reading_case);
BENCHMARK(BM_first_read_bare)->Apply(Reading_case);
BENCHMARK(BM_read_contents_layer)->Apply(Reading_case);
BENCHMARK(BM_read_contents_bare)->Apply(Reading_case);
BENCHMARK(BM_insert_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_insert_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    realistic::File(Flavour::plain);
    // The reading cases' copies are made, and written out to the disk, before any case runs: otherwise the first
    // case (a layer one) would run while the system writes out the 160 MB just copied, and the bare one after it
    // would not.
    Read_file(Flavour::plain);
    Read_file(Flavour::encrypted);
    ::sync();
    benchmark::RunSpecifiedBenchmarks();
    kept_connections.Close();
    benchmark::Shutdown();
    return 0;
}
