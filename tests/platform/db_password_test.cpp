#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/db_internal.h"
#include "support/ended_run.h"
#include "support/faulty_vfs.h"
#include "support/test_db.h"

namespace {

int Failure_number(const std::function<void()>& f) {
    try {
        f();
    } catch (const App_error& e) {
        return e.number();
    }
    return 0;
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList Files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

qint64 Items(Database& db) {
    return db.OpenRecordset("select * from repos")->RecordCount();
}

// A tiny database with a few items, one of them long enough to span pages.
void Fill(Temp_database& f) {
    f.add_items({{"Books", "novels", "Emma"}, {"Books", "novels", "Persuasion"}, {"Agenda", "work", "Meeting"}});
    f.add_item({"Journal", "2005", "Long", QString(5000, 'x')});
}

}  // namespace

// Add, change and remove, each followed by the checks of the file: it opens with the new password only, holds
// every item, and is encrypted exactly while it has a password. A password with quotes is data, never SQL.
TEST(Db_password, AddChangeRemoveRoundTrip) {
    Temp_database f;
    Fill(f);
    struct Step {
        QString from, to;
    };
    const Step steps[] = {{"", "it's \"x\""}, {"it's \"x\"", "second'); --"}, {"second'); --", ""}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.to.toStdString());
        Db_engine::ChangePassword(f.path(), s.from, s.to);
        EXPECT_EQ(Db_engine::IsPlainDatabaseFile(f.path()), s.to.isEmpty());
        auto db = Db_engine::OpenDatabase(f.path(), false, true, s.to);
        EXPECT_EQ(Items(*db), 4);
        EXPECT_EQ(db->OpenRecordset("select * from repos where item_title='Long'")->Field("item_content").toString(),
                  QString(5000, 'x'));
        db.reset();
        if (!s.to.isEmpty()) {
            EXPECT_EQ(Failure_number([&] { Db_engine::OpenDatabase(f.path(), false, true, "wrong"); }),
                      Db_err::not_valid_password);
        }
        EXPECT_EQ(Files_in(f.folder()), QStringList{"items.mdb"});
    }
}

// A file open in this process turns its password into a key once; the key goes when the last connection closes and
// when the password changes, and a wrong password never opens the file through it.
TEST(Db_password, FurtherConnectionsOfAnOpenFileDeriveNoKey) {
    Temp_database::Options o;
    o.password = "secret";
    Temp_database f(o);
    Fill(f);
    const int start = dbi::Key_derivations();
    auto first = Db_engine::OpenDatabase(f.path(), false, false, "secret");
    EXPECT_EQ(dbi::Key_derivations(), start + 1);
    {
        auto second = Db_engine::OpenDatabase(f.path(), false, true, "secret");
        auto reader = Db_engine::OpenReader(first->Spec());
        EXPECT_EQ(dbi::Key_derivations(), start + 1);
        EXPECT_EQ(Items(*second), 4);
        EXPECT_EQ(Items(*reader), 4);
        EXPECT_EQ(Failure_number([&] { Db_engine::OpenDatabase(f.path(), false, true, "Secret"); }),
                  Db_err::not_valid_password);
        EXPECT_EQ(Failure_number([&] { Db_engine::OpenDatabase(f.path(), false, true, ""); }),
                  Db_err::invalid_argument);
    }
    first.reset();
    // Nothing holds the file: the next opening derives its key again.
    const int closed = dbi::Key_derivations();
    auto again = Db_engine::OpenDatabase(f.path(), false, false, "secret");
    EXPECT_EQ(dbi::Key_derivations(), closed + 1);

    Db_engine::ChangePassword(f.path(), "secret", "other");
    EXPECT_EQ(Items(*again), 4);
    EXPECT_EQ(Failure_number([&] { Db_engine::OpenDatabase(f.path(), false, true, "secret"); }),
              Db_err::not_valid_password);
    // The connection reopened by the change holds the new password's key.
    const int changed = dbi::Key_derivations();
    auto after = Db_engine::OpenDatabase(f.path(), false, true, "other");
    EXPECT_EQ(Items(*after), 4);
    EXPECT_EQ(dbi::Key_derivations(), changed);
}

