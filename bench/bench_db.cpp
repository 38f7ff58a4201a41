// The item database layer against the bare SQLite C interface doing the same work on the same file.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "core/database.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"

namespace {

constexpr int kItems = 100000;
// The flags the layer opens its connections with.
constexpr int kOpen_flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

QDateTime Expiry(int i) {
    return QDateTime(QDate(2005, 1, 1).addDays(i % 3000), QTime(i % 24, i % 60, i % 60));
}
QString Title(int i) {
    return QStringLiteral("Item title number %1").arg(i);
}
QString Content(int i) {
    return QStringLiteral("LINK=/home/user/documents/file%1.txt\r\nSome content of item %1, long enough to matter.")
        .arg(i);
}

// The file that the reading benchmarks share, filled once.
const QString& Read_file() {
    static const QString path = [] {
        const QString p = Folder().filePath("read.mdb");
        Db_engine::CreateDatabase(p, QString());
        auto db = Db_engine::OpenDatabase(p, true, false, QString());
        db->BeginTrans();
        for (int i = 0; i < kItems; ++i) {
            db->Execute(
                "insert into repos (collection, cat, item_title, item_content, seq, date_expiry) values "
                "(?,?,?,?,?,?)",
                {QStringLiteral("Books"), QStringLiteral("Category %1").arg(i % 50), Title(i), Content(i),
                 QStringLiteral("%1").arg(i % 1000, 3, 10, QChar('0')), Expiry(i)});
        }
        db->CommitTrans();
        return p;
    }();
    return path;
}

void BM_read_layer(benchmark::State& state) {
    GLB_database = Db_engine::OpenDatabase(Read_file(), false, false, QString());
    GLB_db_is_open = true;
    for (auto _ : state) {
        const qint64 n = Query_count(QStringLiteral("select * from repos"));
        qint64 sum = 0;
        Recordset& rs = *GLB_recordset;
        while (!rs.Eof()) {
            sum += rs.Field("item_nr").toLongLong();
            sum += rs.Field("collection").toString().size();
            sum += rs.Field("cat").toString().size();
            sum += rs.Field("item_title").toString().size();
            sum += rs.Field("date_expiry").toDateTime().time().second();
            rs.MoveNext();
        }
        if (n != kItems) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(sum);
    }
    GLB_recordset.reset();
    GLB_database.reset();
    GLB_db_is_open = false;
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_read_bare(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(Read_file()).constData(), &db, kOpen_flags, nullptr);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select * from repos", -1, &st, nullptr);
        qint64 n = 0, sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++n;
            sum += sqlite3_column_int64(st, 0);
            for (int col : {1, 2, 6}) {
                sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, col)),
                                         sqlite3_column_bytes(st, col))
                           .size();
            }
            if (sqlite3_column_type(st, 8) != SQLITE_NULL) {
                sum += Db_date_time(sqlite3_column_double(st, 8)).time().second();
            }
        }
        sqlite3_finalize(st);
        if (n != kItems) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kItems);
}

QString Fresh_file() {
    static int n = 0;
    const QString p = Folder().filePath(QStringLiteral("insert%1.mdb").arg(++n));
    Db_engine::CreateDatabase(p, QString());
    return p;
}

void BM_insert_layer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = Fresh_file();
        auto db = Db_engine::OpenDatabase(path, true, false, QString());
        state.ResumeTiming();
        db->BeginTrans();
        Recordset_ptr rs = db->OpenRecordset(QStringLiteral("repos"));
        for (int i = 0; i < kItems; ++i) {
            rs->AddNew();
            rs->SetField("collection", QStringLiteral("Books"));
            rs->SetField("cat", QStringLiteral("Category %1").arg(i % 50));
            rs->SetField("item_title", Title(i));
            rs->SetField("item_content", Content(i));
            rs->SetField("seq", QStringLiteral("%1").arg(i % 1000, 3, 10, QChar('0')));
            rs->SetField("date_expiry", Expiry(i));
            rs->Update();
        }
        db->CommitTrans();
        state.PauseTiming();
        db.reset();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_insert_bare(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = Fresh_file();
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, kOpen_flags, nullptr);
        // The same collation maintains the same indexes.
        dbi::Register_dialect(db, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO repos (collection,cat,item_title,item_content,seq,date_expiry) VALUES "
                           "(?,?,?,?,?,?)",
                           -1, &st, nullptr);
        for (int i = 0; i < kItems; ++i) {
            const QString texts[] = {QStringLiteral("Books"), QStringLiteral("Category %1").arg(i % 50), Title(i),
                                     Content(i), QStringLiteral("%1").arg(i % 1000, 3, 10, QChar('0'))};
            for (int k = 0; k < 5; ++k) {
                sqlite3_bind_text16(st, k + 1, texts[k].utf16(), static_cast<int>(texts[k].size() * 2), SQLITE_STATIC);
            }
            sqlite3_bind_double(st, 6, Db_date_value(Expiry(i)));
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
    state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_read_layer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_read_bare)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_insert_layer)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_insert_bare)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Read_file();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
