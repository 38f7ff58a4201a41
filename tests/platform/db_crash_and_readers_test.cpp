#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db_engine.h"
#include "support/hot_journal.h"
#include "support/test_db.h"

namespace {

QStringList Titles(Database& db) {
    QStringList titles;
    db.ReadRows("select item_title from repos order by item_nr", {},
                [&titles](const Row_view& row) { titles << row.Text(0); });
    return titles;
}

QString Quick_check(Database& db) {
    QString answer;
    db.ReadRows("PRAGMA quick_check", {}, [&answer](const Row_view& row) { answer += row.Text(0); });
    return answer;
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program killed while it committed leaves the engine's journal beside the file; the next opening plays it
// back (the file as it was before that commit) and changes nothing else.
TEST(Crash_journal, AJournalLeftByAKilledCommitIsPlayedBackWhenTheFileIsOpened) {
    for (const QString& password : {QString(), QStringLiteral("Secret")}) {
        SCOPED_TRACE(password.isEmpty() ? "plain" : "encrypted");
        Temp_database file({.password = password});
        file.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}, {"Films", "Drama", "Heat"}});
        ASSERT_TRUE(Leave_hot_journal(file.path(), password,
                                      "update repos set item_title = item_title || ' changed', item_content = "
                                      "hex(randomblob(3000))"));
        QString problem;
        std::unique_ptr<Database> db;
        try {
            db = Db_engine::OpenOrganiserDatabase(file.path(), password, &problem);
        } catch (const App_error& e) {
            FAIL() << e.number() << " " << e.description().toStdString();
        }
        ASSERT_TRUE(db) << problem.toStdString();
        EXPECT_EQ(Titles(*db), QStringList({"Dune", "Emma", "Heat"}));
        EXPECT_EQ(Quick_check(*db), "ok");
        EXPECT_FALSE(QFileInfo::exists(file.path() + "-journal"));
        db.reset();
        // A later start finds the file as any other.
        const auto again = Db_engine::OpenOrganiserDatabase(file.path(), password, &problem);
        ASSERT_TRUE(again);
        EXPECT_EQ(Titles(*again), QStringList({"Dune", "Emma", "Heat"}));
    }
}

// A journal that cannot be played back (the file is read-only) is named in the message, which says not to delete
// it; the file and the journal stay as they are.
TEST(Crash_journal, AJournalThatCannotBePlayedBackIsNamedAndKept) {
    Temp_database file;
    file.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}});
    ASSERT_TRUE(Leave_hot_journal(file.path(), {},
                                  "update repos set item_title = item_title || ' x', item_content = "
                                  "hex(randomblob(3000))"));
    ASSERT_EQ(::chmod(QFile::encodeName(file.path()).constData(), 0444), 0);
    const QByteArray file_bytes = Bytes(file.path()), journal_bytes = Bytes(file.path() + "-journal");
    QString problem;
    try {
        Db_engine::OpenOrganiserDatabase(file.path(), {}, &problem);
        ADD_FAILURE() << "opened: " << problem.toStdString();
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::read_only);
        EXPECT_TRUE(e.description().contains(file.path() + "-journal")) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains("Do not delete the journal")) << e.description().toStdString();
    }
    EXPECT_EQ(Bytes(file.path()), file_bytes);
    EXPECT_EQ(Bytes(file.path() + "-journal"), journal_bytes);
    ::chmod(QFile::encodeName(file.path()).constData(), 0644);
}

// A reader of a thread of its own (the tables' reader) holds a reading over a large table while the window's thread
// writes a setting: the write goes through at once, without a lock error, and the reader reads its rows again after
// it.
TEST(Readers_give_way, ASettingWrittenWhileAReaderOfAnotherThreadReadsALargeTableGoesThroughAtOnce) {
    constexpr int kRows = 200000;
    Temp_database file;
    file.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) insert "
                                "into repos (collection, cat, item_title) select 'Books', 'Novels', 'T' || i from n")
                     .arg(kRows));
    const auto window = file.open();
    std::atomic<bool> reading{false}, written{false}, read_through{false};
    int restarts = 0, error = 0;
    qint64 rows = 0;
    std::thread reader([&] {
        try {
            const auto db = Db_engine::OpenReader({file.path(), file.password()});
            db->ReadRows(
                "select item_nr from repos order by item_nr", {},
                [&](const Row_view&) {
                    ++rows;
                    reading = true;
                    // Slow enough to hold the file for longer than the engine waits for a lock.
                    if (!written) std::this_thread::sleep_for(std::chrono::microseconds(20));
                },
                [&] {
                    ++restarts;
                    rows = 0;
                });
            read_through = true;
        } catch (const App_error& e) {
            error = e.number();
        }
    });
    while (!reading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto start = std::chrono::steady_clock::now();
    int write_error = 0;
    try {
        window->Execute("insert into gen_params (param, value) values ('f_global_find_top', '1200')");
    } catch (const App_error& e) {
        write_error = e.number();
    }
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // Written while the reader, which takes seconds over its rows until then, was still at them: it did not wait for
    // the reading's end (a busy machine may still make the write itself slow).
    const bool after_the_reading = read_through;
    written = true;
    reader.join();
    EXPECT_EQ(write_error, 0);
    EXPECT_FALSE(after_the_reading) << "the write waited behind the reader (" << waited << " ms)";
    EXPECT_EQ(error, 0);
    EXPECT_EQ(rows, kRows);
    EXPECT_GE(restarts, 1);
    EXPECT_EQ(window->OpenRecordset("select value from gen_params where param='f_global_find_top'")->Field(0),
              QVariant("1200"));
}

}  // namespace

namespace {

// A connection handed to one thread aborts the moment another thread uses it (a statement, a record set's write, or
// closing it), instead of racing inside the engine; its owner uses it as before, and one without an owner serves any
// thread. The check is in every build that runs the tests.
TEST(Connection_owner, AThreadThatDoesNotHoldTheConnectionIsStoppedAtItsFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Temp_database file;
    file.add_items({{"Books", "Novels", "Dune"}});
    const std::unique_ptr<Database> db = file.open();
    const auto on_other_thread = [&db](const std::function<void(Database&)>& use) {
        std::thread other([&] { use(*db); });
        other.join();
    };
    // None recorded: any thread.
    on_other_thread([](Database& d) { EXPECT_EQ(Titles(d), QStringList({"Dune"})); });
    db->SetOwnerThread(std::this_thread::get_id());
    EXPECT_EQ(Titles(*db), QStringList({"Dune"}));
    const std::vector<std::pair<const char*, std::function<void(Database&)>>> uses = {
        {"read", [](Database& d) { Titles(d); }},
        {"write", [](Database& d) { d.Execute("delete from repos"); }},
        {"transaction", [](Database& d) { d.BeginTrans(); }},
        {"close", [](Database& d) { d.Close(); }},
    };
    for (const auto& [what, use] : uses) {
        SCOPED_TRACE(what);
        EXPECT_DEATH(on_other_thread(use), "used by a thread that does not hold it");
    }
    // Handed to another thread, it is that thread's alone.
    std::thread holder([&db] {
        db->SetOwnerThread(std::this_thread::get_id());
        EXPECT_EQ(Titles(*db), QStringList({"Dune"}));
    });
    holder.join();
    EXPECT_DEATH(Titles(*db), "used by a thread that does not hold it");
    db->SetOwnerThread(std::thread::id());
    EXPECT_EQ(Titles(*db), QStringList({"Dune"}));
}

}  // namespace
