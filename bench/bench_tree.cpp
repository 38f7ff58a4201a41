// Opening the tree and expanding the largest category of the realistic database of 100,000 items (with its
// collection) to its first screen painted, plain and encrypted, against the bare engine running the same queries
// and a plain QTreeWidget showing the same nodes.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <vector>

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

// The category of the file with the most items (in a collection the tree shows), as the tree lists it, and its
// collection: the longest branch a user opens.
struct Largest {
    QString collection;
    QString cat;
    qint64 items = 0;
};
const Largest& Largest_category(Flavour f) {
    static Largest found[2];
    Largest& l = found[f == Flavour::encrypted];
    if (!l.collection.isEmpty()) return l;
    GLB_database->ReadRows("select collection, cat, count(*) from repos group by collection, cat order by 3 desc", {},
                           [&l](const Row_view& r) {
                               const int c = Collection_index(r.Text(0));
                               if (l.collection.isEmpty() && c > 0 && c < kAll_collections && !r.Text(1).isEmpty()) {
                                   l.collection = r.Text(0);
                                   l.cat = r.Text(1);
                                   l.items = r.Int(2);
                               }
                           });
    // The tree's own spelling of it.
    for (const QString& cat : Read_tree_categories(*GLB_database, l.collection)) {
        if (cat.compare(l.cat, Qt::CaseInsensitive) == 0) l.cat = cat;
    }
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

// The window's whole opening (every root with its expander), then the largest category and its collection opened
// as a click on their expanders opens them.
void BM_tree_first_screen_layer(benchmark::State& state) {
    Use_database use(Flavour_of(state), bench::Working_file);
    const Largest& largest = Largest_category(Flavour_of(state));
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
        QTreeWidgetItem* cat = tree->Node(Tree_colcat_key(largest.collection, largest.cat));
        if (cat) tree->TreeView1->expandItem(cat);
        if (!cat || cat->childCount() == 0) {
            state.SkipWithError("the largest category did not open");
            delete tree;
            break;
        }
        // The frame the user sees: the window shown and its outline painted.
        tree->show();
        tree->TreeView1->viewport()->repaint();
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
    state.counters["cat_items"] = double(largest.items);
    state.counters["held_kb"] = held / 1024;
    const Held_by_tree big = Held_by_largest_category();
    state.counters["big_nodes"] = double(big.nodes);
    state.counters["big_held_kb"] = big.bytes / 1024;
}

// The same statements on a bare connection with the program's SQL functions, each row read as the tree reads it:
// the window's place, whether each root has rows, the categories of the largest category's collection and that
// category's items. What the rows hold goes to the callbacks.
class Bare_tree_reads {
public:
    explicit Bare_tree_reads(Flavour f) : bare_(bench::Working_file(f), realistic::Password(f)) {
        Largest largest;
        {
            Use_database use(f, bench::Working_file);
            largest = Largest_category(f);
        }
        // The tree's keys are lower case, and so are the values its reads are bound to.
        collection_ = largest.collection.toLower();
        cat_ = largest.cat.toLower();
        // Whether each shown collection has rows: its place in the list and its name.
        for (int c = 1; c < kAll_collections; ++c) {
            if (GLB_collection_visible[c] && GLB_collection_enabled[c])
                roots_ << QString::number(roots_.size() / 2) << GLB_collection_name[c];
        }
        roots_sql_ = Tree_roots_sql(roots_.size() / 2).toUtf8();
    }
    const QStringList& roots() const { return roots_; }
    const QString& collection() const { return collection_; }
    const QString& cat() const { return cat_; }

    struct Item {
        qint64 item_nr;
        QString title;
        QString content;
        double expiry;
    };
    // One opening: the geometry's values, the places of the roots with rows, the categories, the items.
    void run(const std::function<void(const QString&)>& geometry_value, const std::function<void(qint64)>& root,
             const std::function<void(const QString&)>& category, const std::function<void(const Item&)>& item) {
        for (const char* key : {"f_tree_top", "f_tree_left", "f_tree_width", "f_tree_height"})
            query("select value from gen_params where param=? order by rowid limit 1", {QString::fromLatin1(key)},
                  [&](sqlite3_stmt* st) { geometry_value(text(st, 0)); });
        query(roots_sql_.constData(), roots_, [&](sqlite3_stmt* st) { root(sqlite3_column_int64(st, 0)); });
        query(Tree_categories_sql().toUtf8().constData(), {collection_, collection_},
              [&](sqlite3_stmt* st) { category(text(st, 1)); });
        query(Tree_items_sql(cat_).toUtf8().constData(),
              cat_.isEmpty() ? QStringList{collection_} : QStringList{collection_, cat_}, [&](sqlite3_stmt* st) {
                  item({sqlite3_column_int64(st, 0), text(st, 1), text(st, 2),
                        sqlite3_column_type(st, 3) == SQLITE_NULL ? 0.0 : sqlite3_column_double(st, 3)});
              });
    }

private:
    static QString text(sqlite3_stmt* st, int i) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                 sqlite3_column_bytes(st, i));
    }
    void query(const char* sql, const QStringList& params, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(bare_.get(), sql, -1, &st, nullptr);
        for (int i = 0; i < params.size(); ++i) {
            const QByteArray value = params[i].toUtf8();
            sqlite3_bind_text(st, i + 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(st) == SQLITE_ROW) row(st);
        sqlite3_finalize(st);
    }

    const bench::Bare_connection bare_;
    QString collection_;
    QString cat_;
    QStringList roots_;
    QByteArray roots_sql_;
};

