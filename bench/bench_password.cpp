// Adding and removing the password of the realistic database: the organiser's change (with a connection open, as
// the program holds one) against the bare engine doing the same work on the same file: the export into a new file,
// the rows of every table counted against the original and the whole copy checked by the engine (so that a damaged
// copy never replaces a sound database: the user waits for that as well), written out and renamed into place.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "bench_support.h"
#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "realistic_db.h"

namespace {

using bench::Folder;

using realistic::Flavour;

QString Work_file() {
    return Folder().filePath(QStringLiteral("work.mdb"));
}

// The first value of the first row of sql, as text.
QByteArray Single_value(sqlite3* db, const QByteArray& sql) {
    sqlite3_stmt* st = nullptr;
    QByteArray value;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
        value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
    return value;
}

// The bare export: attach a new file with the key, copy everything into it, count and check the copy as the
// organiser does, and give it the database's name. False when a step failed.
bool Bare_export(const QString& path, const QString& key, const QString& new_key) {
    const QString temp = path + ".bare";
    QFile::remove(temp);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    const QByteArray k = key.toUtf8();
    if (!k.isEmpty()) sqlite3_key(db, k.constData(), static_cast<int>(k.size()));
    sqlite3_stmt* attach = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS target KEY ?", -1, &attach, nullptr);
    const QByteArray file = QFile::encodeName(temp);
    const QByteArray nk = new_key.toUtf8();
    sqlite3_bind_text(attach, 1, file.constData(), static_cast<int>(file.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(attach, 2, nk.constData(), static_cast<int>(nk.size()), SQLITE_TRANSIENT);
    bool ok = sqlite3_step(attach) == SQLITE_DONE;
    sqlite3_finalize(attach);
    ok = ok && sqlite3_exec(db, "SELECT sqlcipher_export('target')", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) std::fprintf(stderr, "bare export: %s\n", sqlite3_errmsg(db));
    for (const char* table : {"repos", "gen_params", "map_params", "cat_seq", "repos_ref", "repos_ref_stale"}) {
        const QByteArray t = table;
        ok = ok && Single_value(db, "SELECT (SELECT count(*) FROM main.\"" + t +
                                        "\") = (SELECT count(*) FROM target.\"" + t + "\")") == "1";
    }
    ok = sqlite3_exec(db, "DETACH DATABASE target", nullptr, nullptr, nullptr) == SQLITE_OK && ok;
    sqlite3_close(db);
    if (ok) {
        sqlite3* copy = nullptr;
        sqlite3_open_v2(file.constData(), &copy, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (!nk.isEmpty()) sqlite3_key(copy, nk.constData(), static_cast<int>(nk.size()));
        ok = Single_value(copy, "PRAGMA quick_check(1)") == "ok";
        sqlite3_close(copy);
    }
    // Written out before it takes the name, and the name written out after.
    ok = ok && dbi::Sync_file(temp);
    ok = ok && std::rename(file.constData(), QFile::encodeName(path).constData()) == 0;
    dbi::Sync_folder_of(path);
    return ok;
}

void BM_password_add_remove_layer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        realistic::Copy(Flavour::plain, Work_file(), true);
        auto held = Db_engine::OpenDatabase(Work_file(), false, false, QString());
        state.ResumeTiming();
        Db_engine::ChangePassword(Work_file(), QString(), realistic::kPassword);
        Db_engine::ChangePassword(Work_file(), realistic::kPassword, QString());
        state.PauseTiming();
        const bool lost =
            held->OpenRecordset("select count(*) from repos")->Field(0).toLongLong() != realistic::Items();
        held.reset();
        if (lost) {
            state.SkipWithError("items lost");
            break;
        }
        state.ResumeTiming();
    }
}

void BM_password_add_remove_bare(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        realistic::Copy(Flavour::plain, Work_file(), true);
        state.ResumeTiming();
        if (!Bare_export(Work_file(), QString(), realistic::kPassword) ||
            !Bare_export(Work_file(), realistic::kPassword, QString())) {
            state.SkipWithError("export failed");
            break;
        }
    }
}

BENCHMARK(BM_password_add_remove_layer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_password_add_remove_bare)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    realistic::File(Flavour::plain);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
