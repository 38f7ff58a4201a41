#include "exchange/pages_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/handed_call.h"

void Pages_ahead::Sync_file_to_disk(const QString& path) {
    // The whole file system: a sync of one file can wait for everything else the system has yet to write there. A
    // failure here shows at the engine's own sync.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
}

Pages_ahead::Pages_ahead(Database& db, Sync_file sync)
    : db_(db), sync_(std::move(sync)), last_written_ms_(Elapsed_ms()) {}

void Pages_ahead::Now_and_then() {
    if (Elapsed_ms() - last_written_ms_ < interval_ms_) return;
    // The first writing syncs the new journal, which waits for whatever the system still had to write.
    if (!written_) Sync_meanwhile();
    const qint64 started = Elapsed_ms();
    Write();
    written_ = true;
    const qint64 took = Elapsed_ms() - started;
    // A shorter interval does not make a writing shorter: rows added all over the indexes change most of their pages
    // within a few hundred rows, so each writing takes about as many pages whenever it comes, and writing more often
    // only writes the same pages again (each one encrypted again in an encrypted file). The work runs on a thread of
    // its own, so a long writing holds no window.
    interval_ms_ = std::max(kShortest_interval_ms, took * kWork_per_writing);
}

void Pages_ahead::Before_commit() {
    Write();
    Sync_meanwhile();
}

namespace {
std::function<void()> g_writing_hook;
}  // namespace

void Pages_ahead::Set_writing_hook(std::function<void()> hook) {
    g_writing_hook = std::move(hook);
}

void Pages_ahead::Sync_meanwhile() {
    // Work on a thread of its own holds no window: the engine's own sync at the commit is all it waits for. A sync of
    // the whole file system there would wait for every other program's writes as well.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    const QString path = db_.Name();
    const auto sync = [&] {
        try {
            sync_(path);
        } catch (...) {
            // The engine syncs the file itself and reports what fails.
        }
    };
    std::atomic<bool> synced{false};
    QEventLoop loop;
    std::thread syncing([&] {
        sync();
        synced = true;
        QMetaObject::invokeMethod(&loop, Handed([&loop] { loop.quit(); }), Qt::QueuedConnection);
    });
    if (!synced) loop.exec();
    // Joined before the loop goes, so the quit it posted is dropped with it.
    syncing.join();
}

void Pages_ahead::Write() {
    if (g_writing_hook) g_writing_hook();
    // When another connection holds the file beyond the engine's wait, the pages stay for the next time or the commit.
    db_.WriteChangedPages();
    last_written_ms_ = Elapsed_ms();
}
