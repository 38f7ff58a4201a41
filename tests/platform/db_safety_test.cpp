/*
 * Drives the database engine through real files on disk and checks that copying, password changes,
 * failed writes and foreign files neither lose data nor leave stray files. The engine's results
 * are compared with three outside views: raw bytes and folder listings, file attributes from stat,
 * and a separate SQLite connection through Plain_sqlite. Faults are injected through Faulty_vfs,
 * and errors are compared by number through Failure_number. Several tests take a snapshot first,
 * run the operation in an inner scope so that its connection is closed, and only then compare.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/db_engine.h"
#include "support/faulty_vfs.h"
#include "support/plain_sqlite.h"
#include "support/test_db.h"

namespace {

// Gives 0 when f ends normally, so a test expecting an error number also fails if nothing was
// thrown. Exceptions other than App_error pass through to the test.
int Failure_number(const std::function<void()>& f) {
    try {
        f();
    } catch (const App_error& e) {
        return e.number();
    }
    return 0;
}

// A file that cannot be opened reads as empty, the same as a file of no length.
QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden and system entries are included so that no leftover working file escapes the comparison,
// and sorting by name makes the lists comparable. Symbolic links to files are listed too, which
// the link test relies on.
QStringList Files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

qint64 Rows(Database& db, const QString& table) {
    return db.OpenRecordset(table)->RecordCount();
}

struct stat Stat(const QString& path) {
    // Zeroed first, so a path that stat cannot reach gives all zeros rather than stray values.
    // stat follows symbolic links.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

// An organiser database whose header carries values of its own, as a user or another tool may have set them.
QString Make_marked_database(const QString& folder, const QString& password, int page_size, int auto_vacuum) {
    const QString path = folder + "/marked.mdb";
    QStringList statements;
    // Page size and auto-vacuum mode must come before anything that writes the file, because
    // SQLite settles them when the database is first created. A page_size of 0 leaves the choice
    // to the engine.
    if (page_size) statements << QString("PRAGMA page_size=%1").arg(page_size);
    statements << QString("PRAGMA auto_vacuum=%1").arg(auto_vacuum) << "PRAGMA user_version=42"
               << "PRAGMA application_id=1330795086";
    statements << Db_engine::OrganiserSchema();
    Db_engine::CreateDatabase(path, password, statements);
    auto db = Db_engine::OpenDatabase(path, false, false, password);
    for (int i = 0; i < 30; ++i)
        db->Execute("insert into repos (collection, item_title) values ('Books', ?)", {QString("T%1").arg(i)});
    // Removes T1 and T10 to T19, 11 of the 30 rows, so 19 remain for the copy to carry over.
    db->Execute("delete from repos where item_title like 'T1*'");
    return path;
}

// The page size the engine gives a new plain file.
QString New_plain_page_size(const QString& folder) {
    // Measured rather than written as a constant, so the expectation follows the SQLite library in
    // use. The file is removed again so that the folder is left as it was.
    const QString path = folder + "/new.mdb";
    Db_engine::CreateDatabase(path, QString(), {"CREATE TABLE t(x)"});
    const QString size = Plain_sqlite(path, QString()).value("PRAGMA page_size");
    QFile::remove(path);
    return size;
}

TEST(DbSafety, CopiesKeepTheValuesInTheFileHeader) {
    struct Case {
        const char* name;
        QString password;
        QString new_password;  // what the copy gets
        int page_size;         // 0: the encryption's own
        int auto_vacuum;
        bool by_password_change;
    };
    const Case cases[] = {
        {"plain compaction", "", "", 8192, 1, false},
        {"encrypted compaction", "pw", "pw", 0, 2, false},
        {"password set", "", "pw", 4096, 1, true},
        {"password removed", "pw", "", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString source = Make_marked_database(dir.path(), c.password, c.page_size, c.auto_vacuum);
        QString copy = dir.path() + "/copy.mdb";
        if (c.by_password_change) {
            // The connection is a temporary that ends with this statement, so the file is closed
            // before Plain_sqlite opens it below.
            Db_engine::OpenDatabase(source, true, false, c.password)->NewPassword(c.password, c.new_password);
            // A password change rewrites the database under its own path, so the result to inspect
            // is the source itself.
            copy = source;
        } else {
            Db_engine::CompactDatabase(source, copy, c.password);
        }
        Plain_sqlite file(copy, c.new_password);
        EXPECT_EQ(file.value("PRAGMA user_version"), "42");
        EXPECT_EQ(file.value("PRAGMA application_id"), "1330795086");
        EXPECT_EQ(file.value("PRAGMA auto_vacuum"), QString::number(c.auto_vacuum));
        // Encrypted files have the page size of the encryption; a plain copy of a plain file keeps the size of its
        // source, and one of an encrypted file gets the size of a new plain file.
        const QString expected_page = !c.new_password.isEmpty() ? "1024"
                                      : c.password.isEmpty()    ? QString::number(c.page_size)
                                                                : New_plain_page_size(dir.path());
        // Plain compaction expects its source's 8192. Setting a password turns 4096 into 1024,
        // encrypted compaction also ends at 1024, and removing the password gives whatever
        // New_plain_page_size measures.
        EXPECT_EQ(file.value("PRAGMA page_size"), expected_page);
        EXPECT_EQ(file.value("select count(*) from repos"), "19");
    }
}

TEST(DbSafety, FullDiskWhileCopyingIsDiskFullAndLeavesNothingBehind) {
    Temp_database f({"pw"});
    for (int i = 0; i < 40; ++i) f.add_item({"Books", "x", QString("T%1").arg(i)});
    const QByteArray before = f.bytes();
    Faulty_vfs vfs;
    // Only writes to files that Is_temp_copy accepts fail, so the source stays readable and the
    // error must come from writing the copy.
    vfs.fail_writes([](const QString& file, qint64, int) { return Is_temp_copy(file) ? SQLITE_FULL : SQLITE_OK; });
    EXPECT_EQ(Failure_number([&] { Db_engine::CompactDatabase(f.path(), f.path() + ".tmp", "pw"); }),
              Db_err::disk_full);
    {
        auto db = f.open(true);
        EXPECT_EQ(Failure_number([&] { db->NewPassword("pw", "new"); }), Db_err::disk_full);
        // The connection goes on with the file as it was.
        EXPECT_EQ(Rows(*db, "repos"), 40);
    }
    // Proves that the injected fault was really hit, so the disk_full results above do not rest on
    // some other cause.
    EXPECT_GT(vfs.failed_writes(), 0);
    // Neither the compaction's target nor a working copy of the password change may remain beside
    // the database.
    EXPECT_EQ(Files_in(f.folder()), QStringList{"items.mdb"});
    EXPECT_EQ(f.bytes(), before);
}

TEST(DbSafety, ACopyOfAnEncryptedDatabaseThatShowsAPlainHeaderIsRefused) {
    // The engine here writes the copy's first bytes in the clear while reading back what it meant to write, so
    // the copy opens with its key: only the look at the file itself can tell.
    Temp_database f({"pw"});
    f.add_item({"Books", "x", "secret title"});
    const QByteArray before = f.bytes();
    Faulty_vfs vfs;
    vfs.plain_header_on_disk(Is_temp_copy);
    const QString target = f.path() + ".tmp";
    EXPECT_EQ(Failure_number([&] { Db_engine::CompactDatabase(f.path(), target, "pw"); }), Db_err::reserved);
    EXPECT_FALSE(QFileInfo::exists(target));
    {
        // The password change must make the same check on its copy before that copy takes the
        // place of the original.
        auto db = f.open(true);
        EXPECT_EQ(Failure_number([&] { db->NewPassword("pw", "other"); }), Db_err::reserved);
    }
    EXPECT_EQ(Files_in(f.folder()), QStringList{"items.mdb"});
    EXPECT_EQ(f.bytes(), before);
    // The old password still opens the file, so the refused change to "other" took no effect.
    EXPECT_EQ(Rows(*Db_engine::OpenDatabase(f.path(), false, false, "pw"), "repos"), 1);
}

TEST(DbSafety, TransactionRolledBackByTheEngineIsKnown) {
    Temp_database f;
    f.add_gen_param("kept", "1");
    Faulty_vfs vfs;
    // Opened after the Faulty_vfs exists, because SQLite ties a connection to its VFS at opening.
    auto db = f.open(false);
    // Failing the rollback journal hits the transaction before its changes can reach the database
    // file. A full disk is one of the errors on which SQLite may roll back the whole transaction
    // by itself.
    vfs.fail_writes([](const QString& file, qint64, int) {
        return file.endsWith(QLatin1String("-journal")) ? SQLITE_FULL : SQLITE_OK;
    });
    // Two levels are begun so that the test also shows what happens to the outer one when the
    // engine drops everything at once.
    db->BeginTrans();
    db->BeginTrans();
    EXPECT_EQ(Failure_number([&] { db->Execute("insert into gen_params (param, value) values ('a', '1')"); }),
              Db_err::disk_full);
    // With writes working again, the refusals that follow can only come from the state of the
    // transaction, not from the disk.
    vfs.fail_writes(nullptr);
    // The engine rolled everything back: nothing runs (and is committed) on its own until the caller rolls back.
    EXPECT_EQ(Failure_number([&] { db->Execute("insert into gen_params (param, value) values ('b', '1')"); }),
              Db_err::invalid_operation);
    EXPECT_EQ(Failure_number([&] { db->OpenRecordset("select * from gen_params"); }), Db_err::invalid_operation);
    EXPECT_EQ(Failure_number([&] { db->CommitTrans(); }), Db_err::invalid_operation);
    // The depth still counts both begins although SQLite has no transaction left. The caller owes
    // one Rollback for each, and neither of them may throw.
    EXPECT_EQ(db->TransactionDepth(), 2);
    EXPECT_NO_THROW(db->Rollback());
    EXPECT_NO_THROW(db->Rollback());
    EXPECT_EQ(db->TransactionDepth(), 0);
    // Only "kept" is there: "a" was rolled back and "b" was refused.
    EXPECT_EQ(Rows(*db, "gen_params"), 1);
    // The connection works as before.
    db->BeginTrans();
    db->Execute("insert into gen_params (param, value) values ('c', '1')");
    db->CommitTrans();
    EXPECT_EQ(Rows(*db, "gen_params"), 2);
}

TEST(DbSafety, StandardToolsAcceptOurIndexesAndWeFindTheRightRowsAfterTheirRebuild) {
    struct Lookup {
        const char* title;
        // Empty when nothing may match. "ÖL" finds "Öl" because only the L differs, an ASCII
        // letter, while "Ärger" finds nothing because the stored "ärger" differs in a letter
        // outside ASCII.
        QStringList found;
    };
    // Text comparison in SQL ignores the case of ASCII letters, as every tool that opens the file does.
    const Lookup lookups[] = {
        {"Äb", {"Äb"}}, {"äa", {"äa"}},       {"Éclair", {"Éclair"}}, {"éclair", {"éclair"}},
        {"ÖL", {"Öl"}}, {"zebra", {"Zebra"}}, {"APFEL", {"apfel"}},   {"Ärger", {}},
    };
    for (const QString& password : {QString(), QString("pw")}) {
        SCOPED_TRACE(password.toStdString());
        Temp_database::Options o;
        o.password = password;
        Temp_database f(o);
        for (const char* t : {"Äb", "äa", "Éclair", "éclair", "Öl", "Zebra", "apfel", "ärger", "Ab", "ba"})
            f.add_item({"Books", "x", QString::fromUtf8(t)});
        // Opens a connection of its own on each call, since the file is replaced between the two
        // calls.
        const auto check = [&] {
            auto db = f.open();
            for (const Lookup& l : lookups) {
                const auto rs = db->OpenRecordset("select item_title from repos where item_title = ? order by 1",
                                                  {QString::fromUtf8(l.title)});
                QStringList titles;
                for (; !rs->Eof(); rs->MoveNext()) titles << rs->Field(0).toString();
                EXPECT_EQ(titles, l.found) << l.title;
            }
            // The unique index refuses what the comparison calls equal.
            EXPECT_EQ(Failure_number([&] {
                          // Differs from the stored Books, x, Zebra only in the case of ASCII
                          // letters, so it must count as a duplicate.
                          db->Execute("insert into repos (collection, cat, item_title) values ('BOOKS', 'X', 'ZEBRA')");
                      }),
                      Db_err::duplicate_key);
        };
        {
            Plain_sqlite tool(f.path(), password);
            // Before REINDEX this judges the indexes as the engine wrote them. Afterwards they are
            // the tool's own work, and check() shows that the engine can search those as well.
            EXPECT_EQ(tool.column("PRAGMA integrity_check"), QStringList{"ok"});
            tool.exec("REINDEX");
            EXPECT_EQ(tool.column("PRAGMA integrity_check"), QStringList{"ok"});
        }
        check();
        // Compaction rebuilds the indexes as it copies; the tools still agree.
        Db_engine::CompactDatabase(f.path(), f.path() + ".c", password);
        // QFile::rename does not overwrite an existing file, so the old one has to go first. A
        // failure stops the test, as the later steps would not be looking at the compacted file.
        ASSERT_TRUE(QFile::remove(f.path()));
        ASSERT_TRUE(QFile::rename(f.path() + ".c", f.path()));
        {
            Plain_sqlite tool(f.path(), password);
            EXPECT_EQ(tool.column("PRAGMA integrity_check"), QStringList{"ok"});
        }
        check();
    }
}

TEST(DbSafety, PasswordChangeThroughALinkRewritesTheFileItLeadsTo) {
    Temp_database f;
    f.add_item({"Books", "x", "Dune"});
    QTemporaryDir other;
    const QString link = other.path() + "/link.mdb";
    ASSERT_EQ(::symlink(QFile::encodeName(f.path()).constData(), QFile::encodeName(link).constData()), 0);
    {
        auto db = Db_engine::OpenDatabase(link, true, false, "");
        db->NewPassword("", "pw");
        // The connection that changed the password goes on working with the rewritten file.
        EXPECT_EQ(Rows(*db, "repos"), 1);
    }
    // The link must survive as a link: replacing it with the new file would leave the real
    // database unencrypted under its own name.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), f.path());
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(f.path()));
    // A working copy may be left neither beside the link nor beside the file it leads to.
    EXPECT_EQ(Files_in(other.path()), QStringList{"link.mdb"});
    EXPECT_EQ(Files_in(f.folder()), QStringList{"items.mdb"});
    EXPECT_EQ(Rows(*Db_engine::OpenDatabase(link, false, false, "pw"), "repos"), 1);
}

TEST(DbSafety, PasswordIsNotSetOnAFileWithOtherNames) {
    Temp_database f;
    f.add_item({"Books", "x", "Dune"});
    const QString second = f.folder() + "/second.mdb";
    // A hard link gives the same inode a second name. A password change puts a new file in place
    // of the old, so the second name would keep the unencrypted data.
    ASSERT_EQ(::link(QFile::encodeName(f.path()).constData(), QFile::encodeName(second).constData()), 0);
    const QByteArray before = f.bytes();
    {
        auto db = f.open(true);
        EXPECT_EQ(Failure_number([&] { db->NewPassword("", "pw"); }), Db_err::invalid_operation);
        EXPECT_EQ(Rows(*db, "repos"), 1);
    }
    EXPECT_EQ(f.bytes(), before);
    // Both names still lead to one file, so the refusal came before anything was replaced.
    EXPECT_EQ(Stat(f.path()).st_ino, Stat(second).st_ino);
    EXPECT_EQ(Stat(f.path()).st_nlink, 2u);
}

TEST(DbSafety, NewDatabasesArePrivateAndRewritesKeepOwnerGroupAndMode) {
    QTemporaryDir dir;
    // A mask of 022 leaves the owner's bits alone and lets others read, so the 0600 below must
    // come from the engine. The mask belongs to the whole process and is therefore put back right
    // after.
    const mode_t old_mask = ::umask(022);
    const QString path = dir.path() + "/new.mdb";
    Db_engine::CreateDatabase(path, "");
    ::umask(old_mask);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0600u);

    // Differs from the 0600 of a new file, so a rewrite that failed to carry the mode over would
    // show.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    // Another owner and group where the system lets the test give them (as the superuser).
    const bool other_owner = ::chown(QFile::encodeName(path).constData(), 4321, 4322) == 0;
    const struct stat before = Stat(path);
    Db_engine::OpenDatabase(path, true, false, "")->NewPassword("", "pw");
    const struct stat after = Stat(path);
    // A new inode shows that the file was replaced, not changed in place, so mode, owner and group
    // had to be copied across.
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // The comparisons above hold whether or not chown worked; only the check for the foreign owner
    // itself needs it.
    if (!other_owner) GTEST_SKIP() << "owner and group could not be changed here";
    EXPECT_EQ(after.st_uid, 4321u);
}

TEST(DbSafety, ForeignFilesAreToldApartWithoutBeingChanged) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QStringList statements;
        QString problem;  // "" for a database of ours
    };
    const QString schema = Db_engine::OrganiserSchema().join(";");
    const Case cases[] = {
        {"ours", {schema}, ""},
        {"ours with extras", {"PRAGMA user_version=3", schema, "CREATE TABLE extra(x)"}, ""},
        {"notes", {"CREATE TABLE notes(body TEXT)"}, "it has no table 'repos'"},
        {"other repos",
         {"CREATE TABLE repos(id INTEGER PRIMARY KEY, url TEXT)", "CREATE TABLE gen_params(param, value)"},
         "its table 'repos' has no column 'item_nr'"},
        {"log", {"PRAGMA journal_mode=WAL", schema}, "write-ahead log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.path() + "/" + c.name + ".db";
        {
            Plain_sqlite tool(path);
            for (const QString& s : c.statements) tool.exec(s);
        }
        const QByteArray before = Bytes(path);
        // The cases share one folder, which gains a file with each, so the list is taken anew
        // every time.
        const QStringList files = Files_in(dir.path());
        const QString problem = Db_engine::OrganiserFileProblem(path, "");
        if (c.problem.isEmpty()) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_TRUE(problem.contains(c.problem)) << problem.toStdString();
        }
        EXPECT_EQ(Bytes(path), before);
        // Also catches the -wal and -shm files that SQLite would create beside a write-ahead log
        // database on reading it.
        EXPECT_EQ(Files_in(dir.path()), files);
        // Opening for the upgrade makes the same checks first, and only a file of ours comes back open.
        QString open_problem;
        const auto db = Db_engine::OpenOrganiserDatabase(path, "", &open_problem);
        EXPECT_EQ(open_problem, problem);
        EXPECT_EQ(db != nullptr, problem.isEmpty());
        if (db) {
            EXPECT_TRUE(db->Exclusive());
        }
        EXPECT_EQ(Bytes(path), before);
        EXPECT_EQ(Files_in(dir.path()), files);
    }
    Temp_database encrypted({"pw"});
    EXPECT_EQ(Db_engine::OrganiserFileProblem(encrypted.path(), "pw"), "");
    QString problem;
    EXPECT_TRUE(Db_engine::OpenOrganiserDatabase(encrypted.path(), "pw", &problem));
    // A wrong password is raised as an error, not reported through the problem text, so a caller
    // can tell it from a foreign file.
    EXPECT_EQ(Failure_number([&] { Db_engine::OpenOrganiserDatabase(encrypted.path(), "wrong", &problem); }),
              Db_err::not_valid_password);
    EXPECT_EQ(Failure_number([&] { Db_engine::OrganiserFileProblem(encrypted.path(), "wrong"); }),
              Db_err::not_valid_password);
    // An encrypted file asked about without a password gives a different number from one asked
    // about with a wrong password.
    EXPECT_EQ(Failure_number([&] { Db_engine::OrganiserFileProblem(encrypted.path(), ""); }), Db_err::invalid_argument);
}

}  // namespace