// The key of a new password is derived once per change: the copy's checks and the connections opened on it after
// the swap share it. The connections still read every item on it, and the file opens with that password only.
TEST(Db_password, AChangeDerivesTheNewKeyOnce) {
    struct Case {
        const char* name;
        const char* from;
        const char* to;
        std::function<void(Temp_database&, Database& held)> change;
    };
    const Case cases[] = {
        {"change with shared connections", "", "new",
         [](Temp_database& f, Database&) { Db_engine::ChangePassword(f.path(), "", "new"); }},
        {"change from another password", "old", "new",
         [](Temp_database& f, Database&) { Db_engine::ChangePassword(f.path(), "old", "new"); }},
        {"exclusive connection", "", "new", [](Temp_database&, Database& held) { held.NewPassword("", "new"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_database::Options o;
        o.password = c.from;
        Temp_database f(o);
        Fill(f);
        const bool exclusive = QByteArray(c.name) == "exclusive connection";
        auto held = Db_engine::OpenDatabase(f.path(), exclusive, false, c.from);
        std::unique_ptr<Database> second;
        if (!exclusive) second = Db_engine::OpenDatabase(f.path(), false, true, c.from);
        const int start = dbi::Key_derivations();
        c.change(f, *held);
        EXPECT_EQ(dbi::Key_derivations(), start + 1);
        EXPECT_EQ(Items(*held), 4);
        if (second) {
            EXPECT_EQ(Items(*second), 4);
        }
        held.reset();
        second.reset();
        EXPECT_EQ(Failure_number([&] { Db_engine::OpenDatabase(f.path(), false, true, c.from); }),
                  QByteArray(c.from).isEmpty() ? Db_err::invalid_argument : Db_err::not_valid_password);
        auto again = Db_engine::OpenDatabase(f.path(), false, true, c.to);
        EXPECT_EQ(Items(*again), 4);
        EXPECT_EQ(Files_in(f.folder()), QStringList{"items.mdb"});
    }
}

TEST(Db_password, WrongCurrentPasswordChangesNothing) {
    Temp_database::Options o;
    o.password = "pw";
    Temp_database f(o);
    Fill(f);
    // A window's connection, open on the password in force: a change named with another one must not touch it.
    auto held = f.open(false);
    const QByteArray before = Bytes(f.path());
    EXPECT_EQ(Failure_number([&] { Db_engine::ChangePassword(f.path(), "PW", "new"); }), Db_err::not_valid_password);
    EXPECT_EQ(Bytes(f.path()), before);
    EXPECT_EQ(Items(*held), 4) << "the open connection still reads on the password it was opened with";
}

// The connections the program holds (its own and a table window's) go on with the new password, record sets
// included, without being opened again by their owners.
TEST(Db_password, OpenConnectionsFollowTheChange) {
    Temp_database f;
    Fill(f);
    auto main = f.open(false);
    auto table = f.open(false);
    Recordset_ptr rows = table->OpenRecordset("select * from repos order by item_nr");
    Db_engine::ChangePassword(f.path(), "", "secret");
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(f.path()));
    main->Execute("insert into repos (collection, cat, item_title) values ('Books', 'novels', 'Sanditon')");
    EXPECT_EQ(Items(*table), 5);
    rows->MoveLast();
    EXPECT_EQ(rows->Field("item_content").toString(), QString(5000, 'x'));
    main.reset();
    table.reset();
    rows.reset();
    auto again = Db_engine::OpenDatabase(f.path(), false, false, "secret");
    EXPECT_EQ(Items(*again), 5);
}

TEST(Db_password, RefusedWhileAConnectionWrites) {
    Temp_database f;
    Fill(f);
    auto db = f.open(false);
    db->BeginTrans();
    const QByteArray before = Bytes(f.path());
    EXPECT_EQ(Failure_number([&] { Db_engine::ChangePassword(f.path(), "", "pw"); }), Db_err::locked);
    EXPECT_EQ(Bytes(f.path()), before);
    db->CommitTrans();
    EXPECT_EQ(Items(*db), 4);
}

// A full disk while the new file is written: the original keeps its bytes and its password, the connections go on
// with it, and nothing is left beside it.
TEST(Db_password, FailureMidwayLeavesTheOriginal) {
    for (const QString& from : {QString(), QString("old")}) {
        SCOPED_TRACE(from.toStdString());
        Temp_database::Options o;
        o.password = from;
        Temp_database f(o);
        Fill(f);
        auto db = f.open(false);
        const QByteArray before = Bytes(f.path());
        {
            Faulty_vfs vfs;
            vfs.fail_writes([](const QString& file, qint64 offset, int) {
                return Is_temp_copy(file) && offset > 0 ? SQLITE_FULL : SQLITE_OK;
            });
            db->Close();
            db = f.open(false);
            EXPECT_EQ(Failure_number([&] { Db_engine::ChangePassword(f.path(), from, "new"); }), Db_err::disk_full);
            EXPECT_EQ(Bytes(f.path()), before);
            EXPECT_EQ(Items(*db), 4);
            db.reset();
        }
        EXPECT_EQ(Files_in(f.folder()), QStringList{"items.mdb"});
        auto check = Db_engine::OpenDatabase(f.path(), false, true, from);
        EXPECT_EQ(Items(*check), 4);
    }
}

TEST(Db_password, SaveCopyAsKeepsThePasswordAndEveryItem) {
    Temp_database::Options o;
    o.password = "pw'1";
    Temp_database f(o);
    Fill(f);
    auto db = f.open(false);
    const QString target = f.folder() + "/copy.mdb";
    // An existing target is replaced in one step.
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("not a database");
    }
    const int start = dbi::Key_derivations();
    db->SaveCopyAs(target);
    // The copy is checked on one key derived for it.
    EXPECT_EQ(dbi::Key_derivations(), start + 1);
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(target));
    auto copy = Db_engine::OpenDatabase(target, false, true, "pw'1");
    EXPECT_EQ(Items(*copy), 4);
    EXPECT_EQ(Failure_number([&] { Db_engine::OpenDatabase(target, false, true, "other"); }),
              Db_err::not_valid_password);
    EXPECT_EQ(Files_in(f.folder()), (QStringList{"copy.mdb", "items.mdb"}));
}

