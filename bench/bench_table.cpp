// The table window over the realistic database, plain and encrypted (100,000 items, or ORVANE_BENCH_ITEMS): opening a
// collection and all collections until the window shows its first screen, a word typed into the title filter and a
// sort change until the rows show, each beside the bare engine doing what the user waits for: the key query of the
// same rows up to the first screen, and the fields of that screen (for the opening also the floor: that screen shown
// in a plain Qt table of the same size). The window answers meanwhile; the longest moment
// it did not (longest_freeze_ms) and the time until the rest of the rows and the count have come (rest_ms) are
// reported beside.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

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
#include "table/table_query.h"

using bench::Freeze_watch;

namespace {

using bench::Flavour_of;
using bench::Folder;
using bench::Use_database;
using bench::Working_file;

using realistic::Flavour;

constexpr int kCollection = 10;  // Encyclopedia, the largest named collection

int Collection_of(const benchmark::State& state) {
    return static_cast<int>(state.range(1));
}

QMdiArea* g_area = nullptr;

// Runs the window's events until the table's rows have come.
void Wait_for_rows(f_gentabx* table) {
    while (table->Rows_pending()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Open_table_window {
    f_gentabx* table = nullptr;
    QMdiSubWindow* frame = nullptr;
    explicit Open_table_window(int collection) : Open_table_window(Request_of(collection)) {}
    explicit Open_table_window(const Table_request& r) {
        table = new f_gentabx(r);
        frame = g_area->addSubWindow(table);
        frame->resize(1000, 650);
        if (!table->Form_Load(nullptr)) return;
        frame->show();
        Wait_for_rows(table);
        Show_first_screen();
    }
    static Table_request Request_of(int collection) {
        Table_request r;
        r.collection_idx = collection;
        return r;
    }
    void Show_first_screen() const {
        // What the grid paints: every field of the rows on its screen.
        table->grid->viewport()->repaint();
        Table_model* m = table->model();
        for (int r = 0; r < std::min(m->First_rows(), m->rowCount()); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                benchmark::DoNotOptimize(m->data(m->index(r, c), Qt::DisplayRole));
    }
    // The query of its rows as the window would build it now.
    Table_query Query() const {
        return Build_table_query(table->setup, table->Filters_from_boxes(), table->sort, table->content_limit);
    }
    ~Open_table_window() {
        frame->close();
        delete frame;
    }
};

// Runs a table's key query on a bare connection with the same SQL functions up to the first screen (as many rows as
// the window's screen shows), and reads that screen's fields as the window does.
struct Bare {
    sqlite3* db = nullptr;
    int screen_rows;
    Bare(Flavour f, int screen_rows) : screen_rows(screen_rows) {
        sqlite3_open_v2(QFile::encodeName(Working_file(f)).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        const QByteArray key = realistic::Password(f).toUtf8();
        if (!key.isEmpty()) sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
        dbi::Register_dialect(db, nullptr);
        bench::Use_program_cache(db);
    }
    ~Bare() { sqlite3_close(db); }
    qint64 First_screen(const Table_query& q, const Table_setup& setup) const {
        qint64 sum = 0;
        Read_first_screen(q, setup, [&sum](int, sqlite3_stmt* st) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) sum += sqlite3_column_bytes(st, c);
        });
        return sum;
    }
    // The same, each row of the screen handed to row_read with its place on the screen.
    void Read_first_screen(const Table_query& q, const Table_setup& setup,
                           const std::function<void(int place, sqlite3_stmt* row)>& row_read) const {
        const QByteArray text = q.key_sql.literal.toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
        std::vector<qint64> keys;
        while (static_cast<int>(keys.size()) < screen_rows && sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        if (keys.empty()) return;
        const QByteArray rows = Table_rows_sql(setup, static_cast<int>(keys.size())).toUtf8();
        sqlite3_prepare_v2(db, rows.constData(), static_cast<int>(rows.size()), &st, nullptr);
        for (size_t i = 0; i < keys.size(); ++i) sqlite3_bind_int64(st, static_cast<int>(i) + 1, keys[i]);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto at = std::find(keys.begin(), keys.end(), sqlite3_column_int64(st, 0));
            row_read(static_cast<int>(at - keys.begin()), st);
        }
        sqlite3_finalize(st);
    }
};

// Closes the window and runs what its closing left queued, as the event loop does right after a close, so that none of
// it falls into the next case's time; returns how long the window's thread was held by it.
double Close_window(std::optional<Open_table_window>& w) {
    QElapsedTimer held;
    held.start();
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return static_cast<double>(held.nsecsElapsed()) / 1e6;
}

using bench::Resident_kb;

void BM_open_table_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    double freeze_ms = 0, rest_ms = 0, close_ms = 0;
    for (auto _ : state) {
        Freeze_watch watch;
        std::optional<Open_table_window> w(std::in_place, Collection_of(state));
        state.PauseTiming();
        if (!w->table->model()) {
            state.SkipWithError("the table did not open");
            break;
        }
        // The rest of the rows and the count follow the first screen while the window answers.
        QElapsedTimer rest;
        rest.start();
        while (!w->table->model()->Is_complete()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        rest_ms += static_cast<double>(rest.nsecsElapsed()) / 1e6;
        freeze_ms = std::max(freeze_ms, watch.longest_ms());
        state.counters["rows"] = static_cast<double>(w->table->model()->Item_count());
        state.counters["rows_read"] = static_cast<double>(w->table->model()->Rows_read());
        close_ms = std::max(close_ms, Close_window(w));
        state.ResumeTiming();
    }
    state.counters["longest_freeze_ms"] = freeze_ms;
    state.counters["longest_close_ms"] = close_ms;
    state.counters["rest_ms"] = benchmark::Counter(rest_ms, benchmark::Counter::kAvgIterations);
}

// What a window opened on a request shows first: its query, its set-up and how many rows its screen shows.
struct First_screen_of {
    Table_query q;
    Table_setup setup;
    int screen_rows = 0;
    explicit First_screen_of(const Table_request& r) {
        Open_table_window w(r);
        q = w.Query();
        setup = w.table->setup;
        screen_rows = w.table->model()->First_rows();
    }
};

void BM_open_table_bare(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    const First_screen_of first(Open_table_window::Request_of(Collection_of(state)));
    Bare bare(Flavour_of(state), first.screen_rows);
    for (auto _ : state) benchmark::DoNotOptimize(bare.First_screen(first.q, first.setup));
}

// The floor of opening a table, beside the engine-only bare: the same first screen read by the bare engine and shown
// in a plain Qt table of the window's size, in a window of the same area, painted; no code of the program's table.
void BM_open_table_floor(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    const First_screen_of first(Open_table_window::Request_of(Collection_of(state)));
    Bare bare(Flavour_of(state), first.screen_rows);
    for (auto _ : state) {
        auto* view = new QTableWidget(first.screen_rows, first.setup.last_col + 1);
        QMdiSubWindow* frame = g_area->addSubWindow(view);
        frame->resize(1000, 650);
        bare.Read_first_screen(first.q, first.setup, [view](int place, sqlite3_stmt* st) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                view->setItem(place, c, new QTableWidgetItem(QString::fromUtf8(text, sqlite3_column_bytes(st, c))));
            }
        });
        frame->show();
        view->viewport()->repaint();
        state.PauseTiming();
        frame->close();
        delete frame;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// A word typed into the title filter, through the typing path: the requery that the pacing starts (at once here,
// without its wait), until the rows show.
void Type_title(Open_table_window& w, const QString& word) {
    w.table->t_filter_title->setText(word);
    w.table->Run_pending_requery();
    Wait_for_rows(w.table);
    w.Show_first_screen();
}

void BM_filter_change_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Open_table_window w(Collection_of(state));
    int flip = 0;
    double freeze_ms = 0;
    for (auto _ : state) {
        Freeze_watch watch;
        Type_title(w, ++flip % 2 ? "ka" : "lo");
        freeze_ms = std::max(freeze_ms, watch.longest_ms());
    }
    state.counters["rows"] = static_cast<double>(w.table->model()->Item_count());
    state.counters["longest_freeze_ms"] = freeze_ms;
}

void BM_filter_change_bare(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Table_query q[2];
    Table_setup setup;
    int screen_rows = 0;
    {
        Open_table_window w(Collection_of(state));
        for (int i = 0; i < 2; ++i) {
            Type_title(w, i ? "ka" : "lo");
            q[i] = w.Query();
        }
        setup = w.table->setup;
        screen_rows = w.table->model()->First_rows();
    }
    Bare bare(Flavour_of(state), screen_rows);
    int flip = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bare.First_screen(q[++flip % 2], setup));
}

void BM_sort_change_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Open_table_window w(Collection_of(state));
    double freeze_ms = 0;
    for (auto _ : state) {
        Freeze_watch watch;
        w.table->grid_HeadClick(col_item_title);
        Wait_for_rows(w.table);
        w.Show_first_screen();
        freeze_ms = std::max(freeze_ms, watch.longest_ms());
    }
    state.counters["longest_freeze_ms"] = freeze_ms;
}

