// Opening, laying out and refreshing category maps over an item database of 100,000 items.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <memory>

#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/tag_layout.h"

namespace {

constexpr int kItems = 100000;
constexpr int kOpening_tags = 200;  // the most a map may hold when it opens
constexpr int kLarge_map_tags = 500;
const QString kOpening_map = QStringLiteral("Books: Opening");
const QString kLarge_map = QStringLiteral("Books: Large");

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

QString Title(int i) {
    return QStringLiteral("Item title number %1").arg(i);
}

// 100,000 items over every enabled collection and many categories, with the two maps under test among them.
void Create_database() {
    const QString path = Folder().filePath("items.mdb");
    Db_engine::CreateDatabase(path, QString());
    auto db = Db_engine::OpenDatabase(path, true, false, QString());
    QStringList collections;
    for (int i = 1; i < kAll_collections; ++i) {
        if (GLB_collection_enabled[i]) collections << GLB_collection_name[i];
    }
    db->BeginTrans();
    const QString sql = "insert into repos (collection, cat, item_title, item_content, seq) values (?,?,?,?,?)";
    int n = 0;
    for (int i = 0; i < kOpening_tags; ++i, ++n) {
        db->Execute(sql, {"Books", "Opening", Title(i), "Some content of item " + QString::number(i), QString()});
    }
    for (int i = 0; i < kLarge_map_tags; ++i, ++n) {
        const QString content = i % 10 == 0 ? "LINK=/home/user/file" + QString::number(i) : "text of item";
        db->Execute(sql, {"Books", "Large", Title(i), content, QString::number(i + 1).rightJustified(3, '0')});
    }
    for (int i = 0; n < kItems; ++i, ++n) {
        const QString collection = collections[i % collections.size()];
        db->Execute(sql, {collection, "Category " + QString::number(i % 300), Title(i), "content " + QString::number(i),
                          QString()});
    }
    db->CommitTrans();
    db.reset();
    GLB_database = Db_engine::OpenDatabase(path, false, false, QString());
    GLB_db_path = path;
    GLB_db_is_open = true;
}

// Owned by main: a widget must go before the application does.
QMdiArea* g_area = nullptr;

QMdiArea& Area() {
    if (!g_area->isVisible()) {
        g_area->resize(1000, 700);
        g_area->show();
    }
    return *g_area;
}

int g_slot = 0;

f_tagmap* Open(const QString& key) {
    return Load_tagmap_window(Tagmap_handover{key, ++g_slot, 0}, &Area());
}

void Close(f_tagmap* map) {
    QPointer<f_tagmap> guarded(map);
    if (guarded) guarded->Close_window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The whole opening of a map of 200 tags: settings, loading, measuring, layout and showing.
void BM_open_category_map(benchmark::State& state) {
    for (auto _ : state) {
        f_tagmap* map = Open(kOpening_map);
        if (!map || map->model.VL_nr_items < kOpening_tags) {
            state.SkipWithError("the map did not open");
            break;
        }
        state.PauseTiming();
        Close(map);
        state.ResumeTiming();
    }
}

// A refresh of an open map of 500 tags after one of its items changed: loading, comparing and a full layout.
void BM_refresh_changed_500(benchmark::State& state) {
    // Maps refuse more than 200 rows only while they open, so the map opens empty and is filled afterwards.
    GLB_database->Execute("update repos set cat='Elsewhere' where cat='Large'");
    f_tagmap* map = Open(kLarge_map);
    GLB_database->Execute("update repos set cat='Large' where cat='Elsewhere'");
    GLB_database->Execute("delete from repos where cat='Large' and item_title='-'");
    map->Rinfresca();
    if (map->model.VL_nr_items < kLarge_map_tags) state.SkipWithError("the map does not show its 500 tags");
    int flip = 0;
    for (auto _ : state) {
        state.PauseTiming();
        GLB_database->Execute("update repos set item_content=? where cat='Large' and item_title=?",
                              {QStringLiteral("changed %1").arg(++flip), Title(250)});
        state.ResumeTiming();
        map->Rinfresca();
    }
    Close(map);
}

// A refresh of the same map when nothing changed: loading and comparing only.
void BM_refresh_unchanged_500(benchmark::State& state) {
    GLB_database->Execute("update repos set cat='Elsewhere' where cat='Large'");
    f_tagmap* map = Open(kLarge_map);
    GLB_database->Execute("update repos set cat='Large' where cat='Elsewhere'");
    GLB_database->Execute("delete from repos where cat='Large' and item_title='-'");
    map->Rinfresca();
    if (map->model.VL_nr_items < kLarge_map_tags) state.SkipWithError("the map does not show its 500 tags");
    for (auto _ : state) map->Rinfresca();
    Close(map);
}

// The layout arithmetic alone for 500 tags in 3 columns.
void BM_compute_layout_500(benchmark::State& state) {
    Layout_input in;
    in.tags = kLarge_map_tags;
    in.columns = 3;
    in.window = {0, 0, 9600, 7200};
    in.widths.caption_width = 1000;
    in.widths.tag_caption_widths.assign(kLarge_map_tags, 1800);
    in.main.width = 18000;
    in.main.height = 13000;
    in.screen_width = 19200;
    in.screen_height = 14400;
    for (auto _ : state) benchmark::DoNotOptimize(Compute_layout(in));
}

BENCHMARK(BM_open_category_map)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_refresh_changed_500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_refresh_unchanged_500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_compute_layout_500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMdiArea area;
    g_area = &area;
    Set_program_folder(Folder().path());
    Set_settings_file(Folder().filePath("settings/orvane.ini"));
    GLB_full_edition = true;
    Init_collections();
    for (int i = 1; i <= kCollection_count; ++i) GLB_collection_visible[i] = GLB_collection_enabled[i];
    Create_database();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GLB_recordset.reset();
    GLB_database.reset();
    return 0;
}