TEST(Db_password, SaveCopyAsFailuresLeaveNothing) {
    Temp_database f;
    Fill(f);
    auto db = f.open(false);
    EXPECT_NE(Failure_number([&] { db->SaveCopyAs(f.path()); }), 0);
    QDir(f.folder()).mkdir("ro");
    const QString ro = f.folder() + "/ro";
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_NE(Failure_number([&] { db->SaveCopyAs(ro + "/copy.mdb"); }), 0);
    EXPECT_TRUE(Files_in(ro).isEmpty());
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    {
        Faulty_vfs vfs;
        vfs.fail_writes([](const QString& file, qint64, int) { return Is_temp_copy(file) ? SQLITE_FULL : SQLITE_OK; });
        // A connection writes through the file layer it was opened under.
        auto under = f.open(false);
        const QString chosen = f.folder() + "/full.mdb";
        try {
            under->SaveCopyAs(chosen);
            ADD_FAILURE() << "no error for a full disk";
        } catch (const App_error& e) {
            EXPECT_EQ(e.number(), Db_err::disk_full);
            // The message names the file the user chose, not the temporary beside it.
            EXPECT_EQ(e.description(), "Not enough space on disk to write '" + chosen + "'.");
        }
    }
    EXPECT_EQ(Files_in(f.folder()), QStringList{"items.mdb"});
    EXPECT_EQ(Items(*db), 4);
}