void BM_sort_change_bare(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Table_query q[2];
    Table_setup setup;
    int screen_rows = 0;
    {
        Open_table_window w(Collection_of(state));
        for (int i = 0; i < 2; ++i) {
            w.table->grid_HeadClick(col_item_title);
            Wait_for_rows(w.table);
            q[i] = w.Query();
        }
        setup = w.table->setup;
        screen_rows = w.table->model()->First_rows();
    }
    Bare bare(Flavour_of(state), screen_rows);
    int flip = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bare.First_screen(q[++flip % 2], setup));
}

// How much the process grows with the table of all items open and scrolled from top to bottom, and what it keeps once
// the window has closed.
void BM_memory_all_collections(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    for (auto _ : state) {
        const long before = Resident_kb();
        {
            Open_table_window w(kAll_collections);
            while (!w.table->model()->Is_complete()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            w.table->grid->scrollToBottom();
            w.Show_first_screen();
            QCoreApplication::processEvents();
            state.counters["grown_MB"] = static_cast<double>(Resident_kb() - before) / 1024.0;
            state.counters["keys_MB"] = static_cast<double>(w.table->model()->Key_bytes()) / 1048576.0;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The memory goes back a moment after the last table has closed.
        QElapsedTimer moment;
        moment.start();
        while (moment.elapsed() < 1500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        state.counters["kept_after_close_MB"] = static_cast<double>(Resident_kb() - before) / 1024.0;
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
BENCHMARK(BM_open_table_floor)->Apply(Args);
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
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    QMdiArea area;
    area.resize(1200, 800);
    area.show();
    g_area = &area;
    bench::Use_own_program_folder();
    Reset_edition_state(true);
    Init_collections();
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}
