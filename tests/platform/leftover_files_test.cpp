// What a killed run left beside a database, told apart from the user's files of similar names.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>

#include "platform/db_files.h"
#include "platform/program_folder.h"
#include "support/ended_run.h"

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The temporary files that a run killed midway leaves beside db (one of its compaction file, one with the engine's
// journal beside it), made by a child process; their paths in that order.
QStringList Made_by_a_killed_run(const QString& db, const QString& run_temp) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORVANE_KILLED_RUN_DB", db);
    environment.insert("TMPDIR", run_temp);
    child.setProcessEnvironment(environment);
    child.start(QFile::symLinkTarget("/proc/self/exe"), {"--gtest_filter=Leftover_files_killed.MakesTemporaryFiles"});
    EXPECT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    QStringList made;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("made ")) made << QString::fromUtf8(line.mid(5));
    }
    return made;
}

TEST(Leftover_files, OnlyWhatAKilledRunMadeAndNotedIsRemoved) {
    QTemporaryDir dir, run_temp;
    const QString db = dir.filePath("home.mdb");
    Write(db, "the database");
    ASSERT_TRUE(QDir(dir.path()).mkdir("copies"));
    const QStringList made = Made_by_a_killed_run(db, run_temp.path());
    ASSERT_EQ(made.size(), 6);
    // The second one was replaced since by a file of the user's under its name.
    Write(made[1] + ".new", "the user's file under that name");
    ASSERT_EQ(std::rename(QFile::encodeName(made[1] + ".new").constData(), QFile::encodeName(made[1]).constData()), 0);
    struct Case {
        QString name;
        bool removed;
    };
    const auto name = [](const QString& path) { return QFileInfo(path).fileName(); };
    const QList<Case> cases = {
        {name(made[0]), true},
        {name(made[0]) + "-journal", true},
        {name(made[1]), false},
        {name(made[2]), true},
        {name(made[3]), true},
        // The compaction file of another database in the folder, and a copy that Save as was writing elsewhere.
        {name(made[4]), true},
        {"copies/" + name(made[5]), true},
        {"copies/copy.mdb.~Ab12Cd", false},
        // The user's own files: numbered backups, a note, and names of the very form the program uses.
        {"home.mdb.~1~", false},
        {"home.mdb.~2~", false},
        {"home.mdb.~notes.txt", false},
        {"home.mdb.~Ab12Cd", false},
        {"home.mdb.~Ab12Cd-journal", false},
        {"home.mdb.tmp.~Xy34Zw", false},
        {"home.mdb.tmp", false},
        {"other.mdb.~Zz00Zz", false},
    };
    for (const Case& c : cases) {
        if (!QFileInfo::exists(dir.filePath(c.name))) Write(dir.filePath(c.name), c.name.toUtf8());
    }
    QMap<QString, QByteArray> before;
    for (const Case& c : cases) before[c.name] = Bytes(dir.filePath(c.name));

    Take_over_ended_runs_in(run_temp.path());
    for (const QString& file : dbi::Leftover_files(db)) EXPECT_TRUE(dbi::Remove_leftover(file)) << file.toStdString();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        if (c.removed) {
            EXPECT_FALSE(QFileInfo::exists(dir.filePath(c.name)));
        } else {
            EXPECT_EQ(Bytes(dir.filePath(c.name)).toStdString(), before[c.name].toStdString());
        }
    }
    EXPECT_EQ(Bytes(db), "the database");
    // Once removed, nothing is named again.
    EXPECT_TRUE(dbi::Leftover_files(db).isEmpty());
}

// The child of the test above.
TEST(Leftover_files_killed, MakesTemporaryFiles) {
    const QString db = qEnvironmentVariable("ORVANE_KILLED_RUN_DB");
    if (db.isEmpty()) GTEST_SKIP() << "run by OnlyWhatAKilledRunMadeAndNotedIsRemoved";
    QStringList made = {dbi::Make_temp_file(db), dbi::Make_temp_file(db), dbi::Make_temp_file(db),
                        dbi::Make_temp_file(db + ".tmp")};
    for (const QString& path : made) {
        ASSERT_FALSE(path.isEmpty());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half written");
    }
    // A compaction file as a compaction names it, here of another database in the folder.
    const QString work = QFileInfo(db).absolutePath() + "/work.mdb";
    const QString compaction = dbi::Make_temp_file(work);
    ASSERT_TRUE(dbi::Rename_no_replace_noted(compaction, work + ".tmp"));
    made << work + ".tmp";
    // A copy that Save as was writing into another folder.
    made << dbi::Make_temp_file(QFileInfo(db).absolutePath() + "/copies/copy.mdb");
    ASSERT_FALSE(made.last().isEmpty());
    Write(made[0] + "-journal", "the engine's journal");
    for (const QString& path : made) std::printf("made %s\n", QFile::encodeName(path).constData());
    std::fflush(stdout);
    std::raise(SIGKILL);
}

