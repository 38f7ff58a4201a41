#pragma once

#include "platform/db_engine.h"

// A transaction that ends with its scope: the constructor begins it, Commit commits it, and leaving the scope
// without a commit (an early return, an exception) rolls it back. Transactions nest as the engine's do.
class Transaction {
public:
    // Raises App_error as BeginTrans does; nothing is then begun.
    explicit Transaction(Database& db);
    // Rolls back when not committed; never throws (a connection closed meanwhile has rolled back already).
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Raises App_error as CommitTrans does; the transaction then stays open and the destructor rolls it back. A
    // second Commit raises 3034.
    void Commit();

    // True while a transaction of this process is open (begun, neither committed nor rolled back), on any thread:
    // the timers that write ask it before they work, and wait meanwhile.
    static bool Any_open();
    // True while a transaction of the calling thread is open. The dialog layer asks it before every question: only a
    // transaction of the thread that asks waits for the answer. One of a worker thread (long work) goes on and ends
    // by itself while the window's thread shows a question.
    static bool Open_on_this_thread();

private:
    Database& db_;
    int level_;  // the engine's depth while this transaction is the innermost one
    bool committed_ = false;
    bool counted_ = false;
};
