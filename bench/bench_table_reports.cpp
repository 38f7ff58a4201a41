// The table's text export of its filtered rows over the realistic database of 100,000 items, plain and encrypted:
// the table of all collections exports every item it shows into the export file, beside the bare engine running
// the same query and writing the same columns of every row to a file as it reads them (the export's file is most of
// what the layer does beyond the query).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QUrl>

#include "bench_support.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/desktop_open.h"
#include "core/edition.h"
#include "core/text_export.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "realistic_db.h"
#include "table/f_gentabx.h"
#include "table/table_model.h"
#include "table/table_reports.h"

namespace {

using bench::Flavour_of;
using bench::Folder;
using bench::Use_database;
using bench::Working_file;

using realistic::Flavour;

QMdiArea* g_area = nullptr;

// The table of all collections with an empty filter row: every item is a filtered row.
struct Open_all_collections {
    f_gentabx* table = nullptr;
    QMdiSubWindow* frame = nullptr;
    Open_all_collections() {
        Table_request r;
        r.collection_idx = kAll_collections;
        table = new f_gentabx(r);
        frame = g_area->addSubWindow(table);
        frame->resize(1000, 650);
        if (!table->Form_Load(nullptr)) return;
        frame->show();
        table->model()->Complete();
    }
    ~Open_all_collections() {
        frame->close();
        delete frame;
    }
};

void BM_export_filtered_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), Working_file);
    Open_all_collections w;
    if (!w.table->model()) {
        state.SkipWithError("the table did not open");
        return;
    }
    for (auto _ : state) m_export_filtered_items_to_notepad_Click(*w.table);
    state.counters["rows"] = static_cast<double>(w.table->model()->Item_count());
    state.counters["file_MB"] = static_cast<double>(QFileInfo(Export_file_path()).size()) / (1024.0 * 1024.0);
}

// The same query on a bare connection with the same SQL functions, every column the export reads of every row.
void BM_export_filtered_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    QString sql;
    {
        Use_database use(f, Working_file);
        Open_all_collections w;
        sql = w.table->current_sql.literal;
    }
    const bench::Bare_connection bare(Working_file(f), realistic::Password(f));
    sqlite3* db = bare.get();
    const QByteArray text = sql.toUtf8();
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, nullptr);
        std::vector<int> columns;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const QByteArray name = QByteArray(sqlite3_column_name(st, c)).toLower();
            if (name == "collection" || name == "cat" || name == "item_title" || name == "item_content" ||
                name == "date_expiry" || name == "date_ref")
                columns.push_back(c);
        }
        // An export writes what it reads: the bare side writes the columns' bytes to a file as they come.
        QFile out(Folder().filePath(QStringLiteral("bare-export.txt")));
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        qint64 bytes = 0;
        rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c : columns) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                const int n = sqlite3_column_bytes(st, c);
                if (text) out.write(text, n);
                out.write("\n", 1);
                bytes += n;
            }
        }
        sqlite3_finalize(st);
        out.close();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void Args(benchmark::internal::Benchmark* b) {
    b->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_export_filtered_layer)->Apply(Args);
BENCHMARK(BM_export_filtered_bare)->Apply(Args);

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
    // The export file is written; nothing is opened.
    Set_desktop_launcher([](const QUrl&, std::function<void(bool)> done) { done(true); });
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}