// The paths that this run's notes in its private temporary folder name.
QStringList Noted_paths() {
    QStringList paths;
    const QDir folder(Private_temp_folder());
    for (const QString& note : folder.entryList({"temp-*"}, QDir::Files)) {
        QFile f(folder.filePath(note));
        if (f.open(QIODevice::ReadOnly)) paths << QFile::decodeName(f.readLine().trimmed());
    }
    return paths;
}

// A temporary file is noted before it takes its name, so that a kill at any moment leaves no file named as the
// program's that a later start would not remove.
TEST(Leftover_files, ATemporaryFileIsNotedBeforeItTakesItsName) {
    QTemporaryDir dir;
    const int probe = ::open(QFile::encodeName(dir.path()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (probe < 0) GTEST_SKIP() << "the file system of " << dir.path().toStdString() << " makes no unnamed files";
    ::close(probe);
    const QString db = dir.filePath("home.mdb");
    Write(db, "the database");
    QString named;
    bool noted_when_named = false;
    dbi::Set_temp_file_named_hook([&](const QString& path) {
        named = path;
        noted_when_named = Noted_paths().contains(path);
    });
    const QString temp = dbi::Make_temp_file(db);
    dbi::Set_temp_file_named_hook({});
    ASSERT_FALSE(temp.isEmpty());
    EXPECT_EQ(named, temp);
    EXPECT_TRUE(noted_when_named);
    EXPECT_TRUE(dbi::Is_temp_name_of(QFileInfo(temp).fileName(), "home.mdb")) << temp.toStdString();
    const QFileInfo made(temp);
    EXPECT_TRUE(made.isFile());
    EXPECT_EQ(made.size(), 0);
    EXPECT_EQ(made.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_TRUE(dbi::Remove_leftover(temp));
    EXPECT_FALSE(Noted_paths().contains(temp));
}

// A note lasts as long as its file: once the program has removed or renamed a temporary file it made, the note of
// that file goes, and the notes of the others stay.
TEST(Leftover_files, TheNoteOfATemporaryFileGoesWhenTheProgramRemovesOrRenamesIt) {
    QTemporaryDir dir;
    const QString db = dir.filePath("home.mdb");
    Write(db, "the database");
    const struct {
        const char* what;
        std::function<bool(const QString& temp)> act;
    } cases[] = {
        {"removed", [](const QString& temp) { return dbi::Remove_leftover(temp); }},
        {"removed after it was gone",
         [](const QString& temp) { return QFile::remove(temp) && dbi::Remove_leftover(temp); }},
        {"renamed over the database", [&](const QString& temp) { return dbi::Rename_replace(temp, db); }},
        {"renamed over, the old contents wiped",
         [&](const QString& temp) { return dbi::Rename_replace_wiping(temp, db); }},
        {"renamed to a new name",
         [&](const QString& temp) { return dbi::Rename_no_replace(temp, dir.filePath("copy.mdb")); }},
    };
    const QString kept = dbi::Make_temp_file(db);
    ASSERT_FALSE(kept.isEmpty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(dir.filePath("copy.mdb"));
        const QString temp = dbi::Make_temp_file(db);
        ASSERT_FALSE(temp.isEmpty());
        ASSERT_TRUE(Noted_paths().contains(temp));
        ASSERT_TRUE(c.act(temp));
        EXPECT_FALSE(Noted_paths().contains(temp));
        EXPECT_TRUE(Noted_paths().contains(kept));
    }
    // A rename that failed leaves the file, and its note.
    const QString temp = dbi::Make_temp_file(db);
    Write(dir.filePath("copy.mdb"), "there");
    EXPECT_FALSE(dbi::Rename_no_replace(temp, dir.filePath("copy.mdb")));
    EXPECT_TRUE(Noted_paths().contains(temp));
    EXPECT_TRUE(dbi::Remove_leftover(temp));
    EXPECT_TRUE(dbi::Remove_leftover(kept));
    EXPECT_FALSE(Noted_paths().contains(temp));
    EXPECT_FALSE(Noted_paths().contains(kept));
}

}  // namespace
