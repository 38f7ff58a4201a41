#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

class Database;

// A large write in one transaction (an import), put into the file while it runs instead of all at its commit: the
// changed pages are written now and then, a few at a time, and before the first of them and before the commit the
// system puts the file's file system on disk on a thread of its own while the window keeps answering (a write that
// runs on a thread of its own holds no window, and leaves the syncing to the engine's commit). The commit then has
// only the last pages to write and little left to sync. What is written before the commit is still the
// transaction's: a rollback undoes it.
class Pages_ahead {
public:
    // Puts the file at the path, and what else waits to be written beside it, on disk; runs on a thread of its own and
    // must touch no connection.
    using Sync_file = std::function<void(const QString& path)>;
    static void Sync_file_to_disk(const QString& path);

    explicit Pages_ahead(Database& db, Sync_file sync = Sync_file_to_disk);
    Pages_ahead(const Pages_ahead&) = delete;
    Pages_ahead& operator=(const Pages_ahead&) = delete;

    // Called for every row written: when enough work has gone by, the pages changed since the last time are written.
    void Now_and_then();
    // Right before the commit: the rest written and the file synced, the window answering meanwhile.
    void Before_commit();
    // Runs before each writing of the pages, on the thread that writes them: tests put a slow disk there.
    static void Set_writing_hook(std::function<void()> hook);

    // Work between two writings of the pages (ms, by Elapsed_ms): kWork_per_writing times what the last writing
    // took, so that writing stays a small share of the import however many pages each writing finds changed.
    qint64 interval_ms() const { return interval_ms_; }
    static constexpr qint64 kWork_per_writing = 15;
    static constexpr qint64 kShortest_interval_ms = 20;

private:
    void Write();
    // Runs sync_ on a thread of its own while the window's thread answers (off the window's thread, not at all).
    void Sync_meanwhile();

    Database& db_;
    Sync_file sync_;
    qint64 interval_ms_ = 200;
    qint64 last_written_ms_ = 0;
    bool written_ = false;
};
