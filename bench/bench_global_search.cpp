// The global search over the realistic database, plain and encrypted (100,000 items, or ORVANE_BENCH_ITEMS), as the
// user runs it: the search window open in the main window with a text typed, its search started (Start_search), until
// the table of all collections has painted its first screen. Beside it the bare twin does the same work without the
// program's windows: a plain search box in a plain window of the main window's area is hidden, the same key query is
// read on a bare connection of the engine up to the first screen, with that screen's fields, and shown in a plain Qt
// table of the window's size, painted. The longest moment the window's thread did not answer meanwhile is reported
// beside (longest_freeze_ms).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <vector>

#include "bench_support.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/long_work.h"
#include "items/f_global_find.h"
#include "items/items_registration.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "shell/mdiform.h"
#include "shell/single_windows.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "shell/window_manager.h"
#include "table/f_gentabx.h"
#include "table/table_model.h"
#include "table/table_query.h"

using bench::Freeze_watch;

namespace {

using bench::Flavour_of;
using bench::Use_database;
using bench::Working_file;
using realistic::Flavour;

const QString kText = QStringLiteral("ka");

void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// What is waiting to be painted painted now, as the platform would at its next frame.
void Paint_pending() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        QEvent paint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(top, &paint);
    }
}

// The program folder of the benchmark holds no collection icons, which the table would otherwise report in a box
// waiting for the user.
bench::Quiet_answerer g_answers;

MDIForm1* Main_window() {
    static MDIForm1* main = nullptr;
    if (main) return main;
    Set_dialog_answerer(&g_answers);
    Register_item_windows();
    Register_table_windows();
    main = Load_mdiform();
    main->resize(1200, 800);
    main->show();
    Settle();
    return main;
}

// The table the search opened: the window shown in the main window's area.
f_gentabx* Open_table() {
    for (QMdiSubWindow* frame : Main_window()->mdi_area()->subWindowList()) {
        if (auto* table = dynamic_cast<f_gentabx*>(frame->widget()); table && frame->isVisible()) return table;
    }
    return nullptr;
}

void Close_tables() {
    while (f_gentabx* table = Open_table()) {
        if (!Close_view(table)) break;
        for (int i = 0; i < 3; ++i) Settle();
    }
}

// The search window opened and the text typed (outside the time), its search started, until the table's first screen
// is painted. The table, or nothing when none opened.
f_gentabx* Search_to_first_screen(benchmark::State* state) {
    if (state) state->PauseTiming();
    auto* find = qobject_cast<f_global_find*>(Open_single_window(Single_kind::global_find, true));
    if (!find) {
        if (state) state->ResumeTiming();
        return nullptr;
    }
    find->t_string->setText(kText);
    Settle();
    Paint_pending();
    if (state) state->ResumeTiming();
    find->Start_search();
    f_gentabx* table = nullptr;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        table = Open_table();
        if (!table || (table->model() && !table->Rows_pending())) break;
        if (waited.elapsed() > 60000) return nullptr;
        bench::Wait_for_events(5);
    }
    Settle();
    Paint_pending();
    return table;
}

using bench::Resident_kb;

void BM_global_search_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Main_window();
    double freeze_ms = 0, shown_mb = 0, held_mb = 0;
    // Measured from before the first search of the flavour (the framework runs a case more than once), with what
    // earlier work left given back: the searches after it find the same pages.
    static qint64 before_of[2] = {-1, -1};
    qint64& before = before_of[state.range(0) != 0];
    if (before < 0) {
        Settle();
        Release_free_memory();
        before = Resident_kb();
    }
    for (auto _ : state) {
        Freeze_watch watch;
        f_gentabx* table = Search_to_first_screen(&state);
        state.PauseTiming();
        freeze_ms = std::max(freeze_ms, watch.longest_ms());
        if (!table || !table->model()) {
            state.SkipWithError("the table did not open");
            break;
        }
        state.counters["first_rows"] = std::min<double>(table->model()->rowCount(), table->model()->First_rows());
        // The memory once the search has read every row it found, and what stays once the table is closed.
        for (QElapsedTimer waited; !table->model()->Is_complete();) {
            if (!waited.isValid()) waited.start();
            if (waited.elapsed() > 600000) break;
            bench::Wait_for_events(5);
        }
        Settle();
        shown_mb = std::max(shown_mb, double(Resident_kb() - before) / 1024.0);
        Close_tables();
        held_mb = std::max(held_mb, double(Resident_kb() - before) / 1024.0);
        state.ResumeTiming();
    }
    state.counters["longest_freeze_ms"] = freeze_ms;
    state.counters["shown_MB"] = shown_mb;
    state.counters["held_MB"] = held_mb;
}

