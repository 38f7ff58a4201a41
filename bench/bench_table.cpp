// The table window over the realistic database of 100,000 items, plain and encrypted: opening a collection and all
// collections to the first screen, a filter change and a sort change, each beside the bare engine running the same
// query and reading the same first screen of rows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

#include "bench_support.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "realistic_db.h"
#include "table/f_gentabx.h"
#include "table/table_model.h"

namespace {

using bench::Flavour_of;
using bench::Folder;
using bench::Use_database;
using bench::Working_file;

using realistic::Flavour;

constexpr int kCollection = 10;  // Encyclopedia, the largest named collection
constexpr int kScreen_rows = 40;

int Collection_of(const benchmark::State& state) {
    return static_cast<int>(state.range(1));
}

QMdiArea* g_area = nullptr;

struct Open_table_window {
    f_gentabx* table = nullptr;
    QMdiSubWindow* frame = nullptr;
    explicit Open_table_window(int collection) {
        Table_request r;
        r.collection_idx = collection;
        table = new f_gentabx(r);
        frame = g_area->addSubWindow(table);
        frame->resize(1000, 650);
        if (!table->Form_Load(nullptr)) return;
        frame->show();
        Show_first_screen();
    }
    void Show_first_screen() const {
        // What the grid paints: every field of the rows on its screen. The window draws them now, before it goes
        // back to the event loop, where the rest of the rows are read.
        table->grid->viewport()->repaint();
        Table_model* m = table->model();
        for (int r = 0; r < std::min(kScreen_rows, m->rowCount()); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                benchmark::DoNotOptimize(m->data(m->index(r, c), Qt::DisplayRole));
    }
    ~Open_table_window() {
        frame->close();
        delete frame;
    }
};

// Runs the table's current query on a bare connection with the same SQL functions and reads its first screen.
struct Bare {
    sqlite3* db = nullptr;
    explicit Bare(Flavour f) {
        sqlite3_open_v2(QFile::encodeName(Working_file(f)).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        const QByteArray key = realistic::Password(f).toUtf8();
        if (!key.isEmpty()) sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
        dbi::Register_dialect(db, nullptr);
    }
    ~Bare() { sqlite3_close(db); }
    qint64 First_screen(const QString& sql) const {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
        qint64 sum = 0;
        for (int n = 0; n < kScreen_rows && sqlite3_step(st) == SQLITE_ROW; ++n) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_bytes(st, c);
        }
        sqlite3_finalize(st);
        return sum;
    }
};

long Resident_kb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

void BM_open_table_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    for (auto _ : state) {
        std::optional<Open_table_window> w(std::in_place, Collection_of(state));
        state.PauseTiming();
        if (!w->table->model()) {
            state.SkipWithError("the table did not open");
            break;
        }
        // The rest of the rows and the count follow the first screen: measured apart.
        QElapsedTimer rest;
        rest.start();
        w->table->model()->Complete();
        state.counters["rest_ms"] = static_cast<double>(rest.nsecsElapsed()) / 1e6;
        state.counters["rows"] = static_cast<double>(w->table->model()->Item_count());
        state.counters["rows_read"] = static_cast<double>(w->table->model()->Rows_read());
        w.reset();
        state.ResumeTiming();
    }
}

void BM_open_table_bare(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    QString sql;
    {
        Open_table_window w(Collection_of(state));
        sql = w.table->current_sql.literal;
    }
    Bare bare(Flavour_of(state));
    for (auto _ : state) benchmark::DoNotOptimize(bare.First_screen(sql));
}

void BM_filter_change_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Open_table_window w(Collection_of(state));
    int flip = 0;
    for (auto _ : state) {
        w.table->t_filter_title->blockSignals(true);
        w.table->t_filter_title->setText(++flip % 2 ? "ka" : "lo");
        w.table->t_filter_title->blockSignals(false);
        w.table->Refresh_keeping_item();
        w.Show_first_screen();
    }
    state.counters["rows"] = static_cast<double>(w.table->model()->Item_count());
}

void BM_filter_change_bare(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    QString sql[2];
    {
        Open_table_window w(Collection_of(state));
        for (int i = 0; i < 2; ++i) {
            w.table->t_filter_title->blockSignals(true);
            w.table->t_filter_title->setText(i ? "ka" : "lo");
            w.table->t_filter_title->blockSignals(false);
            w.table->Filter_changed();
            sql[i] = w.table->current_sql.literal;
        }
    }
    Bare bare(Flavour_of(state));
    int flip = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bare.First_screen(sql[++flip % 2]));
}

void BM_sort_change_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Open_table_window w(Collection_of(state));
    for (auto _ : state) {
        w.table->grid_HeadClick(col_item_title);
        w.Show_first_screen();
    }
}

void BM_sort_change_bare(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    QString sql[2];
    {
        Open_table_window w(Collection_of(state));
        for (int i = 0; i < 2; ++i) {
            w.table->grid_HeadClick(col_item_title);
            sql[i] = w.table->current_sql.literal;
        }
    }
    Bare bare(Flavour_of(state));
    int flip = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bare.First_screen(sql[++flip % 2]));
}

// How much the process grows with the table of all 100,000 items open and scrolled from top to bottom.
void BM_memory_all_collections(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    for (auto _ : state) {
        const long before = Resident_kb();
        Open_table_window w(kAll_collections);
        w.table->grid->scrollToBottom();
        w.Show_first_screen();
        QCoreApplication::processEvents();
        state.counters["grown_MB"] = static_cast<double>(Resident_kb() - before) / 1024.0;
    }
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgNames({"encrypted", "collection"});
    for (int enc : {0, 1})
        for (int c : {kCollection, kAll_collections}) b->Args({enc, c});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_open_table_layer)->Apply(Args);
BENCHMARK(BM_open_table_bare)->Apply(Args);
BENCHMARK(BM_filter_change_layer)->Apply(Args);
BENCHMARK(BM_filter_change_bare)->Apply(Args);
BENCHMARK(BM_sort_change_layer)->Apply(Args);
BENCHMARK(BM_sort_change_bare)->Apply(Args);
BENCHMARK(BM_memory_all_collections)
    ->ArgName("encrypted")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    g_area = &area;
    Set_program_folder(Folder().path());
    Set_settings_file(Folder().filePath("settings/orvane.ini"));
    GLB_full_edition = true;
    Init_collections();
    realistic::File(Flavour::plain);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