// A copy of the database holds the user's items: for the owner alone, whatever the original's mode, the umask, or
// the mode of the file it replaces.
TEST(Db_password, SaveCopyAsIsForTheOwnerAlone) {
    Temp_database f;
    Fill(f);
    ASSERT_EQ(::chmod(QFile::encodeName(f.path()).constData(), 0644), 0);
    auto db = f.open(false);
    const QString replaced = f.folder() + "/replaced.mdb";
    {
        QFile old(replaced);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older copy");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(replaced).constData(), 0664), 0);
    for (const mode_t mask : {mode_t(077), mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(mask);
        const mode_t before = ::umask(mask);
        db->SaveCopyAs(f.folder() + "/new.mdb");
        db->SaveCopyAs(replaced);
        ::umask(before);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(f.folder() + "/new.mdb").constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        ASSERT_EQ(::stat(QFile::encodeName(replaced).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        QFile::remove(f.folder() + "/new.mdb");
    }
    auto copy = Db_engine::OpenDatabase(replaced, false, true, "");
    EXPECT_EQ(Items(*copy), 4);
}

// Runs work in a child process that is killed as it first writes into its temporary copy after the copy's start;
// true when the kill came there.
bool Killed_while_writing_its_copy(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        Faulty_vfs vfs;
        vfs.fail_writes([](const QString& file, qint64 offset, int) {
            if (Is_temp_copy(file) && offset > 0) ::_exit(0);
            return SQLITE_OK;
        });
        try {
            work();
        } catch (...) {
        }
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A Save as killed while it wrote its copy leaves a temporary named after the file chosen, in its folder: the next
// start removes it, wherever it lies, and a file of the user's of a like name beside it stays.
TEST(Db_password, WhatAKilledSaveAsLeftIsRemovedAtTheNextStart) {
    Temp_database f;
    Fill(f);
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath("copy.mdb");
    ASSERT_TRUE(Killed_while_writing_its_copy([&] { f.open(false)->SaveCopyAs(chosen); }));
    const QStringList left = QDir(elsewhere.path()).entryList({"copy.mdb.~*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    const QString users = elsewhere.filePath("copy.mdb.~Ab12Cd");
    {
        QFile mine(users);
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("the user's");
    }
    // What the child noted, the next start takes over.
    Leave_as_an_ended_run_left({elsewhere.filePath(left[0])});
    const QStringList leftovers = dbi::Leftover_files(f.path());
    EXPECT_EQ(leftovers, QStringList{elsewhere.filePath(left[0])});
    for (const QString& file : leftovers) EXPECT_TRUE(dbi::Remove_leftover(file));
    EXPECT_EQ(Files_in(elsewhere.path()), QStringList{"copy.mdb.~Ab12Cd"});
    EXPECT_EQ(Bytes(users), "the user's");
}

// The process killed while the new file is being written: the database opens with its old password and holds every
// item; what the change left beside it is recognised as a leftover for the next start to remove.
TEST(Db_password, KilledMidwayOpensWithTheOldPassword) {
    Temp_database::Options o;
    o.password = "old";
    Temp_database f(o);
    Fill(f);
    EXPECT_TRUE(Killed_while_writing_its_copy([&] { Db_engine::ChangePassword(f.path(), "old", "new"); }));
    auto db = Db_engine::OpenDatabase(f.path(), false, true, "old");
    EXPECT_EQ(Items(*db), 4);
    // What the child noted, the next start takes over.
    const QStringList left = QDir(f.folder()).entryList({"*.~*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(left.size(), 1);
    Leave_as_an_ended_run_left({f.folder() + "/" + left[0]});
    EXPECT_EQ(dbi::Leftover_files(f.path()).size(), 1);
}

// A reader of another thread finishes what it reads before the change closes its connection; afterwards it reads the
// file on the new password without being opened again by its owner.
TEST(Db_password, AReaderOfAnotherThreadFinishesFirstAndFollows) {
    Temp_database f;
    Fill(f);
    auto reader = Db_engine::OpenReader({f.path(), QString()});
    std::atomic<bool> reading{false}, changed{false};
    std::atomic<bool> read_before_change{false};
    std::thread thread([&] {
        const std::unique_lock<std::mutex> use = reader->LockForUse();
        reading = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        read_before_change = !changed && Items(*reader) == 4;
    });
    while (!reading) std::this_thread::yield();
    Db_engine::ChangePassword(f.path(), "", "secret");
    changed = true;
    thread.join();
    EXPECT_TRUE(read_before_change);
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(f.path()));
    EXPECT_EQ(Items(*reader), 4);
}

// A reader that lets the file go while the change waits for it (closing its connection under its lock, as the
// tables' reader does) stays closed: the change opens again only the connections open once it holds them.
TEST(Db_password, AReaderClosedWhileTheChangeWaitsForItStaysClosed) {
    Temp_database f;
    Fill(f);
    auto reader = Db_engine::OpenReader({f.path(), QString()});
    auto change = Db_engine::BeginPasswordChange(f.path(), "", "secret");
    change->Copy([](double) {});
    std::atomic<bool> holding{false};
    std::thread thread([&] {
        const std::unique_lock<std::mutex> use = reader->LockForUse();
        holding = true;
        // Long enough for the change to reach its wait for this connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reader->Close();
    });
    while (!holding) std::this_thread::yield();
    change->Commit();
    thread.join();
    EXPECT_FALSE(reader->IsOpen());
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(f.path()));
    // Nothing holds the file: it opens alone on the new password.
    EXPECT_NO_THROW(Db_engine::OpenDatabase(f.path(), true, false, "secret"));
}

// The copy is made while the connections go on; what another connection wrote meanwhile would be missing from it,
// so the swap is refused and the file keeps its password and the write.
TEST(Db_password, AWriteDuringTheCopyCancelsTheSwap) {
    Temp_database f;
    Fill(f);
    auto other = f.open(false);
    auto change = Db_engine::BeginPasswordChange(f.path(), "", "secret");
    change->Copy([](double) {});
    other->Execute("insert into repos (collection, cat, item_title) values ('Books', 'novels', 'Sanditon')");
    EXPECT_EQ(Failure_number([&] { change->Commit(); }), Db_err::locked);
    change.reset();
    EXPECT_TRUE(Db_engine::IsPlainDatabaseFile(f.path()));
    EXPECT_EQ(Items(*other), 5);
    EXPECT_EQ(Files_in(f.folder()).size(), 1);
}
