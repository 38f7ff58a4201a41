// The table's bulk rename of a category on the realistic database of 100,000 items, plain and encrypted, beside the
// bare engine running the same UPDATE in one transaction on the same file. Two scopes: the largest category the
// database has, and one category holding all 100,000 items (made on a copy of its own before the runs). Each run
// renames the category and the next one renames it back, so every run changes the same rows.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "bench_support.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "realistic_db.h"
#include "table/table_bulk.h"

namespace {

using bench::Flavour_of;
using bench::Folder;

using realistic::Flavour;

bool All_items(const benchmark::State& state) {
    return state.range(1) != 0;
}

struct Target {
    QString path;
    QString collection;
    QString cat;
    qint64 rows = 0;
};

// A copy of the realistic file for the scope, and the category renamed in it.
const Target& Target_of(Flavour f, bool all_items) {
    static Target targets[2][2];
    Target& t = targets[f == Flavour::encrypted][all_items];
    if (!t.path.isEmpty()) return t;
    t.path = Folder().filePath(QStringLiteral("bulk-%1-%2.mdb").arg(realistic::Name(f), all_items ? "all" : "largest"));
    realistic::Copy(f, t.path, true);
    auto db = Db_engine::OpenDatabase(t.path, false, false, realistic::Password(f));
    if (all_items) {
        // One category for every item; the Id takes the item number, so that no two rows share the unique key.
        db->Execute("update repos set collection='Bench', cat='Everything', item_id=item_nr");
        t.collection = "Bench";
        t.cat = "Everything";
    } else {
        Recordset_ptr rs = db->OpenRecordset(
            "select collection, cat, count(*) from repos group by collection, cat order by 3 desc limit 1");
        t.collection = rs->Field(0).toString();
        t.cat = rs->Field(1).toString();
    }
    t.rows = db->OpenRecordset("select count(*) from repos where collection=? and cat=?", {t.collection, t.cat})
                 ->Field(0)
                 .toLongLong();
    return t;
}

QString Flipped(const QString& cat, int run) {
    return run % 2 ? cat : cat + " (renamed)";
}

void BM_rename_category_layer(benchmark::State& state) {
    const Target& t = Target_of(Flavour_of(state), All_items(state));
    auto db = Db_engine::OpenDatabase(t.path, false, false, realistic::Password(Flavour_of(state)));
    // A pair of runs before the timing, so that neither side pays for the pages an earlier step left to write.
    Replace_category(*db, t.collection, t.cat, Flipped(t.cat, 0));
    Replace_category(*db, t.collection, Flipped(t.cat, 0), t.cat);
    int run = 0;
    for (auto _ : state) {
        const QString from = Flipped(t.cat, run + 1), to = Flipped(t.cat, run);
        ++run;
        if (Replace_category(*db, t.collection, from, to) != t.rows) {
            state.SkipWithError("the rename did not change the category's rows");
            break;
        }
    }
    // Back to the name the bare side starts from.
    if (run % 2) Replace_category(*db, t.collection, Flipped(t.cat, 0), t.cat);
    state.counters["rows"] = static_cast<double>(t.rows);
}

void BM_rename_category_bare(benchmark::State& state) {
    const Target& t = Target_of(Flavour_of(state), All_items(state));
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(t.path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const QByteArray key = realistic::Password(Flavour_of(state)).toUtf8();
    if (!key.isEmpty()) sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    dbi::Register_dialect(db, nullptr);
    bench::Use_program_cache(db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "update repos set cat=? where collection=? and cat=?", -1, &st, nullptr);
    const QByteArray collection = t.collection.toUtf8();
    int run = 0;
    const auto rename = [&](const QString& from, const QString& to) {
        const QByteArray f = from.toUtf8(), n = to.toUtf8();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(st, 1, n.constData(), static_cast<int>(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, collection.constData(), static_cast<int>(collection.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, f.constData(), static_cast<int>(f.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        const int changed = sqlite3_changes(db);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        return rc == SQLITE_DONE ? changed : -1;
    };
    rename(t.cat, Flipped(t.cat, 0));
    rename(Flipped(t.cat, 0), t.cat);
    for (auto _ : state) {
        const QString from = Flipped(t.cat, run + 1), to = Flipped(t.cat, run);
        ++run;
        if (rename(from, to) != t.rows) {
            state.SkipWithError("the rename did not change the category's rows");
            break;
        }
    }
    if (run % 2) rename(Flipped(t.cat, 0), t.cat);
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(t.rows);
}

void Args(benchmark::internal::Benchmark* b, int all_items) {
    b->ArgNames({"encrypted", "all_items"});
    for (int enc : {0, 1}) b->Args({enc, all_items});
    b->Unit(benchmark::kMillisecond);
}
void Largest(benchmark::internal::Benchmark* b) {
    Args(b, 0);
}
// A run over every item takes seconds: a pair of runs (there and back) is enough.
void All(benchmark::internal::Benchmark* b) {
    Args(b, 1);
    b->Iterations(2);
}

BENCHMARK(BM_rename_category_layer)->Apply(Largest);
BENCHMARK(BM_rename_category_bare)->Apply(Largest);
BENCHMARK(BM_rename_category_layer)->Apply(All);
BENCHMARK(BM_rename_category_bare)->Apply(All);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    realistic::File(Flavour::plain);
    if (!bench::Run_benchmarks(argc, argv)) return 1;
    return 0;
}
