// Files that are not what they seem: links planted where a copy goes, pipes named as databases, a holder that
// watches its file being renamed, and the private temporary folders of runs that never ended.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>

#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/program_folder.h"
#include "support/test_db.h"

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

TEST(Hostile_files, SaveAsRefusesATargetThatIsASymbolicLinkAndWritesNothingThroughIt) {
    Temp_database db;
    db.add_item({"Books", "Novels", "Dune", "Herbert"});
    QTemporaryDir shared;
    const QString victim = shared.filePath("victim.txt");
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the other user's file");
    }
    const QString planted = shared.filePath("copy.mdb");
    ASSERT_EQ(::symlink(Native(victim).constData(), Native(planted).constData()), 0);

    const auto open = db.open();
    try {
        open->SaveCopyAs(planted);
        ADD_FAILURE() << "the copy was written through the link";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::cannot_open);
        EXPECT_TRUE(e.description().contains("symbolic link")) << e.description().toStdString();
    }
    EXPECT_EQ(Bytes(victim), "the other user's file");
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(QDir(shared.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size(), 2)
        << "no temporary file left";
}

// A named pipe has no writer, so opening it for reading waits for ever: the start hung with no window.
TEST(Hostile_files, AFileThatIsNoRegularFileIsRefusedAtOnce) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.mdb");
    ASSERT_EQ(::mkfifo(Native(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/null")}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(20);
            int code = 1;
            try {
                Db_engine::OpenDatabase(path, false, false, "");
            } catch (const App_error& e) {
                code = e.number() == Db_err::cannot_open && e.description().contains("not a regular file") ? 0 : 2;
            }
            ::_exit(code);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << path.toStdString() << (WIFSIGNALED(status) ? ": hung until the alarm" : ": not refused as it should be");
    }
}

// Another process holding the file sees where it went: a move, not a deletion.
TEST(Hostile_files, RenamingWithoutReplacingIsOneRenameThatAHolderSeesAsAMove) {
    QTemporaryDir dir;
    const QString from = dir.filePath("a.mdb"), to = dir.filePath("b.mdb"), taken = dir.filePath("c.mdb");
    for (const QString& p : {from, taken}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(p.toUtf8());
    }
    const int held = ::open(Native(from).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(dbi::Rename_no_replace(from, to));
    char target[4096] = {};
    const ssize_t n =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(held)).constData(), target, sizeof target - 1);
    ::close(held);
    EXPECT_EQ(QString::fromUtf8(target, int(n)), to);
    EXPECT_FALSE(QFileInfo::exists(from));

    // A name that is taken stays with its file.
    EXPECT_FALSE(dbi::Rename_no_replace(to, taken));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(Bytes(taken), taken.toUtf8());
    EXPECT_EQ(Bytes(to), from.toUtf8());
}

class Private_temp_folders : public ::testing::Test {
protected:
    void SetUp() override {
        old_tmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
        Remove_private_temp_folder();
    }
    void TearDown() override {
        Remove_private_temp_folder();
        qputenv("TMPDIR", old_tmp_);
    }
    // A folder as a run that was killed leaves it: the export in it, nobody holding its lock.
    QString Left_by_a_killed_run(const QByteArray& text) {
        QByteArray templ = Native(tmp_.path() + QString("/orvane-private-%1-XXXXXX").arg(::getuid()));
        EXPECT_NE(::mkdtemp(templ.data()), nullptr);
        const QString folder = QFile::decodeName(templ);
        QDir().mkpath(folder + "/pictures");
        QFile f(folder + "/TMP.txt");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        QFile::copy(folder + "/TMP.txt", folder + "/pictures/a.txt");
        return folder;
    }
    QStringList Folders() const {
        return QDir(tmp_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir tmp_;
    QByteArray old_tmp_;
};

TEST_F(Private_temp_folders, ALaterStartRemovesWhatAKilledRunLeftAndOverwritesItFirst) {
    const QString stale = Left_by_a_killed_run("Dear diary, the secret is 42");
    // Held open, the export shows what became of its bytes once its name has gone.
    const int export_fd = ::open(Native(stale + "/TMP.txt").constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(export_fd, 0);

    const QString mine = Private_temp_folder();
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_EQ(QFileInfo(mine).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    Remove_stale_private_temp_folders();

    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo(mine).isDir()) << "the folder of the running program stays";
    char buffer[64] = {};
    const ssize_t n = ::pread(export_fd, buffer, sizeof buffer, 0);
    ::close(export_fd);
    EXPECT_EQ(QByteArray(buffer, int(n)), QByteArray(28, '\0'));

    Remove_private_temp_folder();
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_TRUE(Folders().isEmpty()) << Folders().join(", ").toStdString();
}

TEST_F(Private_temp_folders, FoldersOfRunningProgramsAndLinksStayAsTheyAre) {
    // Another running program holds its folder's lock.
    const QString running = Left_by_a_killed_run("in use");
    const int lock = ::open(Native(running).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // A link named as such a folder leads elsewhere: what it leads to is not ours to empty.
    QTemporaryDir elsewhere;
    QFile::copy(running + "/TMP.txt", elsewhere.filePath("keep.txt"));
    const QString link = tmp_.path() + QString("/orvane-private-%1-linked").arg(::getuid());
    ASSERT_EQ(::symlink(Native(elsewhere.path()).constData(), Native(link).constData()), 0);

    Remove_stale_private_temp_folders();
    ::close(lock);
    EXPECT_EQ(Bytes(running + "/TMP.txt"), "in use");
    EXPECT_EQ(Bytes(elsewhere.filePath("keep.txt")), "in use");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

}  // namespace
