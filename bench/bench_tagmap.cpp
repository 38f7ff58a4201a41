// Opening, laying out and refreshing category maps over the realistic database of 100,000 items, plain and encrypted.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>

#include "bench_support.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "realistic_db.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_commands.h"
#include "tagmap/map_model.h"
#include "tagmap/map_params.h"
#include "tagmap/tag_layout.h"

namespace {

using bench::Flavour_of;
using bench::Folder;
using bench::Use_database;

using realistic::Flavour;

constexpr int kLarge_map_tags = 500;
const QString kLarge_map = QStringLiteral("Books: Large");

QString Title(int i) {
    return QStringLiteral("Item title number %1").arg(i);
}

// A working copy of the realistic database with a 500-tag map added for the refresh cases; made once per flavour.
// It is written to, so it is a file of its own, never one that shares the cached file's contents.
const QString& Working_file(Flavour f) {
    static QString paths[2];
    QString& p = paths[f == Flavour::encrypted];
    if (!p.isEmpty()) return p;
    p = Folder().filePath(QStringLiteral("items-%1.mdb").arg(realistic::Name(f)));
    realistic::Copy(f, p, true);
    auto db = Db_engine::OpenDatabase(p, true, false, realistic::Password(f));
    realistic::Item_maker maker(7);
    db->BeginTrans();
    const QString sql = "insert into repos (collection, cat, item_title, item_content, seq) values (?,?,?,?,?)";
    for (int i = 0; i < kLarge_map_tags; ++i) {
        db->Execute(sql, {"Books", "Large", Title(i), maker.Next()[6], QString::number(i + 1).rightJustified(3, '0')});
    }
    db->CommitTrans();
    return p;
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
    return Load_tagmap_window(Map_request{++g_slot, key, 0}, &Area());
}

void Close(f_tagmap* map) {
    QPointer<f_tagmap> guarded(map);
    if (guarded) guarded->Close_window();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The whole opening of the realistic map of 200 tags: settings, references, loading, measuring, layout and showing.
void BM_open_map_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    for (auto _ : state) {
        f_tagmap* map = Open(realistic::kMap_key);
        if (!map || map->model.VL_nr_items < realistic::kMap_tags) {
            state.SkipWithError("the map did not open");
            break;
        }
        state.PauseTiming();
        Close(map);
        state.ResumeTiming();
    }
}

// What the map's window shows, as one opening laid it out: the window's size, the panel's place, and each tag's box
// and caption.
struct Map_shown {
    QSize frame;
    QRect panel;
    std::vector<QRect> rects;
    QStringList captions;
};

Map_shown Shown_by_map(Flavour f) {
    Use_database use(f, Working_file);
    f_tagmap* map = Open(realistic::kMap_key);
    Map_shown shown;
    if (!map) return shown;
    shown.frame = map->Placed_window()->size();
    shown.panel = map->pan_pan()->geometry();
    for (int i = 1; i <= map->model.VL_nr_panels(); ++i) {
        shown.rects.push_back(map->Tag_rect(i));
        shown.captions << map->model.VL_button_captions[static_cast<size_t>(i)];
    }
    Close(map);
    return shown;
}

// Paints tags as the map's panel does: each a filled box with light and dark edges and its caption wrapped.
class Floor_tag_panel : public QWidget {
public:
    Floor_tag_panel(QWidget* parent, const Map_shown& shown, const QFont& font)
        : QWidget(parent), shown_(shown), font_(font) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setFont(font_);
        const QPalette& pal = palette();
        for (size_t i = 0; i < shown_.rects.size(); ++i) {
            const QRect& r = shown_.rects[i];
            if (!r.intersects(event->rect()) || r.isEmpty()) continue;
            p.fillRect(r, QColor(0xc0, 0xc0, 0xc0));
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            p.setPen(Qt::black);
            p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                       shown_.captions[static_cast<qsizetype>(i)]);
        }
    }

private:
    const Map_shown& shown_;
    QFont font_;
};

