// Opening the calendar on the realistic database, plain and encrypted, to its first paint with the rows its lists
// show, against a bare connection running the same queries: the three day lists, what the rows the lists show hold,
// and the strip's count of dated rows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>

#include "bare_calendar.h"
#include "bench_support.h"
#include "calendar/day_lists.h"
#include "calendar/due_check.h"
#include "calendar/f_calendar.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "platform/clock.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "realistic_db.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/start.h"
#include "shell/window_manager.h"

namespace {

using bench::Flavour_of;
using bench::Folder;

using realistic::Flavour;

QString Working_file(Flavour f) {
    const QString path = Folder().filePath(QStringLiteral("%1-calendar.mdb").arg(realistic::Name(f)));
    if (!QFile::exists(path)) {
        realistic::Copy(f, path);
        // The indexes the program makes when it opens a file that lacks them.
        const auto db = Db_engine::OpenDatabase(path, true, false, realistic::Password(f));
        for (const QString& sql : Db_engine::OrganiserIndexes()) db->Execute(sql);
    }
    return path;
}

realistic::Fixed_clock& Bench_clock() {
    static realistic::Fixed_clock clock;
    return clock;
}

double Resident_mb() {
    return static_cast<double>(bench::Resident_kb()) / 1024;
}

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void BM_calendar_open_layer(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    Set_db_path(Working_file(f));
    Set_database(Db_engine::OpenDatabase(GLB_db_path, false, false, realistic::Password(f)));
    Set_db_is_open(true);
    Register_calendar_services();
    // The main window and the fonts are made once, at the first opening.
    Open_calendar_window(Calendar_request{});
    Unload_single_window(Single_kind::calendar);
    Settle();
    const double before_mb = Resident_mb();
    qint64 rows = 0;
    for (auto _ : state) {
        Open_calendar_window(Calendar_request{});
        auto* c = Single_window_as<f_calendar>(Single_kind::calendar);
        if (!c) {
            state.SkipWithError("the calendar did not open");
            break;
        }
        // The first paint, which reads what the rows on view show.
        QCoreApplication::sendPostedEvents();
        c->repaint();
        rows = f_calendar::List_count(c->list_expired) + f_calendar::List_count(c->list_today) +
               f_calendar::List_count(c->List_calendar);
        state.PauseTiming();
        Unload_single_window(Single_kind::calendar);
        Settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["kept_after_close_MB"] = Resident_mb() - before_mb;
    GLB_mdi_rebuilding = true;
    if (MDIForm1* main = Mdiform()) main->close();
    GLB_mdi_rebuilding = false;
    Settle();
    Drop_recordset();
    Set_database(nullptr);
    Set_db_is_open(false);
}

void BM_calendar_open_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const bench::Bare_connection bare(Working_file(f), realistic::Password(f));
    sqlite3* db = bare.get();
    const QDateTime now = Wall_clock(Now());
    qint64 rows = 0;
    for (auto _ : state) rows = bare::Calendar_statements(db, now);
    state.counters["rows"] = static_cast<double>(rows);
}

// The floor of a window showing what the calendar shows, with no code of the program's: the engine-only twin's
// statements, then a plain window with a month view, the strip's 84 labels and three lists of the rows read, laid
// out and drawn.
void BM_calendar_open_bare_widgets(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const bench::Bare_connection bare(Working_file(f), realistic::Password(f));
    sqlite3* db = bare.get();
    const QDateTime now = Wall_clock(Now());
    const QDate today = now.date();
    qint64 rows = 0;
    for (auto _ : state) {
        bare::Calendar_shown shown;
        rows = bare::Calendar_statements(db, now, &shown);
        QWidget window;
        window.resize(1200, 800);
        bare::Calendar_floor(window, shown, today);
        window.show();
        QCoreApplication::sendPostedEvents();
        window.repaint();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_calendar_open_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_calendar_open_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_calendar_open_bare_widgets)
    ->ArgName("encrypted")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    Set_clock(&Bench_clock());
    Set_edition();
    Init_collections();
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    Set_clock(nullptr);
    return 0;
}
