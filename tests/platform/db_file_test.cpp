/*
 * Exercises the life of a database file: creating, opening shared, exclusive or read-only,
 * encrypting, compacting, and being refused. Most tests work on a temporary database, provoke an
 * error through a helper that turns the exception into a number and a text, and then check that
 * the file's bytes, its locks or the open connection are as they were. Locks are also tried from a
 * forked child, because a process does not conflict with its own record locks. Several tests
 * depend on Linux or POSIX calls for descriptors, limits and permissions.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/db_engine.h"
#include "support/test_db.h"

namespace {

// Number 0 means that nothing was thrown.
struct Failure {
    int number = 0;
    QString description;
};

// Turns an App_error into a value, so that a check can compare its number; when f succeeds the
// number is 0 and a check for an error code fails. Other exceptions pass through to the test. A
// connection that f opens and does not keep closes again before this returns.
Failure Failure_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const App_error& e) {
        return {e.number(), e.description()};
    }
    return {};
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. It returns void because ASSERT_TRUE needs that, and a failure
// leaves this helper only, not the test that called it.
void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

qint64 Rows(Database& db, const QString& table) {
    return db.OpenRecordset(table)->RecordCount();
}

// Item i expires i % 60 seconds after noon, so number 7 carries 12:00:07, the value Expect_full
// looks for.
std::vector<Test_item> Some_items(int n) {
    std::vector<Test_item> items;
    for (int i = 0; i < n; ++i) {
        Test_item it("Books", "Novels", QString("Title %1").arg(i), QString("Content %1").arg(i));
        it.date_expiry = QDateTime(QDate(2005, 1, 8), QTime(12, 0, i % 60));
        items.push_back(it);
    }
    return items;
}

// Fills a database with rows in all four tables and checks they all come back.
void Fill(Temp_database& f) {
    // These numbers are repeated in Expect_full; change both together.
    f.add_items(Some_items(50));
    f.add_gen_param("mind_mgt", "Y");
    f.add_map_param("Books: Novels", "#start_map", "1");
    f.add_cat_seq("Books", "Novels", 3);
}

// Counts exactly what Fill wrote. A test that adds a parameter of its own has to delete it before
// calling this, or the count of 1 fails.
void Expect_full(Database& db) {
    EXPECT_EQ(Rows(db, "repos"), 50);
    EXPECT_EQ(Rows(db, "gen_params"), 1);
    EXPECT_EQ(Rows(db, "map_params"), 1);
    EXPECT_EQ(Rows(db, "cat_seq"), 1);
    auto rs = db.OpenRecordset("select * from repos where item_title='Title 7'");
    EXPECT_EQ(rs->Field("date_expiry").toDateTime(), QDateTime(QDate(2005, 1, 8), QTime(12, 0, 7)));
    EXPECT_EQ(rs->Field("item_content").toString(), "Content 7");
}

// The password is compared with its case, so "S3CRET" is wrong. An empty password for an encrypted
// file is a different error from a wrong one. The bytes are compared after both refusals to show
// that a failed opening writes nothing.
TEST(DbFile, EncryptedFileHidesItsHeaderAndOpensOnlyWithItsPassword) {
    Temp_database f({"s3cret"});
    Fill(f);
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(f.path()));
    EXPECT_FALSE(f.bytes().contains("Title 7"));
    const QByteArray before = f.bytes();
    const Failure wrong = Failure_of([&] { Db_engine::OpenDatabase(f.path(), false, false, "S3CRET"); });
    EXPECT_EQ(wrong.number, Db_err::not_valid_password);
    EXPECT_TRUE(wrong.description.contains(f.path()));
    EXPECT_EQ(Failure_of([&] { Db_engine::OpenDatabase(f.path(), false, false, ""); }).number,
              Db_err::invalid_argument);
    EXPECT_EQ(f.bytes(), before);
    auto db = Db_engine::OpenDatabase(f.path(), false, false, "s3cret");
    Expect_full(*db);
}

TEST(DbFile, PlainFileOpensWhateverPasswordIsGiven) {
    Temp_database f;
    Fill(f);
    EXPECT_TRUE(Db_engine::IsPlainDatabaseFile(f.path()));
    auto db = Db_engine::OpenDatabase(f.path(), false, false, "anything");
    Expect_full(*db);
}

TEST(DbFile, SettingChangingAndRemovingThePasswordKeepEveryRow) {
    Temp_database f;
    Fill(f);
    // Kept for comparison after the change, since the encrypted file must not end up with other
    // permissions than the plain one had.
    const QFile::Permissions mode = QFile::permissions(f.path());
    {
        auto db = f.open(true);
        // The old password of a plain file is the empty one; any other is refused, even though
        // there is nothing to decrypt.
        EXPECT_EQ(Failure_of([&] { db->NewPassword("wrong", "x"); }).number, Db_err::not_valid_password);
        db->NewPassword("", "first");
        // The connection goes on with the encrypted file.
        Expect_full(*db);
        // Written through the connection that made the change. The count of 2 after the reopening
        // below shows that the row reached the encrypted file.
        db->Execute("insert into gen_params (param, value) values ('after', '1')");
    }
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(f.path()));
    EXPECT_EQ(QFile::permissions(f.path()), mode);
    {
        auto db = Db_engine::OpenDatabase(f.path(), true, false, "first");
        EXPECT_EQ(Rows(*db, "gen_params"), 2);
        db->NewPassword("first", "second");
    }
    EXPECT_EQ(Failure_of([&] { Db_engine::OpenDatabase(f.path(), false, false, "first"); }).number,
              Db_err::not_valid_password);
    {
        auto db = Db_engine::OpenDatabase(f.path(), true, false, "second");
        // An empty new password turns the file back into a plain one.
        db->NewPassword("second", "");
    }
    EXPECT_TRUE(Db_engine::IsPlainDatabaseFile(f.path()));
    auto db = Db_engine::OpenDatabase(f.path(), false, false, "");
    // Removes the extra parameter, so that the counts of Expect_full hold again.
    db->Execute("delete from gen_params where param='after'");
    Expect_full(*db);
    // No temporary file is left beside the database.
    EXPECT_EQ(QDir(f.folder()).entryList(QDir::Files), QStringList{"items.mdb"});
}

TEST(DbFile, PasswordChangeNeedsAnExclusiveConnection) {
    Temp_database f;
    auto db = f.open(false);
    // Opened shared, where another connection could be using the file in its old form. The refusal
    // has to come before anything is written, so the file is still plain.
    EXPECT_EQ(Failure_of([&] { db->NewPassword("", "x"); }).number, Db_err::shared_password_change);
    EXPECT_TRUE(Db_engine::IsPlainDatabaseFile(f.path()));
}

TEST(DbFile, CompactionWritesACompleteCopyAndNeverOverwrites) {
    Temp_database f({"pw"});
    Fill(f);
    // Takes away Title 1 and Title 10 to Title 19, eleven of the 50 rows, so the copy holds 39.
    f.execute("delete from repos where item_title like 'Title 1*'");
    const QString target = f.path() + ".tmp";
    Db_engine::CompactDatabase(f.path(), target, "pw");
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(target));
    {
        auto db = Db_engine::OpenDatabase(target, false, false, "pw");
        EXPECT_EQ(Rows(*db, "repos"), 39);
        // The unique index and the numbering came along.
        EXPECT_EQ(Failure_of([&] {
                      // The expiry date is copied from the row itself, so the new row differs only
                      // in letter case and has to hit the unique index.
                      db->Execute(
                          "insert into repos (collection, cat, item_title, date_expiry) select 'books', "
                          "'novels', 'title 7', date_expiry from repos where item_title='Title 7'");
                  }).number,
                  Db_err::duplicate_key);
        db->Execute("insert into repos (collection, item_title) values ('x', 'y')");
        // The 50 rows were numbered 1 to 50, and the copy goes on from there although eleven of
        // them are gone. The insert that was refused used up no number.
        EXPECT_EQ(db->LastInsertId(), 51);
    }
    const QByteArray target_bytes = Bytes(target);
    const Failure exists = Failure_of([&] { Db_engine::CompactDatabase(f.path(), target, "pw"); });
    EXPECT_EQ(exists.number, Db_err::database_exists);
    EXPECT_TRUE(exists.description.contains(target));
    EXPECT_EQ(Bytes(target), target_bytes);
    const QString plain = f.path() + ".plain";
    // Without a fourth argument the copy above kept the password; an empty one here writes a plain
    // copy.
    Db_engine::CompactDatabase(f.path(), plain, "pw", "");
    EXPECT_TRUE(Db_engine::IsPlainDatabaseFile(plain));
    EXPECT_EQ(Rows(*Db_engine::OpenDatabase(plain, false, false, ""), "repos"), 39);
    EXPECT_EQ(Failure_of([&] { Db_engine::CompactDatabase(f.path(), f.path() + ".x", "bad"); }).number,
              Db_err::not_valid_password);
    // A wrong password is found out without leaving a target behind.
    EXPECT_FALSE(QFile::exists(f.path() + ".x"));
    // The database and its two copies; a journal or a temporary file left over would make it more.
    EXPECT_EQ(QDir(f.folder()).entryList(QDir::Files).size(), 3);
}

// The last argument is the share of free pages above which the copy is made. The result tells
// whether it was, and when it is false no target exists.
TEST(DbFile, CompactionWhenWorthwhileOnlyRunsWhenFreePagesPassTheShare) {
    for (const char* password : {"", "pw"}) {
        Temp_database f({password});
        for (int i = 0; i < 200; ++i) {
            f.execute("insert into repos (collection, item_title, item_content) values ('x', ?, ?)",
                      {i, QString(1500, 'c')});
        }
        const QString target = f.path() + ".tmp";
        EXPECT_FALSE(Db_engine::CompactDatabaseIfWorthwhile(f.path(), target, password, 0.05)) << password;
        EXPECT_FALSE(QFile::exists(target));
        // The last fifth of the items gone leaves about a fifth of the pages free.
        f.execute("delete from repos where item_nr > 160");
        // 40 of the 200 rows are gone, about 0.2 of the pages: too little for a limit of 0.5,
        // enough for 0.05.
        EXPECT_FALSE(Db_engine::CompactDatabaseIfWorthwhile(f.path(), target, password, 0.5)) << password;
        ASSERT_TRUE(Db_engine::CompactDatabaseIfWorthwhile(f.path(), target, password, 0.05)) << password;
        EXPECT_LT(QFileInfo(target).size(), QFileInfo(f.path()).size());
        EXPECT_EQ(Db_engine::IsPlainDatabaseFile(target), QString(password).isEmpty());
        EXPECT_EQ(Rows(*Db_engine::OpenDatabase(target, false, false, password), "repos"), 160);
    }
}

// Shared connections see each other's writes, and each of them keeps an exclusive one out. An
// exclusive connection refuses shared and exclusive openings alike, within the same process too.
TEST(DbFile, ExclusiveOpenKeepsEveryOtherConnectionOut) {
    Temp_database f;
    {
        auto one = f.open(false);
        auto two = f.open(false);
        two->Execute("insert into gen_params (param, value) values ('a', '1')");
        EXPECT_EQ(Rows(*one, "gen_params"), 1);
        const Failure held = Failure_of([&] { f.open(true); });
        EXPECT_EQ(held.number, Db_err::file_in_use);
        EXPECT_TRUE(held.description.contains(f.path()));
    }
    auto solo = f.open(true);
    EXPECT_EQ(Failure_of([&] { f.open(false); }).number, Db_err::file_in_use);
    EXPECT_EQ(Failure_of([&] { f.open(true); }).number, Db_err::file_in_use);
    // Close alone gives the file free; the object solo still exists when the next opening
    // succeeds.
    solo->Close();
    EXPECT_NO_THROW(f.open(false));
}

// Connections open and close on several threads at once (the window's, the tables' reader, the backup): the
// bookkeeping of the descriptors the file is held by stays whole, so that once all have closed the file is free.
TEST(DbFile, ConnectionsOpenedAndClosedOnSeveralThreadsLetTheFileGo) {
    Temp_database f;
    const QString path = f.path();
    // Counted in an atomic and checked after the joins, because an exception that leaves a
    // thread's function ends the whole process.
    std::atomic<int> failures{0};
    const auto churn = [&] {
        for (int i = 0; i < 150; ++i) {
            try {
                auto db = Db_engine::OpenReader({path, QString()});
                // A read makes the engine really use the file; the result does not matter.
                db->ReadRows("select count(*) from repos", {}, [](const Row_view&) {});
            } catch (const std::exception&) {
                ++failures;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) threads.emplace_back(churn);
    // The test's own thread takes part as the fourth, which makes 600 openings in all.
    churn();
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    // An exclusive opening succeeds only when no other hold on the file is left.
    EXPECT_NO_THROW(f.open(true)->Execute("insert into gen_params (param, value) values ('a', '1')"));
}

// Each entry of /proc/self/fd is one open descriptor. QDir::System is needed to count those that
// lead to no ordinary file, such as pipes. The descriptor that reads the folder is in the count
// itself, which does not matter as only counts taken this way are compared.
int Open_file_count() {
    return static_cast<int>(
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Every calendar move opens a reader beside the connection the program keeps open. The descriptors the readers leave
// open for the engine's locks are used again by the next, so the open files stay level however long it runs.
TEST(DbFile, ReadersOpenedAndClosedBesideAnOpenConnectionKeepTheOpenFilesLevel) {
    for (const char* password : {"", "pw"}) {
        SCOPED_TRACE(password);
        Temp_database f({password});
        auto kept = f.open(false);
        kept->Execute("insert into gen_params (param, value) values ('a', '1')");
        const auto read = [&](int times) {
            for (int i = 0; i < times; ++i) {
                // Takes the two ways of reading in turn: a reader of its own, and a shared
                // read-only connection.
                auto reader = i % 2 ? Db_engine::OpenReader({f.path(), password}) : f.open(false, true);
                EXPECT_EQ(Rows(*reader, "gen_params"), 1);
            }
        };
        // The first readers may add descriptors that stay open for later ones, so the level is
        // measured only after four of them.
        read(4);
        const int before = Open_file_count();
        read(300);
        EXPECT_LE(Open_file_count(), before);
        // The kept connection's locks were never dropped: it writes on, and an exclusive opening is still refused.
        EXPECT_NO_THROW(kept->Execute("insert into gen_params (param, value) values ('b', '2')"));
        EXPECT_EQ(Failure_of([&] { f.open(true); }).number, Db_err::file_in_use);
    }
}

// At the limit of open files an opening says what failed, and what the open connection holds stays.
TEST(DbFile, OpeningAtTheLimitOfOpenFilesSaysSoAndTheOpenConnectionWritesOn) {
    Temp_database f;
    Temp_database other;
    auto kept = f.open(false);
    struct rlimit was {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    struct rlimit tight = was;
    // Only the soft limit is lowered, to a little above what is open now, so that few descriptors
    // are needed to reach it and the old limit can be set again.
    tight.rlim_cur = static_cast<rlim_t>(Open_file_count() + 8);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    // Every descriptor number below the limit taken.
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    // Saved at once, as later calls may overwrite errno.
    const int error = errno;
    const Failure full = Failure_of([&] { other.open(false, true); });
    // The descriptors and the limit are given back before the first check, because a failed ASSERT
    // leaves the test at once and the tests after it would run at the limit.
    for (const int fd : taken) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &was);
    // Makes sure that the loop ended at this process's limit and not for another reason, without
    // which the checks below would mean nothing.
    ASSERT_EQ(error, EMFILE);
    EXPECT_EQ(full.number, Db_err::cannot_open) << full.description.toStdString();
    EXPECT_TRUE(full.description.contains(other.path())) << full.description.toStdString();
    EXPECT_TRUE(full.description.contains(QString::fromLocal8Bit(strerror(EMFILE)))) << full.description.toStdString();
    EXPECT_NO_THROW(kept->Execute("insert into gen_params (param, value) values ('a', '1')"));
    // With descriptors to be had again, the file that was refused opens and is still empty.
    EXPECT_EQ(Rows(*other.open(false, true), "gen_params"), 0);
}

// The error number another process gets when it opens the file (0 when it could).
int Open_in_other_process(const QString& path, bool exclusive, const QString& password = "") {
    // The child does not inherit the parent's record locks, so the kernel treats it as any other
    // process. It leaves through _exit, which runs no exit handlers and does not write the
    // parent's buffered output a second time.
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        try {
            Db_engine::OpenDatabase(path, exclusive, false, password);
        } catch (const App_error& e) {
            // An exit status carries only eight bits, so the error is sent as a small code: 1 for
            // a file in use, 2 for any other App_error.
            code = e.number() == Db_err::file_in_use ? 1 : 2;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 stands for a child that did not end by itself, so a crash is not taken for a successful
    // opening.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return code == 1 ? Db_err::file_in_use : code;
}

TEST(DbFile, ExclusiveOpenKeepsOtherProcessesOut) {
    Temp_database f;
    {
        auto solo = f.open(true);
        EXPECT_EQ(Open_in_other_process(f.path(), false), Db_err::file_in_use);
    }
    auto shared = f.open(false);
    EXPECT_EQ(Open_in_other_process(f.path(), false), 0);
    EXPECT_EQ(Open_in_other_process(f.path(), true), Db_err::file_in_use);
}

TEST(DbFile, AnExclusiveConnectionThatSharesLetsOthersInAndKeepsWorking) {
    for (const char* password : {"", "pw"}) {
        SCOPED_TRACE(password);
        Temp_database f({password});
        auto db = f.open(true);
        db->Execute("insert into gen_params (param, value) values ('a', '1')");
        EXPECT_EQ(Open_in_other_process(f.path(), false, password), Db_err::file_in_use);
        // Turns the exclusive hold into a shared one without closing: others may now open the file
        // shared, but an exclusive opening still fails on this connection.
        db->ShareAccess();
        EXPECT_FALSE(db->Exclusive());
        EXPECT_EQ(Open_in_other_process(f.path(), false, password), 0);
        EXPECT_EQ(Open_in_other_process(f.path(), true, password), Db_err::file_in_use);
        // Another connection writes, and this one sees it and writes on.
        auto other = f.open(false);
        other->Execute("insert into gen_params (param, value) values ('b', '2')");
        EXPECT_EQ(Rows(*db, "gen_params"), 2);
        db->Execute("insert into gen_params (param, value) values ('c', '3')");
        EXPECT_EQ(Rows(*other, "gen_params"), 3);
    }
}

TEST(DbFile, AnExclusiveConnectionCompactsItsFileAndCloses) {
    for (const char* password : {"", "pw"}) {
        SCOPED_TRACE(password);
        Temp_database f({password});
        for (int i = 0; i < 200; ++i) {
            f.execute("insert into repos (collection, item_title, item_content) values ('x', ?, ?)",
                      {i, QString(1500, 'c')});
        }
        // Only a connection that keeps every other out may copy the file.
        EXPECT_EQ(Failure_of([&] { f.open(false)->CompactInto(f.path() + ".x"); }).number, Db_err::invalid_operation);
        EXPECT_FALSE(QFile::exists(f.path() + ".x"));
        auto db = f.open(true);
        EXPECT_LT(db->FreePageShare(), 0.01);
        db->Execute("delete from repos where item_nr > 160");
        // A fifth of the rows is gone; their pages stay in the file as free ones until it is
        // compacted.
        EXPECT_GT(db->FreePageShare(), 0.1);
        const QString target = f.path() + ".tmp";
        db->CompactInto(target);
        // A successful CompactInto closes the connection. The refused one further down leaves it
        // open and usable.
        EXPECT_FALSE(db->IsOpen());
        EXPECT_LT(QFileInfo(target).size(), QFileInfo(f.path()).size());
        EXPECT_EQ(Db_engine::IsPlainDatabaseFile(target), QString(password).isEmpty());
        auto copy = Db_engine::OpenDatabase(target, true, false, password);
        EXPECT_EQ(Rows(*copy, "repos"), 160);
        EXPECT_LT(copy->FreePageShare(), 0.01);
        // A target that is there already is never replaced, and the connection stays as it was.
        auto again = f.open(true);
        EXPECT_EQ(Failure_of([&] { again->CompactInto(target); }).number, Db_err::database_exists);
        EXPECT_TRUE(again->IsOpen());
        EXPECT_EQ(Rows(*again, "repos"), 160);
    }
}

// POSIX drops all record locks a process has on a file as soon as it closes any descriptor of that
// file. An opening refused within this process must therefore not close a descriptor in a way that
// takes the locks of solo with it.
TEST(DbFile, RefusedOpensLeaveTheEngineLocksOfTheHolderInPlace) {
    Temp_database f;
    auto solo = f.open(true);
    solo->Execute("insert into gen_params (param, value) values ('a', '1')");
    EXPECT_EQ(Open_in_other_process(f.path(), false), Db_err::file_in_use);
    EXPECT_EQ(Failure_of([&] { f.open(false); }).number, Db_err::file_in_use);
    // The engine's own lock (on the bytes from 1 GiB on) is still held, as another process sees it.
    const pid_t pid = ::fork();
    // Asked from a child, because F_GETLK does not report locks held by the asking process itself.
    if (pid == 0) {
        const int fd = ::open(QFile::encodeName(f.path()).constData(), O_RDWR);
        // F_GETLK sets no lock: it asks whether a write lock on these 512 bytes could be had, and
        // answers F_UNLCK if so. The child then ends with 1, and with 0 when a lock is in the way.
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0x40000000;
        probe.l_len = 512;
        ::fcntl(fd, F_GETLK, &probe);
        ::_exit(probe.l_type == F_UNLCK ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(DbFile, BadFilesGiveClearErrorsAndStayUnchanged) {
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.mdb");
    const Failure m = Failure_of([&] { Db_engine::OpenDatabase(missing, false, false, ""); });
    EXPECT_EQ(m.number, Db_err::file_not_found);
    EXPECT_TRUE(m.description.contains(missing));
    // Opening must not create the file, as plain SQLite does when it is allowed to.
    EXPECT_FALSE(QFile::exists(missing));

    struct Case {
        QString name;
        QByteArray bytes;
        int number;
    };
    Temp_database good;
    good.add_items(Some_items(200));
    QByteArray damaged = good.bytes();
    // Page 1 keeps its header but loses the schema behind it.
    for (int i = 100; i < 1000; ++i) damaged[i] = static_cast<char>(0xA5);
    // SQLite itself takes a file of no bytes for a new database; here it has to be refused as an
    // unknown format.
    const Case cases[] = {
        {"text.mdb", QByteArray("just some notes\n"), Db_err::unrecognized_format},
        {"empty.mdb", QByteArray(), Db_err::unrecognized_format},
        {"damaged.mdb", damaged, Db_err::damaged},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        Write(path, c.bytes);
        // Opening and first query stand together, since the error may come from either.
        const Failure e = Failure_of([&] {
            auto db = Db_engine::OpenDatabase(path, false, false, "");
            db->OpenRecordset("select * from repos");
        });
        EXPECT_EQ(e.number, c.number) << c.name.toStdString() << ": " << e.description.toStdString();
        EXPECT_TRUE(e.description.contains(path)) << e.description.toStdString();
        EXPECT_EQ(Bytes(path), c.bytes) << c.name.toStdString();
    }
}

TEST(DbFile, MissingTableNamesTableAndFile) {
    Temp_database f;
    const QByteArray before = f.bytes();
    auto db = f.open();
    const Failure e = Failure_of([&] { db->OpenRecordset("select * from tips"); });
    EXPECT_EQ(e.number, Db_err::table_not_found);
    EXPECT_TRUE(e.description.contains("'tips'"));
    EXPECT_TRUE(e.description.contains(f.path()));
    // Closed before the bytes are compared, so that a write made on closing would be noticed too.
    db->Close();
    EXPECT_EQ(f.bytes(), before);
}

TEST(DbFile, ReadOnlyFileIsRefusedForWritingAndReadableAsReadOnly) {
    Temp_database f;
    f.add_item({"c", "k", "a"});
    const QByteArray before = f.bytes();
    ASSERT_EQ(::chmod(QFile::encodeName(f.path()).constData(), 0444), 0);
    // An opening for writing is refused outright and does not fall back to reading; the caller has
    // to ask for read-only, as below.
    const Failure e = Failure_of([&] { f.open(false, false); });
    EXPECT_EQ(e.number, Db_err::cannot_open);
    EXPECT_TRUE(e.description.contains(f.path()));
    {
        auto db = f.open(false, true);
        EXPECT_EQ(Rows(*db, "repos"), 1);
        EXPECT_EQ(Failure_of([&] { db->Execute("delete from repos"); }).number, Db_err::read_only);
        auto rs = db->OpenRecordset("select * from repos");
        // Edit already fails, before a field is changed, and not only when the change would be
        // written.
        EXPECT_EQ(Failure_of([&] { rs->Edit(); }).number, Db_err::read_only);
    }
    EXPECT_EQ(f.bytes(), before);
    ::chmod(QFile::encodeName(f.path()).constData(), 0644);
}

TEST(DbFile, CreateRefusesAnExistingFile) {
    Temp_database f;
    f.add_item({"c", "k", "a"});
    const QByteArray before = f.bytes();
    EXPECT_EQ(Failure_of([&] { Db_engine::CreateDatabase(f.path(), ""); }).number, Db_err::database_exists);
    EXPECT_EQ(f.bytes(), before);
    auto db = f.open();
    // The list is compared whole and in this order, so a table added to the schema has to be added
    // here as well.
    EXPECT_EQ(db->TableNames(), (QStringList{"cat_seq", "gen_params", "map_params", "repos", "repos_fold", "repos_ref",
                                             "repos_ref_stale"}));
}

}  // namespace
