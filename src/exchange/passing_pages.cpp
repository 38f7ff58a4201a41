#include "exchange/passing_pages.h"

#include "core/long_work.h"
#include "platform/db_engine.h"

namespace {
// The engine's own default, in KiB: enough for the pages a statement works on at once.
constexpr qint64 kPassing_cache_kib = 2000;

qint64 Cache_size(Database& db) {
    qint64 size = 0;
    db.ReadRows(QStringLiteral("PRAGMA main.cache_size"), {}, [&](const Row_view& row) { size = row.Int(0); });
    return size;
}
}  // namespace

Passing_pages::Passing_pages(Database& db, While w) : db_(db), cache_size_(Cache_size(db)) {
    if (w == While::small_cache) db_.Execute(QStringLiteral("PRAGMA main.cache_size=-%1").arg(kPassing_cache_kib));
}

Passing_pages::~Passing_pages() {
    try {
        // Shrinking drops the pages beyond the small cache; shrink_memory drops the rest that nothing uses.
        db_.Execute(QStringLiteral("PRAGMA main.cache_size=%1").arg(cache_size_));
        db_.Execute(QStringLiteral("PRAGMA shrink_memory"));
    } catch (...) {
        // A connection that fails here fails at its next statement too, where it is reported.
    }
    Release_free_memory();
}
