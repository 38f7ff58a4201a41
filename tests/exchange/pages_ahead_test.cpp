#include "exchange/pages_ahead.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QObject>
#include <QSemaphore>
#include <QTimer>
#include <atomic>
#include <thread>

#include "core/collections.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "exchange/csv_commands.h"
#include "platform/db_transaction.h"
#include "platform/handed_call.h"
#include "shell/f_please_wait.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// A clock whose time goes on by a millisecond at every look, as it would while work runs (on any thread).
class Running_clock : public Clock {
public:
    Running_clock() { Set_clock(this); }
    ~Running_clock() override { Set_clock(nullptr); }
    QDateTime now() const override { return QDateTime(QDate(2005, 1, 1), QTime(12, 0)).addMSecs(elapsed_); }
    qint64 elapsed_ms() const override { return ++elapsed_; }

private:
    mutable std::atomic<qint64> elapsed_{0};
};

qint64 Rows(Database& db) {
    return db.OpenRecordset("select count(*) from repos")->Field(0).toLongLong();
}

void Insert(Database& db, int count, int first = 0) {
    for (int i = first; i < first + count; ++i) {
        db.Execute("insert into repos (collection, cat, item_title, item_content) values ('Books', 'c', ?, ?)",
                   {"title " + QString::number(i), QString(1000, QChar('a' + i % 26))});
    }
}

// Two megabytes written in one transaction reach the file before the commit; whether the transaction then commits
// or rolls back, the file holds all of it or none of it.
TEST(Pages_ahead, PagesReachTheFileBeforeTheCommitAndTheTransactionStaysWhole) {
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        Temp_program_env env;
        Fake_clock clock;
        Temp_database file;
        auto db = file.open();
        const qint64 empty_size = QFileInfo(file.path()).size();
        {
            Transaction transaction(*db);
            Insert(*db, 2000);
            Pages_ahead ahead(*db, [](const QString&) {});
            ahead.Now_and_then();
            EXPECT_EQ(QFileInfo(file.path()).size(), empty_size) << "written before its time";
            clock.advance_ms(ahead.interval_ms());
            ahead.Now_and_then();
            EXPECT_GT(QFileInfo(file.path()).size(), empty_size + 1500 * 1000);
            Insert(*db, 10, 2000);
            ahead.Before_commit();
            if (commit) transaction.Commit();
        }
        EXPECT_EQ(Rows(*db), commit ? 2010 : 0);
        db.reset();
        auto again = file.open();
        EXPECT_EQ(Rows(*again), commit ? 2010 : 0);
        EXPECT_EQ(again->OpenRecordset("PRAGMA integrity_check")->Field(0).toString(), "ok");
    }
}

// The file system is put on disk on a thread of its own, before the first writing (which syncs the new journal) and
// before the commit: a message posted to the window meanwhile is answered before the sync ends.
TEST(Pages_ahead, TheWindowAnswersWhileTheFileIsSynced) {
    for (const bool first_writing : {true, false}) {
        SCOPED_TRACE(first_writing ? "first writing" : "before the commit");
        Temp_program_env env;
        Fake_clock clock;
        Temp_database file;
        auto db = file.open();
        Transaction transaction(*db);
        Insert(*db, 50);
        QObject window;
        QSemaphore answered;
        int syncs = 0;
        bool answered_during_every_sync = true;
        QString synced_path;
        Pages_ahead ahead(*db, [&](const QString& path) {
            ++syncs;
            synced_path = path;
            QMetaObject::invokeMethod(&window, Handed([&] { answered.release(); }), Qt::QueuedConnection);
            if (!answered.tryAcquire(1, 10000)) answered_during_every_sync = false;
        });
        if (first_writing) {
            clock.advance_ms(ahead.interval_ms());
            ahead.Now_and_then();
            clock.advance_ms(ahead.interval_ms());
            ahead.Now_and_then();  // only the first writing waits for a sync
        } else {
            ahead.Before_commit();
        }
        EXPECT_EQ(syncs, 1);
        EXPECT_TRUE(answered_during_every_sync);
        EXPECT_EQ(synced_path, file.path());
        transaction.Commit();
        EXPECT_EQ(Rows(*db), 50);
    }
}