// The same reads, and the same nodes shown and painted in a plain QTreeWidget with no code of the tree's (titles as
// captions, one shared icon, expanders where a branch has rows): what the engine and the toolkit alone cost for this
// screen. Reading the rows without building the nodes the user waits for would leave out half of the work.
void BM_tree_first_screen_bare(benchmark::State& state) {
    Bare_tree_reads reads(Flavour_of(state));
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkYellow);
    const QIcon icon(pixmap);
    for (auto _ : state) {
        auto* view = new QTreeWidget;
        view->setHeaderHidden(true);
        view->setUniformRowHeights(true);
        view->resize(500, 700);
        QList<QTreeWidgetItem*> roots;
        QList<QTreeWidgetItem*> cats;
        QList<QTreeWidgetItem*> items;
        std::vector<bool> any(size_t(reads.roots().size() / 2), false);
        qint64 sum = 0;
        reads.run([&sum](const QString& v) { sum += v.size(); },
                  [&any](qint64 place) {
                      if (place >= 0 && place < qint64(any.size())) any[size_t(place)] = true;
                  },
                  [&](const QString& cat) {
                      auto* n = new QTreeWidgetItem(QStringList{cat});
                      n->setIcon(0, icon);
                      n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
                      cats << n;
                  },
                  [&](const Bare_tree_reads::Item& i) {
                      auto* n = new QTreeWidgetItem(QStringList{i.title});
                      n->setIcon(0, icon);
                      n->setData(0, Qt::UserRole, i.item_nr);
                      sum += i.content.size() + qint64(i.expiry);
                      items << n;
                  });
        benchmark::DoNotOptimize(sum);
        for (qsizetype r = 0; r < reads.roots().size(); r += 2) {
            auto* n = new QTreeWidgetItem(QStringList{reads.roots()[r + 1]});
            n->setIcon(0, icon);
            if (any[size_t(r / 2)]) n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            roots << n;
        }
        view->addTopLevelItems(roots);
        // The largest category's collection, found among the roots by its name; the category, among its categories.
        QTreeWidgetItem* largest = nullptr;
        for (QTreeWidgetItem* r : roots) {
            if (r->text(0).compare(reads.collection(), Qt::CaseInsensitive) == 0) largest = r;
        }
        if (!largest || cats.isEmpty() || items.isEmpty()) {
            state.SkipWithError("the largest collection did not open");
            delete view;
            break;
        }
        largest->addChildren(cats);
        view->expandItem(largest);
        QTreeWidgetItem* cat = cats.first();
        for (QTreeWidgetItem* c : cats) {
            if (c->text(0).compare(reads.cat(), Qt::CaseInsensitive) == 0) cat = c;
        }
        cat->addChildren(items);
        view->expandItem(cat);
        view->show();
        view->viewport()->repaint();
        state.PauseTiming();
        delete view;
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

// On a shared machine other work only ever adds time: the fastest repetition is the steadiest figure to compare.
double Fastest(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// Each case on the plain and the encrypted file.
void Plain_and_encrypted(benchmark::internal::Benchmark* b) {
    b->ArgName("encrypted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
}

BENCHMARK(BM_tree_first_screen_layer)->Apply(Plain_and_encrypted);
BENCHMARK(BM_tree_first_screen_bare)->Apply(Plain_and_encrypted);

}  // namespace

int main(int argc, char** argv) {
    bench::Use_offscreen_platform();
    QApplication app(argc, argv);
    bench::Use_own_program_folder();
    Reset_edition_state(true);
    Init_collections();
    for (int i = 1; i <= kCollection_count; ++i) Set_collection_visible(i, GLB_collection_enabled[i]);
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}
