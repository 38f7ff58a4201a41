#include "core/cleanup.h"

#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <optional>
#include <vector>

#include "core/common.h"
#include "core/database.h"
#include "core/items.h"
#include "core/long_work.h"
#include "core/maps.h"
#include "core/utils.h"
#include "platform/db_transaction.h"

namespace {

Cleanup_wait_box g_wait_box;

struct Queued_statement {
    QString sql;
    QVariantList params;
};

class Cleanup_run {
public:
    Cleanup_result result;
    // What went wrong, written to the trace on the window's thread once the work is over.
    QStringList traces;

    void Scan_map_params();
    void Scan_cat_seq();
    void Run_queue();
    bool Queue_full() const { return static_cast<int>(queue_.size()) >= kCleanup_queue_limit; }

private:
    bool Any_row(const QString& where, const QVariantList& params);
    bool Any_category(const QString& collection, const std::optional<QString>& cat);
    void Queue(const QString& sql, const QVariantList& params);

    std::vector<Queued_statement> queue_;
    QSet<QString> queued_texts_;
    // The collections and categories the table itself holds, read once when an index first finds one gone.
    std::optional<QSet<QString>> table_names_;
};

// The engine's NOCASE folds only ASCII letters: keys are folded the same way.
QString Nocase_key(const QString& text) {
    QString folded = text;
    for (QChar& c : folded)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return folded;
}

QString Category_key(const QString& collection, const QString& cat) {
    return Nocase_key(collection) + QChar(0x1f) + Nocase_key(cat);
}

// A sticky note's settings are kept under its item number; only plain digits count, so that no stored text ever
// stands unquoted in SQL.
bool Item_number_key(const QString& k, qint64& number) {
    if (k.isEmpty() || k.size() > 18) return false;
    for (const QChar c : k)
        if (c < u'0' || c > u'9') return false;
    number = k.toLongLong();
    return true;
}

bool Cleanup_run::Any_row(const QString& where, const QVariantList& params) {
    const Recordset_ptr rs =
        GLB_database->OpenRecordset("select item_nr from repos where " + where + " limit 1", params);
    return !rs->Eof();
}

// A setting is deleted on what the table holds: an index that lost a name (a damaged page) would otherwise have
// the clean-up delete the settings of a category still in use. The index answers first, as it is quick; only a
// category it finds gone is looked for in the table, read once without any index.
bool Cleanup_run::Any_category(const QString& collection, const std::optional<QString>& cat) {
    if (cat ? Any_row("collection = ? and cat = ?", {collection, *cat}) : Any_row("collection = ?", {collection}))
        return true;
    if (!table_names_) {
        QSet<QString> names;
        GLB_database->ReadRows("select distinct collection, cat from repos not indexed", {},
                               [&names](const Row_view& row) {
                                   // A Null equals nothing, as in the look-ups above.
                                   if (row.IsNull(0)) return;
                                   const QString c = row.Text(0);
                                   names.insert(Nocase_key(c));
                                   if (!row.IsNull(1)) names.insert(Category_key(c, row.Text(1)));
                               });
        table_names_ = std::move(names);
    }
    return table_names_->contains(cat ? Category_key(collection, *cat) : Nocase_key(collection));
}

void Cleanup_run::Queue(const QString& sql, const QVariantList& params) {
    // A map with several settings rows is tested once per row; one deletion removes them all.
    QString identity = sql;
    for (const QVariant& p : params) identity += QChar(0x1f) + p.toString();
    if (queued_texts_.contains(identity)) return;
    queued_texts_.insert(identity);
    queue_.push_back({sql, params});
    ++result.queued;
}

void Cleanup_run::Scan_map_params() {
    Recordset_ptr rs;
    Query_count("select colcat from map_params", rs);
    QSet<QString> tested;
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString k = Text_or_empty(rs->Field("colcat"));
        if (tested.contains(k)) continue;
        tested.insert(k);
        const QString collection = Collection_of_map(k);
        const QString cat = Cat_of_map(k);
        qint64 number = 0;
        bool gone = false;
        if (Item_number_key(k, number)) {
            gone = !Any_row("item_nr = ?", {number});
        } else if (!collection.isEmpty() && cat.isEmpty()) {
            gone = !Any_category(collection, std::nullopt);
        } else if (!collection.isEmpty()) {
            gone = !Any_category(collection, cat);
        }
        // Anything else, the top map with its start-map mark above all, is no collection's and stays.
        if (gone) Queue("delete from map_params where colcat = ?", {k});
        if (Queue_full()) {
            result.truncated = true;
            return;
        }
    }
}