// Work on a thread of its own holds no window: its pages are written ahead all the same, and the syncing is left to
// the engine's commit (a sync of the whole file system would wait for every other program's writes too).
TEST(Pages_ahead, WorkOnAThreadOfItsOwnLeavesTheSyncToTheCommit) {
    Temp_program_env env;
    Fake_clock clock;
    Temp_database file;
    const qint64 empty_size = QFileInfo(file.path()).size();
    int syncs = 0;
    qint64 size_before_commit = 0;
    std::thread work([&] {
        auto db = file.open();
        Transaction transaction(*db);
        Insert(*db, 2000);
        Pages_ahead ahead(*db, [&](const QString&) { ++syncs; });
        clock.advance_ms(ahead.interval_ms());
        ahead.Now_and_then();
        ahead.Before_commit();
        size_before_commit = QFileInfo(file.path()).size();
        transaction.Commit();
    });
    work.join();
    EXPECT_EQ(syncs, 0);
    EXPECT_GT(size_before_commit, empty_size + 1500 * 1000);
    EXPECT_EQ(Rows(*file.open()), 2000);
}

// However long a writing takes, the next one waits for kWork_per_writing times as much work: writing more often
// would only write the same changed index pages again, and the import would spend most of its time writing.
TEST(Pages_ahead, WritingStaysASmallShareOfTheWorkHoweverLongAWritingTakes) {
    Temp_program_env env;
    Fake_clock clock;
    Temp_database file;
    auto db = file.open();
    Transaction transaction(*db);
    Pages_ahead ahead(*db, [](const QString&) {});
    for (const qint64 took : {100, 400, 5}) {
        SCOPED_TRACE(took);
        Pages_ahead::Set_writing_hook([&clock, took] { clock.advance_ms(took); });
        Insert(*db, 50, static_cast<int>(took));
        clock.advance_ms(ahead.interval_ms());
        ahead.Now_and_then();
        EXPECT_GE(ahead.interval_ms(), took * Pages_ahead::kWork_per_writing);
        EXPECT_GE(ahead.interval_ms(), Pages_ahead::kShortest_interval_ms);
    }
    Pages_ahead::Set_writing_hook({});
    transaction.Commit();
    EXPECT_EQ(Rows(*db), 150);
}

// The whole import, as the user runs it: while the box counts its records the file already grows, so the commit at
// its end has little to write.
TEST(Pages_ahead, AnImportWritesItsPagesWhileItRuns) {
    Temp_program_env env;
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Reset_collections_state();
    Temp_database file;
    file.open_as_glb();
    Scripted_answerer answers;
    QByteArray csv;
    for (int i = 1; i <= 3000; ++i)
        csv += QByteArray::number(i) + ",\"Books\",\"c\",\"\",\"\",\"\",\"t" + QByteArray::number(i) + "\",\"" +
               QByteArray(1000, char('a' + i % 26)) + "\",\"\",\"\",\"\",\"\",\r\n";
    answers.answer_file(env.write_file("in.csv", csv));
    const qint64 empty_size = QFileInfo(file.path()).size();
    // The size of the file while the box still counts records, before the last of them.
    qint64 largest_while_counting = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!Please_wait_loaded()) return;
        const QString shown = Please_wait_box()->Label1->text();
        if (shown.contains(" of 3000 records imported") && !shown.contains("3000 of 3000"))
            largest_while_counting = std::max(largest_while_counting, QFileInfo(file.path()).size());
    });
    look.start(0);
    {
        Running_clock clock;
        Import_csv();
    }
    look.stop();
    ASSERT_FALSE(answers.messages.isEmpty());
    EXPECT_EQ(answers.messages.last(), "End of import. 3000 records imported.");
    EXPECT_GT(largest_while_counting, empty_size + 1000 * 1000);
    file.close_glb();
    Reset_regional_locale();
}

}  // namespace
