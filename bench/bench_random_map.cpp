// Random maps over the realistic database of 100,000 items, plain and encrypted: the opening of a collection's
// random map against the bare engine reading the same rows, and the cost of one motion tick with 100 tags against an
// empty tick.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPointer>

#include "bench_support.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/utils.h"
#include "platform/db_dialect.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "random/f_storm.h"
#include "random/random_registration.h"
#include "random/storm_settings.h"
#include "random/storm_tags.h"
#include "realistic_db.h"
#include "shell/mdiform.h"
#include "shell/shell_wiring.h"
#include "shell/window_manager.h"

namespace {

using bench::Flavour_of;
using bench::Use_database;
using bench::Working_file;
using realistic::Flavour;

const QString kCollection = QStringLiteral("Books");

// Answers every question with its first button, as a user who reads and goes on: the opening of a collection's map
// says that only 100 of its items become tags.
class Silent_answerer : public Dialog_answerer {
public:
    int msg_box(const Msg_request&) override { return Mb::ok; }
    std::optional<QString> input_box(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> file_dialog(const File_dialog_request&) override { return {}; }
    std::optional<QColor> color_dialog(const QColor&, const QString&) override { return {}; }
    std::optional<QString> folder_dialog(const QString&, const QString&) override { return {}; }
};

Random_map_request Collection_map() {
    Random_map_request r;
    r.collection_idx = Collection_index(kCollection);
    r.sql = Collection_items_sql(kCollection);
    return r;
}

// The main window the maps open in; it reads the open database's preferences when it is made.
void Ensure_main_window() {
    if (Mdiform()) return;
    Load_mdiform()->resize(1400, 900);
    Mdiform()->show();
}

f_storm* Open(const Random_map_request& request) {
    Ensure_main_window();
    const int slot = Lowest_free_slot(View_kind::random_map);
    New_random_map_window(request);
    return slot ? dynamic_cast<f_storm*>(Slot_window(View_kind::random_map, slot)) : nullptr;
}

void Close(f_storm* map) {
    QPointer<f_storm> guarded(map);
    if (guarded) Close_view(guarded);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The opening's reading of a collection's random map: its settings and geometry, and the rows read until 100 tags
// stand, their captions measured in the window's font, coloured and placed, and the first tag focused. The window
// itself is timed apart (BM_open_random_map_window).
void BM_open_random_map_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Ensure_main_window();
    const Random_map_request request = Collection_map();
    f_storm map(request);
    Storm& storm = map.storm();
    for (auto _ : state) {
        storm.state = Storm_state{};
        storm.state.sql = request.sql;
        storm.state.collection_idx = request.collection_idx;
        storm.state.collection_name = kCollection;
        storm.state.focus_mode = true;
        storm.state.m_use_pictures_checked = Get_gen_param("use_pictures").compare("Y", Qt::CaseInsensitive) == 0;
        storm.state.picture_size = Picture_size_from(Get_gen_param("random_map_picture_size"));
        const Storm_geometry g = Stored_storm_geometry([](const QString& key) { return Get_gen_param(key); },
                                                       Storm_position_key(kCollection, QString()), 24000, 15000, 0, 0);
        benchmark::DoNotOptimize(g);
        storm.lab(0).font_size = 10;
        Load_tags_from_sql(storm);
        storm.Focus_tag(1);
        if (storm.state.tag_count != kMax_storm_tags) {
            state.SkipWithError("the map did not read 100 tags");
            break;
        }
    }
}

// The whole opening with its window: the reading above, and the window made, framed in the main window and shown.
void BM_open_random_map_window(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    for (auto _ : state) {
        f_storm* map = Open(Collection_map());
        if (!map || map->storm().state.tag_count != kMax_storm_tags) {
            state.SkipWithError("the map did not open with 100 tags");
            break;
        }
        state.PauseTiming();
        Close(map);
        state.ResumeTiming();
    }
}

// The same statements on a bare connection with the same SQL functions: the map's six settings, and the collection's
// rows read field by field until 100 of them would make tags, each tag's caption measured with the plain metrics of
// the font the tags are drawn in.
void BM_open_random_map_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const bench::Bare_connection bare(Working_file(f), realistic::Password(f));
    sqlite3* db = bare.get();
    const auto text = [](sqlite3_stmt* st, int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    };
    const QString prefix = "storm_" + kCollection + ": ";
    const QStringList params = {"use_pictures",  "random_map_picture_size", prefix + "_left",
                                prefix + "_top", prefix + "_width",         prefix + "_height"};
    const QByteArray rows_sql = Collection_items_sql(kCollection).toUtf8();
    Ensure_main_window();
    const QFontMetricsF metrics(Tag_caption_font(f_storm(Collection_map()).font(), GLB_font_size, false));
    for (auto _ : state) {
        qint64 sum = 0;
        for (const QString& p : params) {
            const QByteArray sql = ("select value from gen_params where param='" + Sql_quote(p) + "'").toUtf8();
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) sum += text(st, 0).size();
            sqlite3_finalize(st);
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, rows_sql.constData(), static_cast<int>(rows_sql.size()), &st, nullptr);
        int tags = 0;
        while (tags < kMax_storm_tags && sqlite3_step(st) == SQLITE_ROW) {
            const QString title = text(st, 6), cat = text(st, 2);
            if (title == "-" || title.compare(Separator_title(cat), Qt::CaseInsensitive) == 0) continue;
            ++tags;
            const qreal width = metrics.horizontalAdvance(" " + title + " ");
            sum += sqlite3_column_int64(st, 0) + title.size() + text(st, 7).left(120).size() + qRound(width);
        }
        sqlite3_finalize(st);
        if (tags < kMax_storm_tags) state.SkipWithError("the collection's rows were not found");
        benchmark::DoNotOptimize(sum);
    }
}