// The floor of the map's window in plain Qt, built as the map builds its own: a window in the area with the tag
// panel, the hidden preview box and the two menus of the map's entries; each caption measured in the tags' font
// (the map sizes its tags by them), then shown and painted. Returns the window's frame in the area.
QMdiSubWindow* Map_floor(const Map_shown& shown, qint64& sum) {
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(10);
    auto* panel = new Floor_tag_panel(window, shown, font);
    panel->setFocusPolicy(Qt::StrongFocus);
    panel->setMouseTracking(true);
    panel->setAcceptDrops(true);
    auto* frame = new QFrame(window);
    frame->setFrameShape(QFrame::Box);
    frame->hide();
    auto* box = new QPlainTextEdit(frame);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, Qt::yellow);
    box->setPalette(pal);
    std::map<Map_menu, QMenu*> menus{{Map_menu::popup, new QMenu(window)}, {Map_menu::edit_popup, new QMenu(window)}};
    for (const Menu_row& row : Map_menu_rows()) {
        QMenu* menu = menus.at(row.menu);
        switch (row.kind) {
            case Menu_row_kind::separator:
                menu->addSeparator();
                break;
            case Menu_row_kind::submenu:
                menus[row.submenu] = menu->addMenu(row.caption);
                break;
            case Menu_row_kind::entry: {
                QAction* a = menu->addAction(row.caption);
                a->setObjectName(row.name);
                a->setCheckable(row.checkable);
                a->setVisible(!row.hidden);
                QObject::connect(a, &QAction::triggered, window, [&sum] { ++sum; });
                break;
            }
        }
    }
    const QFontMetrics fm(font);
    for (const QString& caption : shown.captions) sum += fm.size(Qt::TextShowMnemonic, caption).width();
    panel->setGeometry(shown.panel);
    QMdiSubWindow* sub = g_area->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->resize(shown.frame);
    sub->show();
    panel->setFocus();
    QCoreApplication::processEvents();
    return sub;
}

// The statements of that opening on a bare connection with the same SQL functions, each row read as the map reads
// it: the map's settings, the items that refer to it and its items; then the same window in plain Qt (Map_floor).
void BM_open_map_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const Map_shown shown = Shown_by_map(f);
    if (static_cast<int>(shown.rects.size()) < realistic::kMap_tags) {
        state.SkipWithError("the map did not open");
        return;
    }
    const bench::Bare_connection bare(Working_file(f), realistic::Password(f));
    sqlite3* db = bare.get();
    const Map_identity map = Identify_map(realistic::kMap_key);
    const QStringList params = {Map_param::start_map,     Map_param::auto_size,
                                Map_param::height,        Map_param::width,
                                Map_param::top,           Map_param::left,
                                Map_param::nr_columns,    Map_param::randomico,
                                Map_param::double_random, Map_param::open_child_topics,
                                Map_param::intervallo,    Map_param::autom};
    const auto run = [&](const QString& sql, const std::function<void(sqlite3_stmt*)>& row,
                         const QVariantList& params = {}) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray value = params[i].toString().toUtf8();
            sqlite3_bind_text(st, i + 1, value.constData(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(st) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
    };
    const auto text = [](sqlite3_stmt* st, int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    };
    for (auto _ : state) {
        qint64 sum = 0;
        for (const QString& p : params) {
            run("select value from map_params where colcat='" + Sql_quote(map.VL_colcat) + "' and param='" +
                    Sql_quote(p) + "'",
                [&](sqlite3_stmt* st) { sum += text(st, 0).size(); });
        }
        const Referring_query referring = Referring_items_query(map.VL_colcat);
        run(
            referring.sql,
            [&](sqlite3_stmt* st) { sum += (text(st, 0) + ": " + text(st, 1) + "." + text(st, 2) + "\r\n").size(); },
            referring.params);
        int tags = 0;
        run(Map_model::Category_sql(map, Journal_date_order_available()), [&](sqlite3_stmt* st) {
            const QString cat = text(st, 2);
            if (!Same_text(cat, map.VL_cat) && !cat.contains(',')) return;
            ++tags;
            sum += sqlite3_column_int64(st, 0);
            for (int c : {3, 4, 6, 7}) sum += text(st, c).size();
            for (int c : {8, 9, 10}) {
                if (sqlite3_column_type(st, c) != SQLITE_NULL)
                    sum += Db_date_time(sqlite3_column_double(st, c)).isValid();
            }
        });
        if (tags < realistic::kMap_tags) state.SkipWithError("the map's rows were not found");
        QPointer<QMdiSubWindow> frame = Map_floor(shown, sum);
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        if (frame) frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// A refresh of an open map of 500 tags after one of its items changed: loading, comparing and a full layout.
void BM_refresh_changed_500(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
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
    Use_database use(Flavour_of(state), Working_file);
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

BENCHMARK(BM_open_map_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_open_map_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_refresh_changed_500)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_refresh_unchanged_500)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_compute_layout_500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    QMdiArea area;
    g_area = &area;
    bench::Use_own_program_folder();
    Reset_edition_state(true);
    Init_collections();
    for (int i = 1; i <= kCollection_count; ++i) Set_collection_visible(i, GLB_collection_enabled[i]);
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}
