/*
 * Tests the commands that change the password of the open database, rename it and save a copy, and
 * how its backups and the file watch follow a change of password. The fixture fills a temporary
 * database and puts a queue of prepared answers in place of the password dialog. A test queues its
 * answers before it runs a command, as they are handed out in the order the command asks, and then
 * checks the result, the messages and the files on disk. The GLB_ globals outlive a single test,
 * so the fixture resets the password before each one.
 */
#include "shell/database_commands.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <deque>

#include "frame_fixture.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "shell/db_file_watch.h"
#include "shell/opening.h"

namespace {

class Database_commands : public Frame_test {
protected:
    void SetUp() override {
        Frame_test::SetUp();
        // Two items, one in each collection: the counts of 2 in the tests below come from here.
        db.add_items({{"Books", "novels", "Emma"}, {"Agenda", "work", "Meeting"}});
        GLB_password_entered = QString();
        // The asker holds a pointer to this fixture, so TearDown has to remove it before the
        // object goes.
        Set_password_asker([this](const QString& caption) -> std::optional<QString> {
            asked.push_back(caption);
            // An empty queue answers as Cancel, so a command that asks more often than a test
            // expects ends instead of waiting for input.
            if (passwords.empty()) return std::nullopt;
            auto answer = passwords.front();
            passwords.pop_front();
            return answer;
        });
    }
    void TearDown() override {
        Set_password_asker(nullptr);
        // A rename takes the lock on the new name, as RenameMovesBackupsAndLock checks, so it is
        // let go here before the next test.
        Release_database_lock();
        Frame_test::TearDown();
    }

    // Counts through the shared connection, so it also shows that this connection still works
    // after the file was changed.
    qint64 Items_now() { return GLB_database->OpenRecordset("select * from repos")->RecordCount(); }

    // An entry without a value is Cancel; QString("") is OK with nothing typed, which can mean
    // removing the password.
    std::deque<std::optional<QString>> passwords;
    QStringList asked;
};

}  // namespace

// Adding, changing and removing the password through the menu command; the shared connection and a table
// window's own connection keep working throughout, and the next start needs the new password.
TEST_F(Database_commands, PasswordAddChangeRemove) {
    // Opened while the file has no password and kept open through all three changes below.
    auto table_connection = Db_engine::OpenDatabase(GLB_db_path, false, false, QString());

    // The apostrophe would end an SQL string early if the password were put into a statement
    // unescaped. A plain database has no current password to ask for, hence only two entries.
    passwords = {QString("it's"), QString("it's")};
    EXPECT_TRUE(Change_database_password());
    EXPECT_EQ(asked, (QStringList{"Enter new password", "Repeat new password"}));
    EXPECT_EQ(GLB_password_entered, QString("it's"));
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(GLB_db_path));
    EXPECT_EQ(Items_now(), 2);
    EXPECT_EQ(table_connection->OpenRecordset("select * from repos")->RecordCount(), 2);

    // A wrong current password is asked again; then the change.
    asked.clear();
    // The first entry is refused and the second accepted as the current password; the last two are
    // the new one and its repeat.
    passwords = {QString("its"), QString("it's"), QString("new"), QString("new")};
    EXPECT_TRUE(Change_database_password());
    EXPECT_EQ(answers.messages.last(), "wrong password");
    EXPECT_EQ(asked.first(), "Enter current password");
    EXPECT_EQ(GLB_password_entered, QString("new"));
    // Written through the shared connection and counted through the other one, so both must be
    // using the same file and password: 2 + 1 = 3 items.
    GLB_database->Execute("insert into repos (collection, cat, item_title) values ('Books', 'novels', 'Sanditon')");
    EXPECT_EQ(table_connection->OpenRecordset("select * from repos")->RecordCount(), 3);
    // The old password must no longer open the file.
    EXPECT_THROW(Db_engine::OpenDatabase(GLB_db_path, false, true, "it's"), App_error);

    // Two empty entries remove it, after the question.
    passwords = {QString("new"), QString(""), QString("")};
    // Queued before the command runs, since the question comes up while it is running.
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(Change_database_password());
    EXPECT_TRUE(Db_engine::IsPlainDatabaseFile(GLB_db_path));
    EXPECT_EQ(GLB_password_entered, QString());
    EXPECT_EQ(Items_now(), 3);
}

TEST_F(Database_commands, CancelsAndMismatchesChangeNothing) {
    // Compared byte for byte at the end, so that even a rewrite with the same contents in another
    // form would show.
    const QByteArray before = db.bytes();
    // Cancel at the first question.
    passwords = {std::nullopt};
    EXPECT_FALSE(Change_database_password());
    // A repeat that differs in case is a different password; then Cancel.
    passwords = {QString("Secret"), QString("secret"), std::nullopt};
    EXPECT_FALSE(Change_database_password());
    EXPECT_EQ(answers.messages.last(), "The repeated password is different than the previous one.");
    // No password and none entered.
    passwords = {QString(""), QString("")};
    // With no password to remove, two empty entries are no change and the command returns false,
    // unlike in the test above.
    EXPECT_FALSE(Change_database_password());
    EXPECT_EQ(db.bytes(), before);
    EXPECT_EQ(GLB_password_entered, QString());
    EXPECT_TRUE(Db_engine::IsPlainDatabaseFile(GLB_db_path));
}