// One tick of the motion timer and the painting it asks for, in a map of the given set; the counters give the share
// of a core that ticks at the timer's pace take (the motion's own interval for that many tags, and the window
// system's pace the timer is held to).
void Tick_case(benchmark::State& state, const Random_map_request& request, int expected_tags) {
    Use_database use(Flavour::plain, Working_file);
    f_storm* map = Open(request);
    if (!map || map->storm().state.tag_count != expected_tags) {
        state.SkipWithError("the map did not open as expected");
        Close(map);
        return;
    }
    if (!map->isVisible()) {
        state.SkipWithError("the map is not shown");
        Close(map);
        return;
    }
    map->Timer1().stop();
    map->Timer_focus().stop();
    map->storm().state.focus_mode = false;
    // The whole window painted anew, as the update the tick asks for paints it; into a picture of the window's size,
    // so that what the window system does with the picture (nothing on the offscreen platform) is not counted.
    QImage picture(map->size(), QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer clock;
    clock.start();
    qint64 ticks = 0;
    for (auto _ : state) {
        map->Timer1_Timer();
        map->render(&picture);
        ++ticks;
    }
    const double ms_per_tick = clock.nsecsElapsed() / 1e6 / std::max<qint64>(1, ticks);
    const int interval = Storm::Motion_interval(1, expected_tags);
    state.counters["core_share_at_motion_interval"] = ms_per_tick / interval;
    state.counters["core_share_at_timer_pace"] = ms_per_tick / std::max(interval, kMin_motion_interval_ms);
    Close(map);
}

void BM_tick_100_tags(benchmark::State& state) {
    Tick_case(state, Collection_map(), kMax_storm_tags);
}

void BM_tick_empty(benchmark::State& state) {
    Random_map_request r = Collection_map();
    r.sql += " and item_nr < 0";
    Tick_case(state, r, 0);
}

BENCHMARK(BM_open_random_map_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_random_map_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_random_map_window)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tick_100_tags)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tick_empty)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    Reset_edition_state(true);
    Init_collections();
    Silent_answerer answers;
    Set_dialog_answerer(&answers);
    Install_shell_services();
    Register_random_windows();
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    Close_all_windows();
    GLB_mdi_rebuilding = true;
    if (MDIForm1* main = Mdiform()) main->close();
    GLB_mdi_rebuilding = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Set_dialog_answerer(nullptr);
    return 0;
}
