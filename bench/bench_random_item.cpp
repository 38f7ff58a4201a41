// One change of a random item window over all 100,000 items of the realistic database, plain and encrypted: the
// window draws a record of its item set, reads the item and shows it (what its timer does every few seconds),
// against the bare engine reading the set's row ids, the drawn record and the item.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <vector>

#include "bench_support.h"
#include "core/collections.h"
#include "core/edition.h"
#include "platform/db_dialect.h"
#include "platform/program_folder.h"
#include "platform/random_source.h"
#include "platform/settings_store.h"
#include "random/f_random_item.h"
#include "realistic_db.h"

namespace {

using bench::Flavour_of;
using bench::Folder;
using bench::Use_database;
using bench::Working_file;

using realistic::Flavour;

const QString kAll_items = QStringLiteral("Select * from repos");

void BM_random_item_change_layer(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    Use_database use(f, Working_file, true);
    Random().seed(11);
    Random_item_request request;
    request.slot = 1;
    request.sql = kAll_items;
    f_random_item window(request);
    if (!window.Form_Load(nullptr)) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (auto _ : state) {
        window.Next_random_item(true);
        benchmark::DoNotOptimize(window.Get_item_nr());
    }
    window.close();
}

void BM_random_item_change_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(Working_file(f)).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    const QByteArray key = realistic::Password(f).toUtf8();
    if (!key.isEmpty()) sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    dbi::Register_dialect(db, nullptr);
    bench::Use_program_cache(db);
    // The set's row ids (the engine takes them from its smallest index), then the drawn row and the item shown.
    sqlite3_stmt* ids = nullptr;
    sqlite3_prepare_v2(db, "select item_nr from repos", -1, &ids, nullptr);
    sqlite3_stmt* drawn = nullptr;
    sqlite3_prepare_v2(db, "select item_nr, item_title, cat from repos where item_nr = ?", -1, &drawn, nullptr);
    sqlite3_stmt* item = nullptr;
    sqlite3_prepare_v2(db, "select * from repos where item_nr = ?", -1, &item, nullptr);
    Random().seed(11);
    std::vector<qint64> rows;
    for (auto _ : state) {
        rows.clear();
        sqlite3_reset(ids);
        while (sqlite3_step(ids) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(ids, 0));
        const auto n = static_cast<qint64>(rows.size());
        if (n != realistic::Items()) {
            state.SkipWithError("wrong count");
            break;
        }
        qint64 sum = 0;
        sqlite3_reset(drawn);
        sqlite3_bind_int64(drawn, 1, rows[static_cast<size_t>(Rnd() * n)]);
        qint64 nr = 0;
        if (sqlite3_step(drawn) == SQLITE_ROW) {
            nr = sqlite3_column_int64(drawn, 0);
            sum += sqlite3_column_bytes(drawn, 1) + sqlite3_column_bytes(drawn, 2);
        }
        sqlite3_reset(item);
        sqlite3_bind_int64(item, 1, nr);
        if (sqlite3_step(item) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(item); ++c) sum += sqlite3_column_bytes(item, c);
        }
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(ids);
    sqlite3_finalize(drawn);
    sqlite3_finalize(item);
    sqlite3_close(db);
}

BENCHMARK(BM_random_item_change_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_random_item_change_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    GLB_full_edition = true;
    Init_collections();
    realistic::File(Flavour::plain);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