TEST_F(Database_commands, ThreeWrongCurrentPasswordsEndTheCommand) {
    passwords = {QString("pw"), QString("pw")};
    // ASSERT, because without this password the wrong entries below would prove nothing.
    ASSERT_TRUE(Change_database_password());
    const QByteArray before = db.bytes();
    // The right password and a new one wait behind the three wrong entries. Were a fourth try
    // allowed, the command would succeed and the password become "x", so the checks below prove
    // the limit.
    passwords = {QString("a"), QString("b"), QString("c"), QString("pw"), QString("x"), QString("x")};
    EXPECT_FALSE(Change_database_password());
    EXPECT_EQ(answers.messages.count("wrong password"), 3);
    EXPECT_EQ(db.bytes(), before);
    EXPECT_EQ(GLB_password_entered, QString("pw"));
}

TEST_F(Database_commands, RenameMovesBackupsAndLock) {
    const QString from = GLB_db_path;
    // Empty files will do, as only the names of the backups are checked.
    for (const char* suffix : {".old", ".old.old"}) {
        QFile f(from + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The shared connection is closed before the files are moved.
    db.close_glb();
    const QString to = db.folder() + "/renamed.mdb";
    EXPECT_EQ(Rename_database_files(from, to), QString());
    EXPECT_FALSE(QFileInfo::exists(from));
    EXPECT_TRUE(QFileInfo::exists(to));
    EXPECT_TRUE(QFileInfo::exists(to + ".old"));
    EXPECT_TRUE(QFileInfo::exists(to + ".old.old"));
    EXPECT_FALSE(QFileInfo::exists(from + ".old"));
    // The old lock file has to go as the new name is locked; otherwise the old name would still
    // look in use.
    EXPECT_FALSE(QFileInfo::exists(Lock_file_path(from)));
    EXPECT_TRUE(Holds_database_lock(to));
    // Opening the file under its new name shows that the contents came along, not just the name.
    auto renamed = Db_engine::OpenDatabase(to, false, true, QString());
    EXPECT_EQ(renamed->OpenRecordset("select * from repos")->RecordCount(), 2);
    // Renamed back, so that the fixture finds its file.
    renamed.reset();
    Rename_database_files(to, from);
}

TEST_F(Database_commands, RenameRefusesAnExistingNameAndKeepsEverything) {
    db.close_glb();
    const QString from = db.path();
    const QString taken = db.folder() + "/taken.mdb";
    {
        // The inner block closes the file, so its contents are on disk before the rename looks at
        // it.
        QFile f(taken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("other");
    }
    // A taken name is refused with an exception, and both files must stay as they were.
    EXPECT_THROW(Rename_database_files(from, taken), App_error);
    EXPECT_TRUE(QFileInfo::exists(from));
    QFile f(taken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("other"));
}

TEST_F(Database_commands, RenameQuestionsEndWithoutARestart) {
    {
        QFile f(db.folder() + "/taken.mdb");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The first three names are refused, each with its own message and a new question: one is
    // taken, one is the current name and one contains a slash. The empty name ends the command
    // without a message, hence three messages for four answers.
    answers.answer_input(QString("taken.mdb"));
    answers.answer_input(QString("items.mdb"));
    answers.answer_input(QString("a/b"));
    answers.answer_input(QString(""));
    Rename_database();
    EXPECT_EQ(answers.messages,
              (QStringList{"File named \"taken.mdb\" already exists.", "New name is equal to the current one.",
                           "The new name must be a file name without \"/\"."}));
    // No next database is set, so the command has not asked for a restart with another file.
    EXPECT_TRUE(GLB_next_db_path.isEmpty());
    Settle();
    EXPECT_TRUE(GLB_db_is_open);
}

TEST_F(Database_commands, SaveAsWritesACopyWithThePassword) {
    passwords = {QString("pw"), QString("pw")};
    ASSERT_TRUE(Change_database_password());
    const QString target = db.folder() + "/copy.mdb";
    // Choosing the open database itself is refused with a message and asked again; the second
    // choice is the one written.
    answers.answer_file(GLB_db_path);
    answers.answer_file(target);
    Save_database_as();
    EXPECT_EQ(answers.messages.last(), "Destination file is equal to original file.");
    // The copy opens with the password of the original.
    auto copy = Db_engine::OpenDatabase(target, false, true, "pw");
    EXPECT_EQ(copy->OpenRecordset("select * from repos")->RecordCount(), 2);
    // Cancel ends the command.
    Save_database_as();
    // Two requests from the first run, the refused and the accepted one, and one from the
    // cancelled second run.
    EXPECT_EQ(answers.file_requests.size(), 3u);
}

namespace {

// A file that cannot be read gives empty bytes, which would pass a check that some text is absent;
// the backup test therefore also opens the file as a database.
QByteArray File_bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write_file(const QString& path, const QByteArray& bytes, const QDateTime& modified) {
    QFile f(path);
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the
    // calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.setFileTime(modified, QFileDevice::FileModificationTime);
}

}  // namespace

// The program replaces the file itself for a change of password; the watch must not take that for a deletion, which
// showed an alarm and, at quit, a write-back that failed and kept the program from ending.
TEST_F(Database_commands, TheFileWatchFollowsEveryChangeOfPasswordAndStillSeesAForeignReplacement) {
    Watch_database_file(GLB_db_path);
    // Each row starts from the password the row before it left, so the order matters.
    const std::vector<std::deque<std::optional<QString>>> changes = {
        {QString("pw"), QString("pw")},                   // added
        {QString("pw"), QString("new"), QString("new")},  // changed
        {QString("new"), QString(""), QString("")},       // removed, after the question
    };
    // One answer is enough, as only the removal in the last row asks.
    answers.answer_msg(Mb::yes);
    for (const auto& change : changes) {
        passwords = change;
        ASSERT_TRUE(Change_database_password());
        EXPECT_EQ(Database_file_status().state, Db_file_state::in_place);
        EXPECT_FALSE(Check_database_file());
        const std::optional<Db_close_plan> plan = Ask_about_database_file(true);
        // ASSERT, because the next line reads the plan.
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->state, Db_file_state::in_place);
    }
    EXPECT_TRUE(answers.messages.filter("deleted").isEmpty()) << answers.messages.join(" | ").toStdString();

    // Another program putting a file in its place is still seen.
    const QString other = db.folder() + "/other.mdb";
    QFile::copy(GLB_db_path, other);
    ASSERT_TRUE(QFile::remove(GLB_db_path));
    ASSERT_TRUE(QFile::rename(other, GLB_db_path));
    // The file has the old name and the same bytes, yet counts as deleted: the watch goes by which
    // file it is, not by its path or contents.
    EXPECT_EQ(Database_file_status().state, Db_file_state::deleted);
    // The watch ends before the database is opened again, as it still refers to the file that was
    // removed.
    Stop_watching_database_file();
    // The fixture goes on with the file now in place.
    db.open_as_glb();
}

// Backups made before the password are byte copies of the database: readable without it. They take the new
// password with their times kept; one that opens with no password the program knows is removed.
TEST_F(Database_commands, BackupsTakeTheNewPasswordOrAreRemovedAndTheUserIsTold) {
    const QDateTime day(QDate(2005, 1, 7), QTime(10, 0));
    Write_file(Backup_file(GLB_db_path, 1), db.bytes(), day);
    Write_file(Backup_file(GLB_db_path, 2), db.bytes(), day.addDays(-1));
    // A database with a password that is neither the old nor the new one of the test, so this
    // backup cannot be converted.
    Temp_database::Options forgotten;
    forgotten.password = "long forgotten";
    Temp_database older(forgotten);
    Write_file(Backup_file(GLB_db_path, 3), older.bytes(), day.addDays(-2));

    passwords = {QString("Secret"), QString("Secret")};
    ASSERT_TRUE(Change_database_password());
    for (int generation : {1, 2}) {
        const QString backup = Backup_file(GLB_db_path, generation);
        EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(backup)) << generation;
        // "Emma" is the title of a stored item and would be readable in a file that is not
        // encrypted.
        EXPECT_FALSE(File_bytes(backup).contains("Emma")) << generation;
        auto copy = Db_engine::OpenDatabase(backup, false, true, "Secret");
        EXPECT_EQ(copy->OpenRecordset("select * from repos")->RecordCount(), 2) << generation;
        // Generation 1 keeps day + 0 and generation 2 day - 1, the times they were written with
        // above.
        EXPECT_EQ(QFileInfo(backup).lastModified(), day.addDays(1 - generation)) << generation;
    }
    EXPECT_FALSE(QFileInfo::exists(Backup_file(GLB_db_path, 3)));
    ASSERT_FALSE(answers.messages.isEmpty());
    const QString told = answers.messages.last();
    EXPECT_TRUE(told.contains(Backup_file(GLB_db_path, 1))) << told.toStdString();
    // The removed backup has to follow directly after the heading, so the user learns which file
    // is gone.
    EXPECT_TRUE(told.contains("deleted:\r\n" + Backup_file(GLB_db_path, 3))) << told.toStdString();
    // Hidden files are listed too, since a working copy whose name starts with a dot would
    // otherwise be missed.
    EXPECT_EQ(QDir(db.folder()).entryList(QDir::Files | QDir::Hidden).filter(".~").size(), 0)
        << "no copy left beside the database";

    // A new password: the backups follow again.
    passwords = {QString("Secret"), QString("Other"), QString("Other")};
    // This time the backups are encrypted themselves, so converting them takes the current
    // password, not just the new one.
    ASSERT_TRUE(Change_database_password());
    EXPECT_EQ(Db_engine::OpenDatabase(Backup_file(GLB_db_path, 2), false, true, "Other")
                  ->OpenRecordset("select * from repos")
                  ->RecordCount(),
              2);
}
