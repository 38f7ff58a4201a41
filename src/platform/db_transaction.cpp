#include "platform/db_transaction.h"

#include <atomic>

namespace {
// Long work writes on a thread of its own while the window's thread reads these.
std::atomic<int> g_open{0};
thread_local int t_open = 0;
}  // namespace

bool Transaction::Any_open() {
    return g_open.load() > 0;
}

bool Transaction::Open_on_this_thread() {
    return t_open > 0;
}

Transaction::Transaction(Database& db) : db_(db) {
    db_.BeginTrans();
    level_ = db_.TransactionDepth();
    counted_ = true;
    ++g_open;
    ++t_open;
}

Transaction::~Transaction() {
    if (counted_) {
        --g_open;
        --t_open;
    }
    if (committed_) return;
    try {
        // A transaction begun inside this one and left open goes with it.
        while (db_.IsOpen() && db_.TransactionDepth() >= level_) db_.Rollback();
    } catch (...) {
    }
}

void Transaction::Commit() {
    if (committed_) {
        throw App_error(Db_err::no_transaction, QStringLiteral("This transaction has been committed already."));
    }
    db_.CommitTrans();
    committed_ = true;
    counted_ = false;
    --g_open;
    --t_open;
}
