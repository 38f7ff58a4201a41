// One change of a random item window over all 100,000 items of the realistic database, plain and encrypted: the
// window draws a record of its item set, reads the item and shows it (what its timer does every few seconds),
// against the bare engine asking whether the file was written (the row ids, read once, stay while it was not), then
// reading the drawn record and the item. And the window's opening on the same set until its first item is painted
// (a large set is drawn from without its row ids, which a worker reads meanwhile), against the same reads shown in
// plain labels of a plain window, painted.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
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
    // The set's row ids, read once as the window keeps them; each change asks whether the file was written since,
    // then reads the drawn row and the item shown.
    sqlite3_stmt* ids = nullptr;
    sqlite3_prepare_v2(db, "select item_nr from repos", -1, &ids, nullptr);
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(db, "pragma data_version", -1, &version, nullptr);
    sqlite3_stmt* drawn = nullptr;
    sqlite3_prepare_v2(db, "select item_nr, item_title, cat from repos where item_nr = ?", -1, &drawn, nullptr);
    sqlite3_stmt* item = nullptr;
    sqlite3_prepare_v2(db, "select * from repos where item_nr = ?", -1, &item, nullptr);
    Random().seed(11);
    std::vector<qint64> rows;
    while (sqlite3_step(ids) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(ids, 0));
    const auto n = static_cast<qint64>(rows.size());
    if (n != realistic::Items()) {
        state.SkipWithError("wrong count");
        rows.clear();
    }
    qint64 seen = 0;
    for (auto _ : state) {
        if (rows.empty()) break;
        sqlite3_reset(version);
        if (sqlite3_step(version) == SQLITE_ROW) seen += sqlite3_column_int64(version, 0);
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
    benchmark::DoNotOptimize(seen);
    sqlite3_finalize(version);
    sqlite3_finalize(ids);
    sqlite3_finalize(drawn);
    sqlite3_finalize(item);
    sqlite3_close(db);
}

// The window made, opened on the set (its first item drawn, read and shown) and painted; closed outside the time.
void BM_random_item_open_layer(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    Use_database use(f, Working_file, true);
    Random().seed(11);
    for (auto _ : state) {
        Random_item_request request;
        request.slot = 1;
        request.sql = kAll_items;
        auto* window = new f_random_item(request);
        if (!window->Form_Load(nullptr)) {
            state.SkipWithError("the window did not open");
            delete window;
            break;
        }
        window->show();
        window->repaint();
        benchmark::DoNotOptimize(window->Get_item_nr());
        state.PauseTiming();
        window->close();
        delete window;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// The same reads on a bare connection opened as the window's set is (the connection stays open, as the program's
// does): the set's least and greatest row id, the first row at or after a random one between them and the item, its
// collection, category and text shown in plain labels of a plain window, painted.
void BM_random_item_open_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const bench::Bare_connection bare(Working_file(f), realistic::Password(f));
    sqlite3* db = bare.get();
    Random().seed(11);
    const auto number = [db](const char* sql, qint64 param, bool bind) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        if (bind) sqlite3_bind_int64(st, 1, param);
        qint64 value = -1;
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            value = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return value;
    };
    for (auto _ : state) {
        const qint64 low = number("select min(item_nr) from repos", 0, false);
        const qint64 high = number("select max(item_nr) from repos", 0, false);
        if (low < 0) {
            state.SkipWithError("no rows");
            break;
        }
        const qint64 probe = low + static_cast<qint64>(Rnd() * static_cast<double>(high - low + 1));
        qint64 pick = number("select item_nr from repos where item_nr >= ? limit 1", probe, true);
        if (pick < 0) pick = low;
        sqlite3_stmt* item = nullptr;
        sqlite3_prepare_v2(db, "select collection, cat, item_title, item_content from repos where item_nr = ?", -1,
                           &item, nullptr);
        sqlite3_bind_int64(item, 1, pick);
        QString shown[4];
        if (sqlite3_step(item) == SQLITE_ROW) {
            for (int c = 0; c < 4; ++c)
                shown[c] = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(item, c)),
                                             sqlite3_column_bytes(item, c));
        }
        sqlite3_finalize(item);
        auto* window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(new QLabel(shown[0], window));
        layout->addWidget(new QLabel(shown[1], window));
        auto* text = new QLabel(shown[2] + "\n" + shown[3], window);
        text->setWordWrap(true);
        layout->addWidget(text);
        window->resize(600, 400);
        window->show();
        window->repaint();
        state.PauseTiming();
        window->close();
        delete window;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_random_item_open_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_random_item_open_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_random_item_change_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_random_item_change_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    Reset_edition_state(true);
    Init_collections();
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}