void Cleanup_run::Scan_cat_seq() {
    Recordset_ptr rs;
    Query_count("select collection, cat from cat_seq", rs);
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString collection = Text_or_empty(rs->Field("collection"));
        const QString cat = Text_or_empty(rs->Field("cat"));
        if (cat.isEmpty()) {
            if (!Any_category(collection, std::nullopt))
                Queue("delete from cat_seq where collection = ? and (cat = '' or cat is null)", {collection});
        } else if (!Any_category(collection, cat)) {
            Queue("delete from cat_seq where collection = ? and cat = ?", {collection, cat});
        }
        if (Queue_full()) {
            result.truncated = true;
            return;
        }
    }
}

void Cleanup_run::Run_queue() {
    // Deletions are committed in batches: one commit per statement makes a full queue take many seconds. A
    // statement that fails rolls back alone and leaves its rows for the next clean-up; the others still run.
    constexpr size_t kBatch = 250;
    for (size_t first = 0; first < queue_.size(); first += kBatch) {
        const size_t last = std::min(queue_.size(), first + kBatch);
        std::optional<Transaction> batch;
        try {
            batch.emplace(*GLB_database);
        } catch (const std::exception& e) {
            traces << "Clean_up_database cannot begin a transaction: " + QString::fromUtf8(e.what());
        }
        for (size_t i = first; i < last; ++i) {
            const Queued_statement& s = queue_[i];
            try {
                GLB_database->Execute(s.sql, s.params);
            } catch (const std::exception& e) {
                ++result.failed;
                result.ok = false;
                traces << "Clean_up_database statement failed: " + s.sql + " - " + QString::fromUtf8(e.what());
            }
        }
        if (!batch) continue;
        try {
            batch->Commit();
        } catch (const std::exception& e) {
            // The batch rolls back as it goes out of scope.
            result.ok = false;
            result.failed += static_cast<int>(last - first);
            traces << "Clean_up_database commit failed: " + QString::fromUtf8(e.what());
        }
    }
}

const QString kCleaning_up = QStringLiteral("Cleaning up the database.\r\nThis may take a few minutes...");

class Wait_box_guard {
public:
    Wait_box_guard() {
        if (g_wait_box.show) g_wait_box.show(kCleaning_up);
    }
    ~Wait_box_guard() {
        if (g_wait_box.hide) g_wait_box.hide();
    }
    Wait_box_guard(const Wait_box_guard&) = delete;
    Wait_box_guard& operator=(const Wait_box_guard&) = delete;

private:
    Hourglass_scope busy_;
};

}  // namespace

void Set_cleanup_wait_box(Cleanup_wait_box box) {
    g_wait_box = std::move(box);
}

bool Cleanup_is_due(const QString& date_last_cleanup, const QDateTime& now) {
    const QDateTime last = Title_as_date(date_last_cleanup);
    if (!last.isValid()) return true;
    // A date after now was written by a clock set ahead: it tells nothing of when the last clean-up ran.
    const qint64 age = last.msecsTo(now);
    return age < 0 || age >= qint64(kCleanup_interval_days) * 24 * 3600 * 1000;
}

Cleanup_result Clean_up_database() {
    Cleanup_run run;
    if (!GLB_database || !GLB_database->IsOpen()) {
        run.result.ok = false;
        return run.result;
    }
    Wait_box_guard wait;
    // After an absence the start finds the clean-up due: on a large file its look-ups of every map setting and
    // category order would keep the window from its events, which it now spends answering. The work uses nothing of
    // the window's thread but the connection.
    Run_long_work(kCleaning_up, [&run](Work_progress&) {
        try {
            run.Scan_map_params();
        } catch (const std::exception& e) {
            run.result.ok = false;
            run.traces << "Clean_up_database map_params scan failed: " + QString::fromUtf8(e.what());
        }
        if (!run.Queue_full()) {
            try {
                run.Scan_cat_seq();
            } catch (const std::exception& e) {
                run.result.ok = false;
                run.traces << "Clean_up_database cat_seq scan failed: " + QString::fromUtf8(e.what());
            }
        }
        run.Run_queue();
    });
    for (const QString& trace : run.traces) Write_trace(trace);
    return run.result;
}
