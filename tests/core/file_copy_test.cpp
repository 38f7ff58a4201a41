/*
 * Checks copying and replacing of files in a temporary folder: contents, time, mode, owner and
 * group, the numbers and messages given on failure, and what a process killed midway leaves
 * behind. The fixture makes and reads small files and collects the messages the program would
 * show. Two tests start this same executable again with a filter that picks one child test and an
 * environment variable that names its target; without the variable the child tests skip. Separate
 * processes are needed because one child kills itself and the other puts a system-call filter on
 * itself that cannot be taken off.
 */
#include "core/file_copy.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

#include "core/database.h"
#include "platform/db_files.h"
#include "platform/program_folder.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Members are destroyed in reverse order, so the folder with its files goes first and the program
// environment last.
class File_copy : public ::testing::Test {
protected:
    // Makes or truncates the file and returns its full path. The file is closed when f goes out of
    // scope on return, so callers see the bytes on disk.
    QString Write(const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Gives a marker text for a file that cannot be opened, so a missing file is not taken for an
    // empty one.
    QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Finds out by trial whether permissions bind this user: it takes the write right from a
    // folder of its own and asks if it is still writable, which is so for the superuser.
    bool Privileged() const {
        QTemporaryDir probe;
        QFile::setPermissions(probe.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const bool writable = QFileInfo(probe.path()).isWritable();
        QFile::setPermissions(probe.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return writable;
    }
    Temp_program_env env;
    Scripted_answerer answers;
    QTemporaryDir dir;
};

TEST_F(File_copy, CopiesReplacesAndKeepsTheTimeAndMode) {
    // The name holds spaces, a semicolon, a command substitution and quotes, so a copy that passed
    // it unquoted through a shell would fail here.
    const QString source = Write("a b; $(x) 'q'.dat", "new contents");
    // Mode 0600 differs from the 0644 that the target gets under the common umask 022, so the mode
    // check below shows that it came from the source.
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile src(source);
    ASSERT_TRUE(src.open(QIODevice::ReadWrite));
    // With a time three days back, a copy stamped with the current time would fail Copy_verified.
    src.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
    src.close();
    const QString target = Write("target.dat", "old");
    EXPECT_TRUE(Copy_file(source, target));
    EXPECT_EQ(Read(target), "new contents");
    EXPECT_TRUE(Copy_verified(source, target));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Hidden files are listed too, since a leftover starting with a dot would otherwise not be
    // counted; the two are source and target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << "no temporary file is left";
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(File_copy, FailuresAreReportedAndNeverDamageTheTarget) {
    const QString source = Write("s.dat", "data");
    const QString target = Write("t.dat", "keep me");
    struct Case {
        QString source;
        QString target;
        int number;
    };
    // In order: no source, no folder for the target, and a folder given as the source.
    const Case cases[] = {
        {dir.filePath("missing.dat"), target, Copy_err::file_not_found},
        {source, dir.filePath("no/such/folder/t.dat"), Copy_err::path_not_found},
        {dir.path(), target, Copy_err::path_file_access},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(Copy_file_direct(c.source, c.target, &why), c.number) << c.target.toStdString();
        EXPECT_FALSE(why.isEmpty());
    }
    // From here on told receives the messages instead of the fixture's answerer, so its count
    // covers this one copy.
    Scripted_answerer told;
    EXPECT_FALSE(Copy_file(dir.filePath("missing.dat"), target));
    ASSERT_EQ(told.messages.size(), 1);
    EXPECT_TRUE(told.messages[0].startsWith("Error 53 - ")) << told.messages[0].toStdString();
    EXPECT_TRUE(told.messages[0].endsWith("\r\nFile: " + dir.filePath("missing.dat")));
    EXPECT_EQ(Read(target), "keep me");
    Set_dialog_answerer(&answers);
}

TEST_F(File_copy, AReadOnlyFolderFallsBackAndThenSaysItCouldNotCopy) {
    if (Privileged()) GTEST_SKIP() << "running with rights that ignore permissions";
    const QString source = Write("s.dat", "data");
    QTemporaryDir locked;
    // Read and search rights without write: no file can be created in the folder.
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(Copy_file(source, locked.path() + "/t.dat"));
    EXPECT_EQ(answers.messages, QStringList({"Unable to copy file \"" + source + "\""}));
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(File_copy, VerificationWantsTheSameSizeAndNearlyTheSameTime) {
    const QString source = Write("s.dat", "data");
    const QString same = Write("same.dat", "data");
    const QString longer = Write("longer.dat", "data and more");
    const QDateTime t = QFileInfo(source).lastModified();
    // The file of equal size is set one second later than the source, and the longer one (13 bytes
    // against 4) to the same time, so only its size can make it fail.
    for (const auto& [path, shift] : {std::pair{same, 1}, std::pair{longer, 0}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(t.addSecs(shift), QFileDevice::FileModificationTime);
    }
    EXPECT_TRUE(Copy_verified(source, same));
    EXPECT_FALSE(Copy_verified(source, longer));
    EXPECT_FALSE(Copy_verified(source, dir.filePath("none.dat")));
    QFile f(same);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Size is still equal, so the refusal comes from the time alone: one second apart passes,
    // three do not.
    f.setFileTime(t.addSecs(3), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_FALSE(Copy_verified(source, same));
}

// The open database is copied by the engine, so the copy is a whole database even while it is in use.
TEST_F(File_copy, TheOpenDatabaseIsCopiedByTheEngine) {
    Temp_database::Options o;
    o.password = "Secret1";
    Temp_database db(o);
    db.add_item({"Books", "novels", "Dune"});
    db.open_as_glb();
    // The target already exists as a plain file, so the engine's copy must also replace it.
    const QString target = Write("copy.mdb", "an older file");
    EXPECT_TRUE(Copy_file(db.path(), target)) << answers.messages.join("|").toStdString();
    EXPECT_FALSE(dbi::Has_plain_header(target)) << "the copy stays encrypted";
    // Opening with the source's password and reading the row back shows that the copy is complete
    // and kept its key.
    auto copy = Db_engine::OpenDatabase(target, false, true, "Secret1");
    Recordset_ptr rs = copy->OpenRecordset("select item_title from repos");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Field("item_title").toString(), "Dune");
}

// A group the file may be given by this user other than the one its new files get: any group for the superuser,
// else one of the user's other groups; nullopt when the user has none.
std::optional<gid_t> Another_group() {
    // The superuser may give a file any group number, even one no group has.
    if (::geteuid() == 0) return gid_t(12346);
    // The first call only asks for the count. A failure returns -1, which max turns into 0; cast
    // directly it would become a huge size.
    std::vector<gid_t> groups(size_t(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(size_t(std::max(::getgroups(int(groups.size()), groups.data()), 0)));
    for (const gid_t g : groups) {
        if (g != ::getegid()) return g;
    }
    return std::nullopt;
}

// A replaced file keeps its mode, and its owner and group where the user may give them back, whoever runs the program.
TEST_F(File_copy, AReplacedFileKeepsItsModeOwnerAndGroup) {
    const std::optional<gid_t> group = Another_group();
    // None of these is 0644, the mode a new file gets under the common umask 022.
    for (const mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0751), mode_t(0600)}) {
        SCOPED_TRACE(mode);
        const QString target = Write("kept.txt", "old");
        const QByteArray name = QFile::encodeName(target);
        ASSERT_EQ(::chmod(name.constData(), mode), 0);
        if (group) {
            // An ordinary user cannot give a file away, so uid -1 tells chown to leave the owner
            // as it is.
            ASSERT_EQ(::chown(name.constData(), ::geteuid() == 0 ? 12345 : uid_t(-1), *group), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(name.constData(), &before), 0);
        QString why;
        ASSERT_EQ(Replace_file_contents(target, "new", &why), 0) << why.toStdString();
        EXPECT_EQ(Read(target), "new");
        struct stat after {};
        ASSERT_EQ(::stat(name.constData(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "the file was replaced, not written in place";
        // The mask 07777 takes in the setuid, setgid and sticky bits, so the replacement may not
        // add those either.
        EXPECT_EQ(after.st_mode & 07777, mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        // Otherwise the next round's Write would reuse this file with the owner and group already
        // changed.
        ASSERT_TRUE(QFile::remove(target));
    }
    // Skips only after the loop, so mode and owner are checked even without a second group.
    if (!group) GTEST_SKIP() << "the user belongs to no other group: the group was not changed";
}

// The program killed at a replace's last step, before the new file takes the name: what it left beside the file goes
// at the next start, and nothing of the user's.
TEST_F(File_copy, WhatAReplaceKilledMidwayLeavesGoesAtTheNextStart) {
    const QString target = Write("x.jpg", "the picture");
    // Has the same name form as a leftover of y.jpg, so a cleanup going by name alone would delete
    // it.
    const QString users_own = Write(".y.jpg.new-abcdef", "named like one, but the user's");
    QTemporaryDir run_temp;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANE_KILLED_REPLACE", target);
    // The child's private folder lands in run_temp, where the cleanup below can be aimed at it
    // alone.
    environment.insert("TMPDIR", run_temp.path());
    // The child runs its one test whatever sharding or filter this run was given.
    for (const char* name :
         {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "GTEST_FILTER", "GTEST_OUTPUT"})
        environment.remove(name);
    child.setProcessEnvironment(environment);
    child.start(QFile::symLinkTarget("/proc/self/exe"),
                {"--gtest_filter=File_copy_killed.ReplacesAndIsKilledBeforeTheRename"});
    ASSERT_TRUE(child.waitForFinished(30000));
    // QProcess reports an end by signal as CrashExit; a normal exit would mean the child skipped
    // or failed before killing itself.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();
    const QStringList left = QDir(dir.path()).entryList({".x.jpg.new-*"}, QDir::Files | QDir::Hidden);
    // Without a leftover, the checks after the cleanup would prove nothing.
    ASSERT_EQ(left.size(), 1) << "the killed run left its new file";

    const QByteArray old_temp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(run_temp.path()));
    Remove_stale_private_temp_folders();
    // A null array means the variable was not set, an empty one that it was set to nothing; each
    // is put back as it was.
    if (old_temp.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", old_temp);
    }

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".y.jpg.new-abcdef", "x.jpg"}));
    EXPECT_TRUE(QDir(run_temp.path()).entryList({"orvane-private-*"}, QDir::Dirs | QDir::Hidden).isEmpty())
        << "the killed run's own folder went too";
    EXPECT_EQ(Read(target), "the picture");
    EXPECT_EQ(Read(users_own), "named like one, but the user's");
}

// A new file gets the mode the umask gives, and the umask is read without being changed: set to 0 for a moment, it
// would give the files another thread makes meanwhile (the settings writer's) the mode 0666. The child runs with a
// filter that ends it at any change of its umask.
TEST_F(File_copy, ANewFileTakesTheUmaskWhichIsNeverChangedToReadIt) {
    const QString target = dir.filePath("new.txt");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANE_UMASK_TARGET", target);
    for (const char* name :
         {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "GTEST_FILTER", "GTEST_OUTPUT"})
        environment.remove(name);
    child.setProcessEnvironment(environment);
    child.start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=File_copy_umask.WritesANewFile"});
    ASSERT_TRUE(child.waitForFinished(30000));
    const QByteArray out = child.readAllStandardOutput();
    // A skipped child also exits with 0, so its output is looked at before the exit status.
    if (out.contains("[  SKIPPED ]")) GTEST_SKIP() << "the system takes no system-call filter";
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << "the umask was changed to read it";
    ASSERT_EQ(child.exitCode(), 0) << out.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    // 0666 without the bits of 027 is 0640.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Read(target), "text");
}

// The child of the test above.
TEST(File_copy_umask, WritesANewFile) {
    const QString target = qEnvironmentVariable("ORVANE_UMASK_TARGET");
    if (target.isEmpty()) GTEST_SKIP() << "run by ANewFileTakesTheUmaskWhichIsNeverChangedToReadIt";
    ::umask(027);
    // Loads the system call's number; if it is umask, the next statement kills the process, else
    // the jump skips one statement and the call is allowed. The child sets its own umask before
    // this, as afterwards that call would end it.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_umask, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    // Without the no-new-privileges flag the kernel refuses a filter from an ordinary user, so it
    // is set first.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        GTEST_SKIP() << "no system-call filter";
    QString why;
    ASSERT_EQ(Replace_file_contents(target, "text", &why), 0) << why.toStdString();
}

// The child of the test above.
TEST(File_copy_killed, ReplacesAndIsKilledBeforeTheRename) {
    const QString target = qEnvironmentVariable("ORVANE_KILLED_REPLACE");
    if (target.isEmpty()) GTEST_SKIP() << "run by WhatAReplaceKilledMidwayLeavesGoesAtTheNextStart";
    // Uses File_replacer directly, so that the run can stop after the write and before the step
    // that gives the file its name.
    File_replacer out(target);
    QString why;
    ASSERT_EQ(out.Open(&why), 0) << why.toStdString();
    ASSERT_EQ(out.Write("the new picture", &why), 0);
    // SIGKILL cannot be caught, so no destructor runs and out gets no chance to remove its new
    // file.
    std::raise(SIGKILL);
}

}  // namespace
