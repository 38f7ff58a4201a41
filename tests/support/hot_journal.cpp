/*
 * Forks the test process and lets the child commit sql over a Faulty_vfs whose rule ends it at the
 * second write to the database file; the parent judges the outcome by the exit status and the
 * journal left on disk.
 */
#include "support/hot_journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>

#include "platform/db_engine.h"
#include "support/faulty_vfs.h"

bool Leave_hot_journal(const QString& path, const QString& password, const QString& sql) {
    const QString file = QFileInfo(path).absoluteFilePath();
    const pid_t pid = ::fork();
    if (pid == 0) {
        {
            Faulty_vfs vfs;
            int writes = 0;
            vfs.fail_writes([&](const QString& name, qint64, int) {
                // _exit runs no destructors, so nothing closes the connection or rolls back, and
                // the journal stays.
                if (name == file && ++writes == 2) ::_exit(0);
                return SQLITE_OK;
            });
            try {
                auto db = Db_engine::OpenDatabase(path, false, false, password);
                db->BeginTrans();
                db->Execute(sql);
                db->CommitTrans();
            } catch (...) {
                ::_exit(2);
            }
        }
        // The commit ran to its end: no journal is left.
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child was not ended during its commit: " << status;
    return QFileInfo(path + "-journal").size() > 0;
}
