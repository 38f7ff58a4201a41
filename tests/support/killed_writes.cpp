/*
 * Runs a change again and again in forked children, each ended by a Faulty_vfs rule at a later
 * write, and hands the files each child leaves to the caller's check. The files' bytes are held in
 * the parent's memory and written back before each child and at the end. The child's exit status
 * tells the outcome: 0 ended at the write, 1 ran to its end, 2 threw.
 */
#include "support/killed_writes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <vector>

#include "support/faulty_vfs.h"

int Kill_at_growing_writes(const QStringList& files, const std::function<void()>& change,
                           const std::function<void(int kill_at, bool finished)>& check, int most_writes) {
    std::vector<QByteArray> originals;
    for (const QString& path : files) {
        QFile f(path);
        originals.push_back(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    const auto restore = [&] {
        for (qsizetype i = 0; i < files.size(); ++i) {
            // A journal left here would be played back into the restored file at its next opening.
            QFile::remove(files[i] + "-journal");
            QFile f(files[i]);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                ADD_FAILURE() << "cannot restore " << files[i].toStdString();
            f.write(originals[size_t(i)]);
        }
    };
    bool finished = false;
    int killed = 0;
    // Ending at every write would take long; the steps grow, and the first writes are all tried.
    for (int kill_at = 1; !finished && kill_at < most_writes; kill_at += 1 + kill_at / 5) {
        // kill_at takes 1, 2, 3, 4, 5, 7, 9, 11, 14 and so on: at 5 the step becomes 1 + 5 / 5 =
        // 2.
        restore();
        const pid_t pid = ::fork();
        if (pid == 0) {
            int code = 2;
            {
                Faulty_vfs vfs;
                int writes = 0;
                vfs.fail_writes([&](const QString&, qint64, int) {
                    if (++writes == kill_at) ::_exit(0);
                    return SQLITE_OK;
                });
                try {
                    change();
                    code = 1;
                } catch (...) {
                }
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 2) {
            ADD_FAILURE() << "the change failed at write " << kill_at;
            break;
        }
        finished = WEXITSTATUS(status) == 1;
        if (!finished) ++killed;
        check(kill_at, finished);
    }
    EXPECT_TRUE(finished) << "the change never ran to its end";
    restore();
    return killed;
}
