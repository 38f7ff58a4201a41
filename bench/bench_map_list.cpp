// Filtering the map list of the realistic database of 100,000 items as the user types, plain and encrypted: the
// window's whole refill per keystroke against the bare engine running the same query with the same bound pattern.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "bench_support.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "realistic_db.h"
#include "tagmap/f_map_list.h"

namespace {

using bench::Flavour_of;
using bench::Folder;
using bench::Use_database;

using realistic::Flavour;

// What the user types, one keystroke after the other; the list is refilled after each.
const QStringList& Keystrokes() {
    static const QStringList texts = [] {
        QStringList out;
        const QString typed = QStringLiteral("reading list");
        for (int i = 1; i <= typed.size(); ++i) out << typed.left(i);
        return out;
    }();
    return texts;
}

// The window as the user sees it: each keystroke changes the filter box, which refills the list.
void BM_map_list_keystroke_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), realistic::File, true);
    f_list list{Map_list_request{}};
    list.Form_Load(nullptr);
    qsizetype k = 0;
    for (auto _ : state) {
        list.t_filter->setText(Keystrokes()[k++ % Keystrokes().size()]);
        benchmark::DoNotOptimize(list.rows().size());
    }
}

// The same query on a bare connection with the same SQL functions, each row read as text.
void BM_map_list_keystroke_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(realistic::File(f)).constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                    nullptr);
    const QByteArray key = realistic::Password(f).toUtf8();
    if (!key.isEmpty()) sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    dbi::Register_dialect(db, nullptr);
    bench::Use_program_cache(db);
    const QByteArray sql = Map_list_sql(true).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
    }
    qsizetype k = 0;
    for (auto _ : state) {
        if (!st) break;
        const QByteArray pattern = Map_list_pattern(Keystrokes()[k++ % Keystrokes().size()]).toUtf8();
        sqlite3_bind_text(st, 1, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, pattern.constData(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
        qint64 sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c : {0, 1}) {
                sum += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c))
                           .size();
            }
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

BENCHMARK(BM_map_list_keystroke_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_map_list_keystroke_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    Reset_edition_state(true);
    Init_collections();
    realistic::File(Flavour::plain);
    realistic::File(Flavour::encrypted);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}
