// Opening the tree and expanding the largest collection to its first screen over the realistic database of 100,000
// items, plain and encrypted, against the bare engine running the same queries.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTreeWidget>
#include <functional>

#include "bench_support.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/items.h"
#include "items/f_tree.h"
#include "items/tree_branches.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "realistic_db.h"

namespace {

using bench::Flavour_of;
using bench::Use_database;
using realistic::Flavour;

// The collection with the most items, and its first category as the tree lists them.
struct Largest {
    QString collection;
    QString first_cat;
};
const Largest& Largest_collection(Flavour f) {
    static Largest found[2];
    Largest& l = found[f == Flavour::encrypted];
    if (!l.collection.isEmpty()) return l;
    GLB_database->ReadRows("select collection, count(*) from repos group by collection order by 2 desc", {},
                           [&l](const Row_view& r) {
                               if (l.collection.isEmpty() && Collection_index(r.Text(0)) > 0 &&
                                   Collection_index(r.Text(0)) < kAll_collections)
                                   l.collection = r.Text(0);
                           });
    const QStringList cats = Read_tree_categories(*GLB_database, l.collection);
    if (!cats.isEmpty()) l.first_cat = cats.first();
    return l;
}

qint64 Node_count(const f_tree& tree) {
    qint64 n = 0;
    for (QTreeWidgetItemIterator it(tree.TreeView1); *it; ++it) ++n;
    return n;
}

// The heap an open tree holds with the largest category of the file open in it.
struct Held_by_tree {
    qint64 nodes = 0;
    double bytes = 0;
};
Held_by_tree Held_by_largest_category() {
    QString collection, cat;
    GLB_database->ReadRows(
        "select collection, cat, count(*) from repos group by collection, cat order by 3 desc "
        "limit 1",
        {}, [&](const Row_view& r) {
            collection = r.Text(0);
            cat = r.Text(1);
        });
    // Opened twice: the first opening warms the engine's page cache, so the second one counts the window alone.
    Held_by_tree held;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t before = mallinfo2().uordblks;
        auto* tree = new f_tree(Tree_request{});
        tree->resize(1000, 700);
        if (tree->Form_Load(nullptr)) {
            if (QTreeWidgetItem* root = tree->Node(Tree_collection_key(collection))) tree->TreeView1->expandItem(root);
            if (QTreeWidgetItem* node = tree->Node(Tree_colcat_key(collection, cat))) tree->TreeView1->expandItem(node);
            held = {Node_count(*tree), double(mallinfo2().uordblks) - double(before)};
        }
        delete tree;
        QCoreApplication::processEvents();
    }
    return held;
}

// The window's whole opening (every root with its expander), then the largest collection and its first category
// opened as a click on their expanders opens them.
void BM_tree_first_screen_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), bench::Working_file);
    const Largest& largest = Largest_collection(Flavour_of(state));
    qint64 nodes = 0;
    double held = 0;
    // The heap in use once the last tree has gone: what the next one holds is counted from there.
    size_t heap_before = mallinfo2().uordblks;
    for (auto _ : state) {
        auto* tree = new f_tree(Tree_request{});
        tree->resize(1000, 700);
        if (!tree->Form_Load(nullptr)) {
            state.SkipWithError("the tree did not open");
            delete tree;
            break;
        }
        QTreeWidgetItem* root = tree->Node(Tree_collection_key(largest.collection));
        if (root) tree->TreeView1->expandItem(root);
        QTreeWidgetItem* cat = tree->Node(Tree_colcat_key(largest.collection, largest.first_cat));
        if (cat) tree->TreeView1->expandItem(cat);
        if (!cat || cat->childCount() == 0) {
            state.SkipWithError("the largest collection did not open");
            delete tree;
            break;
        }
        state.PauseTiming();
        held = double(mallinfo2().uordblks) - double(heap_before);
        nodes = Node_count(*tree);
        delete tree;
        // What the running program's event loop would have done meanwhile.
        QCoreApplication::processEvents();
        heap_before = mallinfo2().uordblks;
        state.ResumeTiming();
    }
    // What the memory follows: the nodes shown, not the items of the file. held is the heap the open tree keeps
    // (the engine's page cache is warm by the last run, so it is the window's own); the same for the largest
    // category of the file opened alone shows what a node costs.
    state.counters["nodes"] = double(nodes);
    state.counters["held_kb"] = held / 1024;
    const Held_by_tree big = Held_by_largest_category();
    state.counters["big_nodes"] = double(big.nodes);
    state.counters["big_held_kb"] = big.bytes / 1024;
}

// The same statements on a bare connection with the program's SQL functions, each row read as the tree reads it:
// the window's place, whether each root has rows, the largest collection's categories and its first category's
// items.
void BM_tree_first_screen_bare(benchmark::State& state) {
    const Flavour f = Flavour_of(state);
    const QString path = bench::Working_file(f);
    Largest largest;
    {
        Use_database use(f, bench::Working_file);
        largest = Largest_collection(f);
    }
    const bench::Bare_connection bare(path, realistic::Password(f));
    sqlite3* db = bare.get();
    const auto run = [db](const char* sql, const QStringList& params, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray value = params[i].toUtf8();
            sqlite3_bind_text(st, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(st) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
    };
    const auto text = [](sqlite3_stmt* st, int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    };
    // The tree's keys are lower case, and so are the values its reads are bound to.
    const QString collection = largest.collection.toLower();
    const QString cat = largest.first_cat.toLower();
    const QStringList geometry = {"f_tree_top", "f_tree_left", "f_tree_width", "f_tree_height"};
    // Whether each shown collection has rows: its place in the list and its name.
    QStringList roots;
    for (int c = 1; c < kAll_collections; ++c) {
        if (GLB_collection_visible[c] && GLB_collection_enabled[c])
            roots << QString::number(roots.size() / 2) << GLB_collection_name[c];
    }
    const QByteArray roots_sql = Tree_roots_sql(roots.size() / 2).toUtf8();
    for (auto _ : state) {
        qint64 sum = 0;
        // The window's place, as it opens.
        for (const QString& key : geometry)
            run("select value from gen_params where param=? order by rowid limit 1", {key},
                [&](sqlite3_stmt* st) { sum += text(st, 0).size(); });
        run(roots_sql.constData(), roots, [&sum](sqlite3_stmt* st) { sum += sqlite3_column_int64(st, 0); });
        run(Tree_categories_sql().toUtf8().constData(), {collection, collection},
            [&](sqlite3_stmt* st) { sum += text(st, 1).size(); });
        run(Tree_items_sql(cat).toUtf8().constData(),
            cat.isEmpty() ? QStringList{collection} : QStringList{collection, cat}, [&](sqlite3_stmt* st) {
                sum += sqlite3_column_int64(st, 0) + text(st, 1).size() + text(st, 2).size();
                if (sqlite3_column_type(st, 3) != SQLITE_NULL) sum += qint64(sqlite3_column_double(st, 3));
            });
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_tree_first_screen_layer)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tree_first_screen_bare)->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    GLB_full_edition = true;
    Init_collections();
    for (int i = 1; i <= kCollection_count; ++i) GLB_collection_visible[i] = GLB_collection_enabled[i];
    realistic::File(Flavour::plain);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