// What the search's table shows first: its query, its set-up and how many rows its screen shows.
struct First_screen_of_search {
    Table_query q;
    Table_setup setup;
    int screen_rows = 0;
    First_screen_of_search() {
        f_gentabx* table = Search_to_first_screen(nullptr);
        if (!table || !table->model()) return;
        q = Build_table_query(table->setup, table->Filters_from_boxes(), table->sort, table->content_limit);
        setup = table->setup;
        screen_rows = table->model()->First_rows();
        Close_tables();
    }
};

void BM_global_search_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    std::optional<First_screen_of_search> first;
    {
        Use_database use(f, Working_file);
        Main_window();
        first.emplace();
    }
    if (first->screen_rows == 0) {
        state.SkipWithError("the table did not open");
        return;
    }
    const bench::Bare_connection bare(Working_file(f), realistic::Password(f));
    sqlite3* db = bare.get();
    QMdiArea* area = Main_window()->mdi_area();
    const QByteArray key_sql = first->q.key_sql.literal.toUtf8();
    std::vector<qint64> keys;
    for (auto _ : state) {
        state.PauseTiming();
        auto* box = new QLineEdit(kText);
        QMdiSubWindow* box_frame = area->addSubWindow(box);
        box_frame->show();
        Settle();
        Paint_pending();
        state.ResumeTiming();
        box_frame->hide();
        keys.clear();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, key_sql.constData(), static_cast<int>(key_sql.size()), &st, nullptr);
        while (static_cast<int>(keys.size()) < first->screen_rows && sqlite3_step(st) == SQLITE_ROW)
            keys.push_back(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        auto* view = new QTableWidget(static_cast<int>(keys.size()), first->setup.last_col + 1);
        if (!keys.empty()) {
            const QByteArray rows = Table_rows_sql(first->setup, static_cast<int>(keys.size())).toUtf8();
            sqlite3_prepare_v2(db, rows.constData(), static_cast<int>(rows.size()), &st, nullptr);
            for (size_t i = 0; i < keys.size(); ++i) sqlite3_bind_int64(st, static_cast<int>(i) + 1, keys[i]);
            while (sqlite3_step(st) == SQLITE_ROW) {
                const int place =
                    static_cast<int>(std::find(keys.begin(), keys.end(), sqlite3_column_int64(st, 0)) - keys.begin());
                for (int c = 0; c < sqlite3_column_count(st); ++c) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    view->setItem(place, c, new QTableWidgetItem(QString::fromUtf8(text, sqlite3_column_bytes(st, c))));
                }
            }
            sqlite3_finalize(st);
        }
        QMdiSubWindow* frame = area->addSubWindow(view);
        frame->resize(1000, 650);
        frame->show();
        Settle();
        Paint_pending();
        state.PauseTiming();
        frame->close();
        delete frame;
        box_frame->close();
        delete box_frame;
        Settle();
        state.ResumeTiming();
    }
    state.counters["first_rows"] = static_cast<double>(keys.size());
}

BENCHMARK(BM_global_search_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_global_search_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    Reset_edition_state(true);
    Init_collections();
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    Close_all_windows();
    Settle();
    Drop_recordset();
    Set_database(nullptr);
    return 0;
}
