#include "shell/opening.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/help.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/db_damage.h"
#include "platform/db_files.h"
#include "platform/db_internal.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "shell/f_ghost.h"
#include "shell/f_password.h"
#include "shell/inactivity_lock.h"
#include "shell/restart.h"
#include "shell/start.h"
#include "shell/subsystem_services.h"
#include "shell/viewer_services.h"
#include "shell/window_slots.h"
#include "support/ended_run.h"
#include "support/faulty_vfs.h"
#include "support/plain_sqlite.h"
#include "support/recording_player.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

Temp_database::Options Old_schema(const char* file_name) {
    Temp_database::Options o = Temp_database::Named(file_name);
    o.with_date_ref = false;
    return o;
}

Temp_database::Options Protected(const char* password) {
    Temp_database::Options o;
    o.password = password;
    return o;
}

QDateTime At(int y, int m, int d, int h = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, 0));
}

qint64 Rows(const QString& path, const QString& password = {}, const QString& table = "repos") {
    const auto db = Db_engine::OpenDatabase(path, false, true, password);
    const auto rs = db->OpenRecordset("select count(*) as n from " + table);
    return rs->Field("n").toLongLong();
}

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Has_index(const QString& path, const QString& name) {
    const auto db = Db_engine::OpenDatabase(path, false, true, {});
    return !db->OpenRecordset("select name from sqlite_master where type='index' and name=?", {name})->Eof();
}

// The organiser's statements without the indexes that later versions added.
QStringList Schema_without_new_indexes() {
    QStringList schema = Db_engine::OrganiserSchema();
    schema.removeIf([](const QString& s) {
        return s.contains("repos_dated_") || s.contains("repos_mark") || s.contains("repos_ref") ||
               s.contains("repos_table_keys");
    });
    return schema;
}

// As a file made before the map references were written down.
void Drop_map_references(Temp_database& db) {
    for (const char* sql : {"drop trigger repos_ref_insert", "drop trigger repos_ref_update",
                            "drop trigger repos_ref_delete", "drop table repos_ref", "drop table repos_ref_stale"})
        db.execute(sql);
}

// As a file made before the folded titles.
void Drop_title_folds(Temp_database& db) {
    for (const char* sql : {"drop trigger repos_fold_insert", "drop trigger repos_fold_update",
                            "drop trigger repos_fold_delete", "drop table repos_fold"})
        db.execute(sql);
}

ino_t Inode(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

bool Has_date_ref(const QString& path) {
    const auto db = Db_engine::OpenDatabase(path, false, true, {});
    const auto rs = db->OpenRecordset("select * from repos where 0=1");
    return rs->FieldIndex("date_ref") >= 0;
}

// A hook for the lock's writing that counts it and holds it back until a key has been derived (five seconds at
// most), noting whether one was derived meanwhile.
// The items' root page made to point far past the file's end: the engine's check says "invalid page number".
void Point_items_past_the_end(const QString& path) {
    Plain_sqlite tool(path);
    tool.exec("PRAGMA writable_schema=ON");
    tool.exec("UPDATE sqlite_master SET rootpage=16777215 WHERE name='repos'");
}

// One byte changed in a page in the middle of the file: an encrypted page then fails its check.
void Change_a_middle_byte(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 at = (f.size() / 4096 / 2) * 4096 + 1000;
    ASSERT_TRUE(f.seek(at));
    char c = 0;
    ASSERT_TRUE(f.getChar(&c));
    ASSERT_TRUE(f.seek(at));
    ASSERT_TRUE(f.putChar(static_cast<char>(c ^ 0x5a)));
}

void Write_backup(const QString& path, const QByteArray& bytes, const QDateTime& mtime) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.flush();
    f.setFileTime(mtime, QFileDevice::FileModificationTime);
}

std::function<void()> Lock_writing_waits_for_a_key(std::atomic<int>& writings, std::atomic<bool>& derived_meanwhile) {
    const int before = dbi::Key_derivations();
    return [&writings, &derived_meanwhile, before] {
        ++writings;
        for (int i = 0; i < 500 && dbi::Key_derivations() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        derived_meanwhile = dbi::Key_derivations() > before;
    };
}

// The subsystems that the opening calls, recording their calls.
struct Recorded_calendar : Calendar_services {
    explicit Recorded_calendar(QStringList& events) : events(events) {}
    void Check_expired_items(bool at_startup) override { events << (at_startup ? "due(startup)" : "due"); }
    QStringList& events;
};
struct Recorded_items : Item_services {
    explicit Recorded_items(QStringList& events) : events(events) {}
    void Open_all_sticky_notes() override { events << "sticky"; }
    QStringList& events;
};

class Opening : public ::testing::Test {
protected:
    void SetUp() override {
        Set_program_end_handler([this](int) { ++ended; });
        Reset_program_end_request();
        Set_default_database_folder(data.path());
        Reset_opening_state();
        Set_viewer_panel_open(false);
        Reset_general_prefs_state();
        Opening_services& hooks = Opening_hooks();
        hooks = {};
        hooks.ask_password = [this]() -> std::optional<QString> {
            events << "password";
            if (passwords.empty()) return std::nullopt;
            auto p = passwords.front();
            passwords.pop_front();
            return p;
        };
        hooks.show_main_window = [this] { events << "main"; };
        hooks.show_tip = [this] { events << "tip"; };
        // The backup behind the windows is waited for, so that each test sees it made.
        hooks.start_backup = Make_backup_at_once;
        Set_calendar_services(&calendar);
        Set_item_services(&items);
    }
    void TearDown() override {
        Wait_for_background_work();
        Reset_connection_state();
        Release_database_lock();
        Opening_hooks() = {};
        dbi::Forget_damaged_files();
        dbi::Set_damage_note(nullptr);
        Set_calendar_services(nullptr);
        Set_item_services(nullptr);
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
        Set_default_database_folder(QString());
        Reset_opening_state();
        if (QTextBrowser* help = Help_browser()) help->window()->close();
    }

    void Remember(const QString& path) { Scrivi_parametro_in_registro("last_db_file", path); }
    // A start on the remembered file with its password, the start's backup made behind the windows.
    void Start_as_the_user_does(const QString& path, const QString& password) {
        Remember(path);
        passwords = {password};
        Opening_hooks().start_backup = nullptr;
        start_or_restart(true);
    }
    bool Opened(const QString& path) const { return GLB_db_is_open && GLB_database && GLB_db_path == path; }
    void Close_glb() {
        // The backup made behind the windows, at its end.
        Wait_for_background_work();
        Drop_recordset();
        Set_database(nullptr);
        Set_db_is_open(false);
        Release_database_lock();
    }
    void Opens_with_its_lock_written_while_its_key_is_derived(bool password_asked_first);

    Temp_program_env env;
    Fake_clock clock{At(2005, 1, 18, 12)};
    Scripted_answerer answers;
    Recording_player player;
    QTemporaryDir data;
    std::deque<std::optional<QString>> passwords;
    QStringList events;
    Recorded_calendar calendar{events};
    Recorded_items items{events};
    int ended = 0;
};

TEST_F(Opening, RememberedDatabaseOpensWithoutQuestionsAndIsUpgradedCompactedAndBackedUp) {
    Temp_database db(Old_schema("home.mdb"));
    for (int i = 0; i < 50; ++i)
        db.execute("insert into repos (collection, cat, item_title, item_content) values ('Books', 'x', ?, ?)",
                   {i, QString(3000, 'c')});
    db.execute("delete from repos where item_title < '3'");
    db.execute("drop index repos_dated_remind");
    Drop_map_references(db);
    Drop_title_folds(db);
    const qint64 rows = Rows(db.path());
    const qint64 size = QFileInfo(db.path()).size();
    const ino_t inode = Inode(db.path());
    Remember(db.path());

    start_or_restart(true);

    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(answers.file_requests.empty());
    EXPECT_EQ(events, (QStringList{"main", "due(startup)", "sticky", "tip"}));
    EXPECT_TRUE(Holds_database_lock(db.path()));
    Close_glb();
    EXPECT_EQ(Rows(db.path()), rows);
    EXPECT_TRUE(Has_date_ref(db.path()));
    EXPECT_TRUE(Has_index(db.path(), "repos_dated_remind"));
    EXPECT_TRUE(Has_index(db.path(), "repos_ref_target"));
    // Every item's title is folded once, for the check for a name taken.
    EXPECT_EQ(Rows(db.path(), {}, "repos_fold where fold is not null"), rows);
    // The free pages of the deleted rows made it worth compacting: a new, smaller file took the name.
    EXPECT_NE(Inode(db.path()), inode);
    EXPECT_LT(QFileInfo(db.path()).size(), size);
    EXPECT_FALSE(QFileInfo::exists(Compaction_file(db.path())));
    // The backup is taken behind the windows, of the compacted and upgraded file.
    EXPECT_EQ(Rows(Backup_file(db.path(), 1)), rows);
    EXPECT_TRUE(Has_date_ref(Backup_file(db.path(), 1)));
    EXPECT_FALSE(QFileInfo::exists(Lock_file_path(db.path())));
}

TEST_F(Opening, AFileWithLittleFreeSpaceStaysInPlaceAndGetsTheIndexesItLacks) {
    const QString path = data.path() + "/older.mdb";
    Db_engine::CreateDatabase(path, {}, Schema_without_new_indexes());
    {
        auto db = Db_engine::OpenDatabase(path, true, false, {});
        for (int i = 0; i < 20; ++i)
            db->Execute("insert into repos (collection, cat, item_title, item_content) values ('Books', 'x', ?, ?)",
                        {i, "> Books: y"});
        // An index of earlier versions that the dated ones replace.
        db->Execute("CREATE INDEX repos_due_expiry ON repos (date_expiry) WHERE date_expiry IS NOT NULL");
    }
    const ino_t inode = Inode(path);
    Remember(path);
    start_or_restart(true);
    EXPECT_TRUE(Opened(path));
    Close_glb();
    EXPECT_EQ(Inode(path), inode);
    EXPECT_TRUE(Has_index(path, "repos_dated_remind"));
    EXPECT_FALSE(Has_index(path, "repos_due_expiry"));
    EXPECT_TRUE(Has_index(path, "repos_ref_target"));
    EXPECT_EQ(Rows(path), 20);
}

// The due backup is made behind the windows once the start is over: the main window comes before it.
TEST_F(Opening, TheDueBackupIsMadeBehindTheWindowsAfterTheStart) {
    Temp_database db;
    db.add_item({"Books", "x", "Dune"});
    Remember(db.path());
    Opening_hooks().start_backup = nullptr;
    bool backup_before_window = true;
    Opening_hooks().show_main_window = [&] {
        events << "main";
        backup_before_window = QFileInfo::exists(Backup_file(db.path(), 1));
    };
    start_or_restart(true);
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_EQ(events.value(0), "main");
    EXPECT_FALSE(backup_before_window);
    Wait_for_background_work();
    EXPECT_FALSE(Background_work_running());
    Close_glb();
    EXPECT_EQ(Rows(Backup_file(db.path(), 1)), 1);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// The start's backup reads the whole file: it waits until the window's thread has come back to its events (and a
// moment more), so that the window's first paint and answers do not share the disk with it.
TEST_F(Opening, TheStartsBackupWaitsForTheWindowToAnswer) {
    Temp_database db;
    db.add_item({"Books", "x", "Dune"});
    Remember(db.path());
    Opening_hooks().start_backup = nullptr;
    start_or_restart(true);
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_TRUE(Background_work_running());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(QFileInfo::exists(Backup_file(db.path(), 1)));
    Wait_for_background_work();
    Close_glb();
    EXPECT_EQ(Rows(Backup_file(db.path(), 1)), 1);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// Indexes of a file written before they used the engine's collation are rebuilt at its first start, once.
TEST_F(Opening, TheIndexesOfAnEarlierFileAreRebuiltOnceWithTheEngineCollation) {
    Temp_database db;
    db.add_items({{"Books", "x", "dune"}, {"Books", "x", "Emma"}, {"Books", "x", "Ädel"}});
    Remember(db.path());
    const auto collation = [&db] {
        const auto file = Db_engine::OpenDatabase(db.path(), false, true, {});
        const auto rs = file->OpenRecordset("select value from gen_params where param='index_collation'");
        return rs->Eof() ? QString() : rs->Field("value").toString();
    };
    EXPECT_EQ(collation(), "");
    start_or_restart(true);
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_EQ(GLB_database->OpenRecordset("select item_title from repos where item_title = 'DUNE'")->RecordCount(), 1);
    Close_glb();
    EXPECT_EQ(collation(), "engine nocase");
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

TEST_F(Opening, CommandLineDatabaseWinsOverTheRememberedOne) {
    Temp_database remembered, named(Temp_database::Named("named.mdb"));
    Remember(remembered.path());
    Glb_comando = "  " + named.path() + " | Books ";
    start_or_restart(true);
    EXPECT_TRUE(Opened(named.path()));
    EXPECT_EQ(Parametro_da_registro("last_db_file"), remembered.path());

    // A command line that names no existing file falls back to the remembered database.
    Close_glb();
    Glb_comando = named.folder() + "/none.mdb";
    start_or_restart(true);
    EXPECT_TRUE(Opened(remembered.path()));
}

// The default database is made only at a first start with nothing given: a change of database after a start on a
// database named on the command line (which is not remembered) asks which file, as does a start on a file that is
// not there.
TEST_F(Opening, AChangeOfDatabaseWithNothingRememberedAsksWhichFileAndMakesNoDefault) {
    Temp_database named(Temp_database::Named("named.mdb")), other(Temp_database::Named("other.mdb"));
    const QString default_db = data.path() + "/orvane.mdb";
    Glb_comando = named.path();
    start_or_restart(true);
    EXPECT_TRUE(Opened(named.path()));
    EXPECT_EQ(Parametro_da_registro("last_db_file"), "");
    Close_glb();

    answers.answer_file(other.path());
    start_or_restart(false);
    EXPECT_TRUE(Opened(other.path()));
    EXPECT_EQ(answers.file_requests.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(default_db));
    Close_glb();

    // Only a first start with nothing remembered makes it, also when the database it names is not there.
    Scrivi_parametro_in_registro("last_db_file", "");
    Glb_comando = named.folder() + "/none.mdb";
    start_or_restart(true);
    EXPECT_TRUE(Opened(default_db));
    EXPECT_EQ(answers.file_requests.size(), 1u);
}

TEST_F(Opening, NothingRememberedOpensTheDefaultDatabaseCreatingIt) {
    start_or_restart(true);
    const QString expected = data.path() + "/orvane.mdb";
    EXPECT_TRUE(Opened(expected));
    EXPECT_TRUE(answers.file_requests.empty());
    EXPECT_EQ(Parametro_da_registro("last_db_file"), expected);
    Close_glb();
    EXPECT_EQ(Rows(expected), 0);
}

TEST_F(Opening, RememberedDatabaseThatVanishedAsksAndCancelEnds) {
    Remember(data.path() + "/gone.mdb");
    start_or_restart(true);
    ASSERT_EQ(answers.file_requests.size(), 1u);
    const File_dialog_request& r = answers.file_requests[0];
    EXPECT_EQ(r.title, "Select database file");
    EXPECT_EQ(r.filter, "Organiser database (*.mdb)|*.mdb");
    // The dialog starts where the database was, not in the program's folder.
    EXPECT_EQ(r.initial_dir, data.path());
    EXPECT_EQ(r.file_name, "");
    EXPECT_NE(Help_browser(), nullptr);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(GLB_db_is_open);
}

TEST_F(Opening, RememberedDatabaseWhoseFolderVanishedAsksInTheUsersDataFolder) {
    Remember(data.path() + "/gone/gone.mdb");
    start_or_restart(true);
    ASSERT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(answers.file_requests[0].initial_dir, data.path());
}

// Records, when the file dialog asks, whether closing the last window would end the application.
class Quit_watching_answerer : public Scripted_answerer {
public:
    std::optional<QString> file_dialog(const File_dialog_request& request) override {
        quit_on_last_window.push_back(QGuiApplication::quitOnLastWindowClosed());
        return Scripted_answerer::file_dialog(request);
    }
    std::vector<bool> quit_on_last_window;
};

TEST_F(Opening, ChangeDatabaseKeepsTheProgramRunningAndOpensTheChosenDatabase) {
    Temp_database first, second(Temp_database::Named("second.mdb"));
    Remember(first.path());
    start_or_restart(true);
    ASSERT_TRUE(Opened(first.path()));
    const bool quit_on_last_window = QGuiApplication::quitOnLastWindowClosed();
    {
        Quit_watching_answerer chooser;
        chooser.answer_file(second.path());
        Restart_organiser();
        EXPECT_EQ(chooser.quit_on_last_window, std::vector<bool>{false});
    }
    Set_dialog_answerer(&answers);
    EXPECT_EQ(QGuiApplication::quitOnLastWindowClosed(), quit_on_last_window);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(Opened(second.path()));
    EXPECT_EQ(Parametro_da_registro("last_db_file"), second.path());
}

TEST_F(Opening, TypedMissingPathSaysFileNotFoundAndAsksAgain) {
    Temp_database db;
    Remember(data.path() + "/gone.mdb");
    answers.answer_file(data.path() + "/typo.mdb");
    answers.answer_file(db.path());
    start_or_restart(true);
    EXPECT_EQ(answers.messages, QStringList{"File not found"});
    EXPECT_EQ(answers.file_requests.size(), 2u);
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_EQ(Parametro_da_registro("last_db_file"), db.path());
}

TEST_F(Opening, ChangeDatabaseInThePasswordDialogShowsTheFileDialog) {
    Temp_database first, second(Temp_database::Named("second.mdb"));
    Remember(first.path());
    Scrivi_parametro_in_registro("skip_login", "n");
    passwords = {kChange_database, QString()};
    answers.answer_file(second.path());
    start_or_restart(true);
    EXPECT_EQ(events.mid(0, 2), (QStringList{"password", "password"}));
    ASSERT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(Preset_path(answers.file_requests[0]), first.path());
    EXPECT_TRUE(Opened(second.path()));
}

const QString kWrong_password =
    "The password is not valid for this database. Type it again, minding upper and lower case.";

TEST_F(Opening, ProtectedDatabaseSilentTryThenTwoWrongPasswordsEnd) {
    Temp_database db(Protected("secret"));
    Remember(db.path());
    passwords = {QString("wrong"), QString("Secret")};
    start_or_restart(true);
    EXPECT_EQ(events.count("password"), 2);
    ASSERT_EQ(answers.messages.size(), 2);
    // Said in words, as a warning.
    EXPECT_EQ(answers.messages[0], kWrong_password);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(GLB_db_is_open);
    EXPECT_EQ(Rows(db.path(), "secret"), 0);
}

TEST_F(Opening, ProtectedDatabaseOpensWithTheRightPasswordAndStaysEncrypted) {
    Temp_database db(Protected("secret"));
    db.add_item({"Books", "x", "Dune"});
    Remember(db.path());
    passwords = {QString("secret")};
    start_or_restart(true);
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_EQ(GLB_password_entered, QString("secret"));
    Close_glb();
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(db.path()));
    EXPECT_EQ(Rows(db.path(), "secret"), 1);
    EXPECT_FALSE(Db_engine::IsPlainDatabaseFile(Backup_file(db.path(), 1)));
}

TEST_F(Opening, AlwaysAskWrongPasswordAtFirstStartGoesBackToTheFileDialog) {
    Temp_database db(Protected("secret"));
    Remember(db.path());
    Scrivi_parametro_in_registro("skip_login", "N");
    passwords = {QString("wrong"), QString("secret")};
    answers.answer_file(db.path());
    start_or_restart(true);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], kWrong_password);
    ASSERT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(Preset_path(answers.file_requests[0]), db.path());
    EXPECT_TRUE(Opened(db.path()));
}

TEST_F(Opening, EmptyPasswordForAProtectedDatabaseIsMissingPassword) {
    Temp_database db(Protected("secret"));
    Remember(db.path());
    Scrivi_parametro_in_registro("skip_login", "N");
    passwords = {QString(), QString(), QString()};
    answers.answer_file(db.path());
    start_or_restart(true);
    EXPECT_EQ(answers.messages, (QStringList{"Missing password.", "Missing password.", "Missing password."}));
    EXPECT_EQ(ended, 1);
}

// Records whether the busy pointer was showing when each question was asked.
class Pointer_watching_answerer : public Scripted_answerer {
public:
    int msg_box(const Msg_request& request) override {
        busy << (QGuiApplication::overrideCursor() != nullptr);
        return Scripted_answerer::msg_box(request);
    }
    std::optional<QString> file_dialog(const File_dialog_request& request) override {
        busy << (QGuiApplication::overrideCursor() != nullptr);
        return Scripted_answerer::file_dialog(request);
    }
    QList<bool> busy;
};

TEST_F(Opening, NoBusyPointerWhileTheUserIsAsked) {
    Temp_database db(Protected("secret"));
    Remember(db.path());
    Scrivi_parametro_in_registro("skip_login", "N");
    Pointer_watching_answerer watching;
    watching.answer_file(db.path());
    QList<bool> busy_at_password;
    passwords = {QString("wrong"), QString("secret")};
    Opening_hooks().ask_password = [&]() -> std::optional<QString> {
        busy_at_password << (QGuiApplication::overrideCursor() != nullptr);
        auto p = passwords.front();
        passwords.pop_front();
        return p;
    };
    start_or_restart(true);
    EXPECT_TRUE(Opened(db.path()));
    // The wrong password's message, then the file dialog; the password dialog twice.
    EXPECT_EQ(watching.busy, (QList<bool>{false, false}));
    EXPECT_EQ(busy_at_password, (QList<bool>{false, false}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Opening, CancelInThePasswordDialogEndsUnlessTheViewerPanelIsOpen) {
    Temp_database db(Protected("secret"));
    Remember(db.path());
    Scrivi_parametro_in_registro("skip_login", "N");
    start_or_restart(true);
    EXPECT_EQ(ended, 1);

    ended = 0;
    Set_viewer_panel_open(true);
    start_or_restart(true);
    Set_viewer_panel_open(false);
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(GLB_db_is_open);
}

// A file, folder or link of the user's named as the compaction file is theirs: a start leaves it as it is and opens
// the database. Only the compaction file that a killed run made and noted goes.
TEST_F(Opening, OnlyTheProgramsOwnCompactionFileGoesAtAStart) {
    struct Case {
        const char* what;
        const char* password;
        std::function<void(const QString& tmp)> make;
        bool removed;
    };
    const auto user_file = [](const QString& tmp) {
        QFile f(tmp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's own notes");
    };
    const auto user_folder = [](const QString& tmp) {
        ASSERT_TRUE(QDir().mkpath(tmp));
        QFile f(tmp + "/inside.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    };
    const auto user_link = [this](const QString& tmp) {
        QFile f(data.path() + "/elsewhere.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the user's file elsewhere");
        f.close();
        ASSERT_TRUE(QFile::link(f.fileName(), tmp));
    };
    const auto killed_compaction = [](const QString& tmp) {
        QFile f(tmp);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half written");
        f.close();
        Leave_as_an_ended_run_left({tmp});
    };
    const Case cases[] = {
        {"a file of the user's", "", user_file, false},
        {"a file of the user's, encrypted database", "pw", user_file, false},
        {"a folder of the user's", "", user_folder, false},
        {"a folder of the user's, encrypted database", "pw", user_folder, false},
        {"a link of the user's", "", user_link, false},
        {"what a killed compaction left", "", killed_compaction, true},
        {"what a killed compaction left, encrypted database", "pw", killed_compaction, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_database db(Protected(c.password));
        db.add_item({"Books", "x", "Dune"});
        const QString tmp = Compaction_file(db.path());
        c.make(tmp);
        const QFileInfo made(tmp);
        const QByteArray before = made.isDir() ? Bytes(tmp + "/inside.txt") : Bytes(tmp);
        Remember(db.path());
        passwords = {QString(c.password)};
        answers.messages.clear();
        start_or_restart(true);
        EXPECT_TRUE(Opened(db.path()));
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
        Close_glb();
        EXPECT_EQ(Rows(db.path(), c.password), 1);
        if (c.removed) {
            EXPECT_FALSE(QFileInfo::exists(tmp));
            continue;
        }
        const QFileInfo after(tmp);
        EXPECT_EQ(after.isDir(), made.isDir());
        EXPECT_EQ(after.isSymLink(), made.isSymLink());
        EXPECT_EQ(made.isDir() ? Bytes(tmp + "/inside.txt") : Bytes(tmp), before);
    }
}

TEST_F(Opening, CompactionFileWithoutItsDatabaseIsOfferedForRestoreNeverDeleted) {
    Temp_database db;
    db.add_item({"Books", "x", "Dune"});
    const QString tmp = Compaction_file(db.path());
    ASSERT_TRUE(QFile::rename(db.path(), tmp));
    Leave_as_an_ended_run_left({tmp});
    Remember(db.path());

    answers.answer_msg(Mb::no);
    start_or_restart(true);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0],
              "Database 'items.mdb' is missing, but the copy 'items.mdb.tmp' that an interrupted compaction left "
              "beside it is there.\r\nRestore the database from it?");
    EXPECT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(QFileInfo::exists(tmp));

    ended = 0;
    answers.messages.clear();
    answers.answer_msg(Mb::yes);
    start_or_restart(true);
    EXPECT_TRUE(Opened(db.path()));
    Close_glb();
    EXPECT_FALSE(QFileInfo::exists(tmp));
    EXPECT_EQ(Rows(db.path()), 1);
}

// A settings file that must not or cannot be written (here a link to a copy of the password file) stops no database
// from opening: the choices are kept in memory, the link's target is never written, and the user is told once.
TEST_F(Opening, ASettingsFileThatCannotBeWrittenStopsNoDatabaseFromOpening) {
    const QByteArray passwd = "root:x:0:0:root:/root:/bin/bash\nuser:x:1000:1000:A User,,,:/home/user:/bin/bash\n";
    const QString target = data.path() + "/passwd-copy";
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(passwd);
    }
    const QString link = data.path() + "/linked.ini";
    ASSERT_TRUE(QFile::link(target, link));
    Set_settings_file(link);

    // The first start makes the default database and opens it.
    start_or_restart(true);
    EXPECT_TRUE(Opened(Default_database_path()));
    ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(answers.messages[0].contains(target)) << answers.messages[0].toStdString();
    Close_glb();

    // Change database: the one chosen opens, and is remembered for the rest of the run.
    Temp_database db;
    answers.answer_file(db.path());
    start_or_restart(false);
    EXPECT_TRUE(Opened(db.path()));
    Close_glb();
    EXPECT_EQ(Parametro_da_registro("last_db_file"), db.path());
    EXPECT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_EQ(Bytes(target), passwd);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A file of the user's named as the compaction file is no copy of their database: it is neither offered nor renamed.
TEST_F(Opening, AUsersFileNamedAsTheCompactionFileIsNotOfferedForRestore) {
    Temp_database db;
    const QString tmp = Compaction_file(db.path());
    ASSERT_TRUE(QFile::rename(db.path(), tmp));
    Remember(db.path());
    start_or_restart(true);
    EXPECT_EQ(answers.messages.size(), 0u) << answers.messages.join("|").toStdString();
    EXPECT_EQ(answers.file_requests.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(db.path()));
    EXPECT_TRUE(QFileInfo::exists(tmp));
}

TEST_F(Opening, SecondInstanceIsAskedAboutAndContinuesWithoutCompactionOrUpgrade) {
    Temp_database db(Old_schema("items.mdb"));
    Drop_map_references(db);
    Remember(db.path());
    QLockFile other(Lock_file_path(db.path()));
    ASSERT_TRUE(other.tryLock(0));

    answers.answer_msg(Mb::cancel);
    start_or_restart(true);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0],
              "Database 'items.mdb' is already open by another instance of this program or by another program.\r\n"
              "Press OK to continue, Cancel to quit.");
    EXPECT_EQ(ended, 1);

    ended = 0;
    answers.answer_msg(Mb::ok);
    start_or_restart(true);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_TRUE(GLB_db_already_open);
    EXPECT_FALSE(Holds_database_lock(db.path()));
    Close_glb();
    EXPECT_FALSE(Has_date_ref(db.path()));
    EXPECT_FALSE(Has_index(db.path(), "repos_ref_target"));
    EXPECT_FALSE(QFileInfo::exists(Backup_file(db.path(), 1)));
}

TEST_F(Opening, LockFileReachesTheDiskOffTheWindowsThread) {
    // Its sync waits for a busy disk; the window's thread shows the box meanwhile.
    Temp_database db;
    Remember(db.path());
    std::atomic<int> writings{0};
    std::atomic<bool> on_window_thread{false};
    Opening_hooks().writing_lock = [&] {
        ++writings;
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) on_window_thread = true;
    };

    start_or_restart(true);

    EXPECT_EQ(writings.load(), 1);
    EXPECT_FALSE(on_window_thread.load());
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_TRUE(Holds_database_lock(db.path()));
    EXPECT_TRUE(QFileInfo::exists(Lock_file_path(db.path())));
    Close_glb();
    EXPECT_FALSE(QFileInfo::exists(Lock_file_path(db.path())));
}

// Opens an encrypted database with its password, the password asked first or after a silent try without one, and
// checks that its lock was written once, while its key was derived.
void Opening::Opens_with_its_lock_written_while_its_key_is_derived(bool password_asked_first) {
    Temp_database db(Protected("secret"));
    db.add_item({"Books", "x", "Dune"});
    Remember(db.path());
    if (password_asked_first) Scrivi_parametro_in_registro("skip_login", "N");
    passwords = {QString("secret")};
    std::atomic<int> writings{0};
    std::atomic<bool> derived_meanwhile{false};
    Opening_hooks().writing_lock = Lock_writing_waits_for_a_key(writings, derived_meanwhile);

    start_or_restart(true);

    EXPECT_EQ(writings.load(), 1);
    EXPECT_TRUE(derived_meanwhile.load());
    EXPECT_TRUE(passwords.empty());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_TRUE(Holds_database_lock(db.path()));
    Close_glb();
    EXPECT_EQ(Rows(db.path(), "secret"), 1);
}

TEST_F(Opening, EncryptedFileIsOpenedWhileItsLockFileReachesTheDisk) {
    Opens_with_its_lock_written_while_its_key_is_derived(true);
}

TEST_F(Opening, EncryptedFileTriedWithoutAPasswordFirstHasItsLockWrittenWhileItsKeyIsDerived) {
    // The silent try without a password fails at once on an encrypted file and writes no lock.
    Opens_with_its_lock_written_while_its_key_is_derived(false);
}

TEST_F(Opening, EncryptedFileThatAnotherInstanceHoldsIsAskedAboutBeforeThePassword) {
    Temp_database db(Protected("secret"));
    Remember(db.path());
    QLockFile other(Lock_file_path(db.path()));
    ASSERT_TRUE(other.tryLock(0));
    passwords = {QString("secret")};
    answers.answer_msg(Mb::cancel);

    start_or_restart(true);

    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0],
              "Database 'items.mdb' is already open by another instance of this program or by another program.\r\n"
              "Press OK to continue, Cancel to quit.");
    EXPECT_EQ(passwords.size(), 1u);
    EXPECT_EQ(ended, 1);
}

TEST_F(Opening, ReadOnlyFolderIsReportedAndNothingIsWritten) {
    Temp_database db;
    db.add_item({"Books", "x", "Dune"});
    Remember(db.path());
    const QByteArray before = Bytes(db.path());
    QFile::setPermissions(db.folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    start_or_restart(true);
    QFile::setPermissions(db.folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("cannot be written")) << answers.messages[0].toStdString();
    EXPECT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(QDir(db.folder()).entryList(QDir::Files), QStringList{"items.mdb"});
    EXPECT_EQ(Bytes(db.path()), before);
}

TEST_F(Opening, DamagedDatabaseIsReportedAndAnotherCanBeChosen) {
    Temp_database good;
    const QString bad = data.path() + "/bad.mdb";
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'x'));
    f.close();
    Remember(bad);
    answers.answer_file(good.path());
    // The empty password was tried silently on the first database; the second one asks.
    passwords = {QString()};
    start_or_restart(true);
    ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(answers.messages[0].startsWith("error 3343 - "));
    EXPECT_TRUE(Opened(good.path()));
    EXPECT_EQ(Bytes(bad), QByteArray(5000, 'x'));
    EXPECT_FALSE(QFileInfo::exists(Compaction_file(bad)));
}

// A damaged file never becomes a backup nor pushes one down: three starts 13 hours apart, each with the backup
// due, leave the good backup byte for byte, and each says which backup holds the last good copy.
TEST_F(Opening, ADamagedDatabaseNeverPushesTheGoodBackupOut) {
    const struct {
        const char* what;
        const char* password;
        std::function<void(const QString&)> damage;
    } cases[] = {
        {"items' root page past the end", "", Point_items_past_the_end},
        {"encrypted page failing its check", "pw", Change_a_middle_byte},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Temp_database db(Protected(c.password));
        for (int i = 0; i < 40; ++i) db.add_item({"Books", "x", QString::number(i), QString(2000, 'c')});
        const QString good = Backup_file(db.path(), 1);
        ASSERT_TRUE(QFile::copy(db.path(), good));
        const QByteArray good_bytes = Bytes(good);
        c.damage(db.path());
        clock.set(At(2005, 1, 18, 12));
        Write_backup(good, good_bytes, clock.now().addDays(-2));
        Remember(db.path());
        for (int start = 1; start <= 3; ++start) {
            SCOPED_TRACE(start);
            answers.messages.clear();
            if (*c.password) passwords = {QString(c.password)};
            ASSERT_TRUE(Backup_is_due(db.path(), clock.now()));
            start_or_restart(true);
            Wait_for_background_work();
            Close_glb();
            EXPECT_EQ(Bytes(good), good_bytes);
            EXPECT_FALSE(QFileInfo::exists(Backup_file(db.path(), 2)));
            const QString told =
                answers.messages.filter("The last good copy is the backup '" + good + "' of ").value(0);
            EXPECT_TRUE(told.contains("' is damaged")) << answers.messages.join("|").toStdString();
            clock.advance_ms(13 * 3600 * 1000);
        }
        EXPECT_EQ(QDir(db.folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  (QStringList{"items.mdb", "items.mdb.old"}));
    }
}

// Each damaged file is said to be damaged, by its name and with where its backups are; none is asked a password.
TEST_F(Opening, DamagedFilesAreSaidToBeDamagedWithWhereTheBackupsAre) {
    const auto start = [this](const QString& path, const QString& password) {
        Remember(path);
        if (!password.isEmpty()) passwords = {password};
        start_or_restart(true);
        Close_glb();
        return answers.messages.value(0);
    };
    const auto read_all = [](const QString& path, const QString& password) {
        try {
            const auto db = Db_engine::OpenDatabase(path, false, false, password);
            db->ReadRows("select item_content from repos", {}, [](const Row_view&) {});
        } catch (const App_error& e) {
            return "error " + QString::number(e.number()) + " - " + e.description();
        }
        return QString();
    };
    const auto compact = [](const QString& path, const QString& password) {
        try {
            Compact_database_file(path, password);
        } catch (const App_error& e) {
            return "error " + QString::number(e.number()) + " - " + e.description();
        }
        return QString();
    };
    const struct {
        const char* what;
        const char* password;
        std::function<void(const QString&)> damage;
        std::function<QString(const QString&, const QString&)> act;
        const char* said;
    } cases[] = {
        {"zero-filled", "",
         [](const QString& path) { Write_backup(path, QByteArray(16384, '\0'), QDateTime::currentDateTime()); }, start,
         "opened"},
        {"damaged first byte", "",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.putChar('Q');
         },
         start, "opened"},
        {"encrypted page failing its check", "pw", Change_a_middle_byte, read_all, "read"},
        {"damaged file compacted", "",
         [](const QString& path) {
             // Free pages, so that the compaction is worth making.
             Plain_sqlite(path).exec("delete from repos where item_title > '2'");
             Point_items_past_the_end(path);
         },
         compact, "copied"},
    };
    dbi::Set_damage_note(Backups_note);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answers.messages.clear();
        events.clear();
        Temp_database db(Protected(c.password));
        for (int i = 0; i < 40; ++i) db.add_item({"Books", "x", QString::number(i), QString(2000, 'c')});
        const QString backup = Backup_file(db.path(), 1);
        Write_backup(backup, "good", clock.now().addDays(-2));
        c.damage(db.path());
        const QByteArray damaged = Bytes(db.path());
        const QString said = c.act(db.path(), c.password);
        EXPECT_TRUE(said.startsWith("error 3049 - The database '" + db.path() + "' is damaged and cannot be " + c.said))
            << said.toStdString();
        EXPECT_TRUE(said.contains("The last good copy is the backup '" + backup + "' of ")) << said.toStdString();
        EXPECT_FALSE(events.contains("password"));
        EXPECT_EQ(Bytes(db.path()), damaged);
        EXPECT_EQ(Bytes(backup), "good");
    }
}

// Only the silent try with the empty password goes without a message: a password the user typed and got wrong is
// always said, also when the silent try was spent on a database that failed for another reason.
TEST_F(Opening, TheFirstWrongPasswordTypedAlwaysGetsItsMessage) {
    Temp_database locked(Protected("secret"));
    const QString bad = data.path() + "/bad.mdb";
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a database");
    f.close();
    Remember(bad);
    answers.answer_file(locked.path());
    passwords = {QString("wrong"), QString("secret")};
    start_or_restart(true);
    EXPECT_TRUE(Opened(locked.path()));
    EXPECT_EQ(events.count("password"), 2);
    ASSERT_EQ(answers.messages.size(), 2) << answers.messages.join("|").toStdString();
    EXPECT_EQ(answers.messages[1], kWrong_password);
}

// A database whose file name holds "|" is that file; "|" starts a map or collection only after a name that exists.
TEST_F(Opening, ACommandLineNameHoldingABarIsTheFileItNames) {
    Temp_database remembered;
    Remember(remembered.path());
    const QString barred = data.path() + "/home|work.mdb";
    const QString prefix = data.path() + "/home";
    Db_engine::CreateDatabase(barred, {});
    Db_engine::CreateDatabase(prefix, {});
    struct Case {
        QString comando;
        QString opened;
    };
    const Case cases[] = {
        {barred, barred},
        {" " + barred + " ", barred},
        {barred + "|Books", barred},
        {prefix + "|Books", prefix},
        {data.path() + "/none.mdb|Books", remembered.path()},
    };
    for (const Case& c : cases) {
        Glb_comando = c.comando;
        start_or_restart(true);
        EXPECT_TRUE(Opened(c.opened)) << c.comando.toStdString() << " opened " << GLB_db_path.toStdString();
        Close_glb();
    }
}

TEST_F(Opening, AnErrorOnEveryPassLetsTheUserChooseAnotherDatabase) {
    const QString path = data.path() + "/no_params.mdb";
    QStringList schema = Db_engine::OrganiserSchema();
    schema.erase(std::remove_if(schema.begin(), schema.end(),
                                [](const QString& s) { return s.contains("gen_params", Qt::CaseInsensitive); }),
                 schema.end());
    Db_engine::CreateDatabase(path, {}, schema);
    Remember(path);
    start_or_restart(true);
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(ended, 1);
}

TEST_F(Opening, CleanupRunsWhenThirtyDaysOldAndRecordsItsDate) {
    Temp_database db;
    db.add_map_param("Books: gone", "#w", "1");
    db.add_gen_param("date_last_cleanup", Format_date_ymd(clock.now().addDays(-29)));
    Remember(db.path());
    start_or_restart(true);
    EXPECT_EQ(Query_count("select * from map_params"), 1);
    Close_glb();

    clock.set(clock.now().addDays(1));
    start_or_restart(true);
    EXPECT_EQ(Query_count("select * from map_params"), 0);
    EXPECT_EQ(Get_gen_param("date_last_cleanup"), Format_date_ymd(clock.now()));
}

TEST_F(Opening, FailedCleanupDoesNotRecordItsDate) {
    Temp_database db;
    db.add_map_param("Books: gone", "#w", "1");
    db.execute("create trigger keep before delete on map_params begin select raise(abort, 'refused'); end");
    Remember(db.path());
    start_or_restart(true);
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_EQ(Get_gen_param("date_last_cleanup"), "");
}

TEST_F(Opening, StartSoundAndTipsFollowTheirPreferences) {
    Temp_database db;
    db.add_gen_param("show_tips_on_startup", "n");
    Remember(db.path());
    const QString applause = env.write_file("applause.wav", "RIFF");
    start_or_restart(true);
    EXPECT_EQ(player.played, QStringList{applause});
    EXPECT_EQ(player.modes[0], Sound_mode::async);
    EXPECT_EQ(Get_gen_param("sound_path_startup"), applause);
    EXPECT_FALSE(events.contains("tip"));

    Set_gen_param("sound_path_startup", "NONE");
    Close_glb();
    start_or_restart(true);
    EXPECT_EQ(player.played.size(), 1);
}

TEST_F(Opening, PendingRenamedDatabaseIsTakenWithoutAsking) {
    Temp_database first, renamed(Temp_database::Named("renamed.mdb"));
    Remember(first.path());
    GLB_next_db_path = renamed.path();
    GLB_password_entered = QString();
    start_or_restart(false);
    EXPECT_TRUE(Opened(renamed.path()));
    EXPECT_TRUE(GLB_next_db_path.isEmpty());
    EXPECT_EQ(Parametro_da_registro("last_db_file"), renamed.path());
    EXPECT_TRUE(answers.file_requests.empty());
}

TEST(Backups, RotateAtMostEveryTwelveHours) {
    QTemporaryDir dir;
    const QString db = dir.path() + "/home.mdb";
    const auto write = [](const QString& path, const QByteArray& bytes, const QDateTime& mtime) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.flush();
        f.setFileTime(mtime, QFileDevice::FileModificationTime);
    };
    const QDateTime now = At(2005, 1, 18, 12);
    write(db, "current", now);
    write(Backup_file(db, 1), "one", now.addSecs(-11 * 3600));
    write(Backup_file(db, 2), "two", now.addDays(-2));
    write(Backup_file(db, 3), "three", now.addDays(-3));

    Make_backups(db, now);
    EXPECT_EQ(Bytes(Backup_file(db, 1)), "one");

    Make_backups(db, now.addSecs(2 * 3600));
    EXPECT_EQ(Bytes(Backup_file(db, 1)), "current");
    EXPECT_EQ(Bytes(Backup_file(db, 2)), "one");
    EXPECT_EQ(Bytes(Backup_file(db, 3)), "two");
    EXPECT_EQ(QFileInfo(Backup_file(db, 1)).lastModified(), now.addSecs(2 * 3600));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
    // The temporary files of the rotation are gone, and so are their notes.
    const QDir notes(Private_temp_folder());
    for (const QString& note : notes.entryList({"temp-*"}, QDir::Files)) {
        QFile f(notes.filePath(note));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_FALSE(f.readLine().startsWith(QFile::encodeName(dir.path()))) << note.toStdString();
    }
}

// A backup stamped by a clock set ahead tells nothing of its age: the backup is due.
TEST(Backups, ABackupDatedAfterNowIsDue) {
    QTemporaryDir dir;
    const QString db = dir.path() + "/home.mdb";
    const QDateTime now = At(2005, 1, 18, 12);
    for (const QString& path : {db, Backup_file(db, 1)}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    const auto stamp = [&](const QDateTime& t) {
        QFile f(Backup_file(db, 1));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(t, QFileDevice::FileModificationTime);
    };
    stamp(now.addSecs(-3600));
    EXPECT_FALSE(Backup_is_due(db, now));
    stamp(now.addSecs(60));
    EXPECT_TRUE(Backup_is_due(db, now));
    stamp(now.addYears(1));
    EXPECT_TRUE(Backup_is_due(db, now));
}

TEST(Backups, CopyReachesTheDiskPieceByPiece) {
    // Synced only at its end, a large copy would hold every sync of the windows meanwhile.
    QTemporaryDir dir;
    const QString db = dir.path() + "/home.mdb";
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 * (1 << 20) + 100, 'd'));
    }
    QList<int> steps;
    Set_backup_step_hook([&steps](int step) { steps << step; });
    Make_backups(db, At(2005, 1, 18, 12), nullptr, {}, 1 << 20);
    Set_backup_step_hook(nullptr);
    // Three pieces synced as they were copied, then the rotation.
    EXPECT_EQ(steps, (QList<int>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(Bytes(Backup_file(db, 1)), Bytes(db));
}

// While a write of the windows is open (its journal beside the file) no piece of the copy goes to the disk: the
// syncs of its commit would wait behind the copy's. A journal that stays is waited for once, not at every piece.
TEST(Backups, TheCopyGivesWayToAWriteOfTheWindows) {
    QTemporaryDir dir;
    const QString db = dir.path() + "/home.mdb";
    const QString journal = db + "-journal";
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 * (1 << 20) + 100, 'd'));
        QFile(journal).open(QIODevice::WriteOnly);
    }
    QList<int> steps;
    // The write commits (its journal goes) once the copy has stopped for it.
    Set_backup_step_hook([&](int step) {
        steps << step;
        if (step == kBackup_step_gives_way) QFile::remove(journal);
    });
    Make_backups(db, At(2005, 1, 18, 12), nullptr, {}, 1 << 20);
    EXPECT_EQ(steps, (QList<int>{kBackup_step_gives_way, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(Bytes(Backup_file(db, 1)), Bytes(db));

    QFile(journal).open(QIODevice::WriteOnly);
    steps.clear();
    Set_backup_step_hook([&](int step) { steps << step; });
    Make_backups(db, At(2005, 1, 19, 12), nullptr, {}, 1 << 20);
    Set_backup_step_hook(nullptr);
    EXPECT_EQ(steps, (QList<int>{kBackup_step_gives_way, 0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(Bytes(Backup_file(db, 1)), Bytes(db));
}

// How many of the first pages of path are in the page cache.
qint64 Cached_pages(const QString& path, qint64 pages) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return -1;
    const auto length = static_cast<size_t>(pages * 4096);
    void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return -1;
    std::vector<unsigned char> resident(static_cast<size_t>(pages));
    const int rc = ::mincore(map, length, resident.data());
    ::munmap(map, length);
    if (rc != 0) return -1;
    return std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; });
}

// The copy goes straight to the disk: left in the page cache, its megabytes would be written out with the next sync
// of the window's connection, which waits for them. A last piece that is no whole number of blocks, and a file system
// that refuses (when the file is opened or at the first write), go through the cache; the copy is the same either way.
TEST(Backups, CopyBypassesThePageCacheWhereTheFileSystemAllows) {
    QTemporaryDir dir;
    const QString db = dir.path() + "/home.mdb";
    bool direct = false;
    {
        const int fd = ::open(QFile::encodeName(db).constData(), O_WRONLY | O_CREAT | O_DIRECT, 0600);
        direct = fd >= 0;
        if (fd >= 0) ::close(fd);
    }
    constexpr qint64 kPages = 4 * 256;  // 4 MB, four pieces of the copy
    const struct {
        Backup_direct_refusal refusal;
        qint64 size;
    } cases[] = {
        {Backup_direct_refusal::none, kPages * 4096},
        {Backup_direct_refusal::none, kPages * 4096 + 100},
        {Backup_direct_refusal::none, 100},
        {Backup_direct_refusal::at_open, kPages * 4096 + 100},
        {Backup_direct_refusal::at_write, kPages * 4096},
        {Backup_direct_refusal::at_write, 100},
    };
    for (const auto& c : cases) {
        const QString label = QStringLiteral("refusal %1, %2 bytes").arg(static_cast<int>(c.refusal)).arg(c.size);
        QByteArray contents(static_cast<qsizetype>(c.size), Qt::Uninitialized);
        for (qsizetype i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7 + i / 4096);
        {
            QFile f(db);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(contents);
        }
        QFile::remove(Backup_file(db, 1));
        QList<int> steps;
        Set_backup_step_hook([&steps](int step) { steps << step; });
        Set_backup_direct_refusal(c.refusal);
        EXPECT_NO_THROW(Make_backups(db, At(2005, 1, 18, 12), nullptr, {}, 1 << 20)) << qPrintable(label);
        Set_backup_direct_refusal(Backup_direct_refusal::none);
        Set_backup_step_hook(nullptr);
        const QString backup = Backup_file(db, 1);
        // Looked at before the copy is read back, which brings it into the cache.
        if (direct && c.refusal == Backup_direct_refusal::none && c.size >= kPages * 4096) {
            EXPECT_LE(Cached_pages(backup, kPages), 1) << qPrintable(label);
        }
        EXPECT_EQ(Bytes(backup), contents) << qPrintable(label);
        EXPECT_EQ(QFileInfo(backup).lastModified(), At(2005, 1, 18, 12)) << qPrintable(label);
        EXPECT_EQ(steps.count(0), c.size / (1 << 20)) << qPrintable(label);
    }
    if (!direct) GTEST_SKIP() << "the file system of the temporary folder writes through its cache only";
}

TEST(Backups, FirstBackupAndReadOnlyFolder) {
    QTemporaryDir dir;
    const QString db = dir.path() + "/home.mdb";
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    Make_backups(db, At(2005, 1, 18));
    EXPECT_EQ(Bytes(Backup_file(db, 1)), "data");
    EXPECT_FALSE(QFileInfo::exists(Backup_file(db, 2)));

    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    try {
        Make_backups(db, At(2005, 1, 19));
        ADD_FAILURE() << "no error for a read-only folder";
    } catch (const App_error& e) {
        EXPECT_TRUE(e.description().contains("cannot be written"));
    }
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Bytes(Backup_file(db, 1)), "data");
    EXPECT_FALSE(QFileInfo::exists(Backup_file(db, 2)));
}

QStringList Files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

struct stat Stat(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
}

TEST_F(Opening, FilesOfOtherProgramsAreRefusedAndStayByteForByte) {
    struct Case {
        const char* name;
        QStringList statements;
    };
    const Case cases[] = {
        {"own tables", {"CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT)", "INSERT INTO notes VALUES(1,'x')"}},
        {"user version", {"PRAGMA user_version=7", "CREATE TABLE t(x)"}},
        {"application id", {"PRAGMA application_id=305419896", "CREATE TABLE t(x)"}},
        {"page size", {"PRAGMA page_size=16384", "CREATE TABLE t(x)", "INSERT INTO t VALUES(1)"}},
        {"auto vacuum", {"PRAGMA auto_vacuum=FULL", "CREATE TABLE t(x)"}},
        {"write-ahead log", {"PRAGMA journal_mode=WAL", "CREATE TABLE t(x)", "INSERT INTO t VALUES(1)"}},
        {"trigger",
         {"CREATE TABLE t(x)", "CREATE TABLE log(x)",
          "CREATE TRIGGER t_log AFTER INSERT ON t BEGIN INSERT INTO log VALUES(new.x); END"}},
        {"full-text", {"CREATE VIRTUAL TABLE docs USING fts4(body)", "INSERT INTO docs VALUES('hello')"}},
        {"r-tree", {"CREATE VIRTUAL TABLE boxes USING rtree(id, x0, x1)", "INSERT INTO boxes VALUES(1, 0, 1)"}},
        {"a repos table of its own",
         {"CREATE TABLE repos(id INTEGER PRIMARY KEY, url TEXT, stars INT)",
          "CREATE TABLE gen_params(param TEXT, value TEXT)", "INSERT INTO repos VALUES(1, 'x', 3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.path() + "/other.mdb";
        {
            Plain_sqlite tool(path);
            for (const QString& statement : c.statements) tool.exec(statement);
        }
        const QByteArray before = Bytes(path);
        Remember(path);
        answers.messages.clear();
        answers.file_requests.clear();
        ended = 0;
        start_or_restart(true);
        ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
        EXPECT_TRUE(answers.messages[0].startsWith("error 3343 - The file '" + path +
                                                   "' is not a database of this "
                                                   "program"))
            << answers.messages[0].toStdString();
        EXPECT_EQ(answers.file_requests.size(), 1u);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(GLB_db_is_open);
        EXPECT_EQ(Bytes(path), before);
        EXPECT_EQ(Files_in(dir.path()), QStringList{"other.mdb"});
    }
}

TEST_F(Opening, DatabaseThatAnotherProgramHoldsIsAskedAboutBeforeItIsChecked) {
    Temp_database db;
    Remember(db.path());
    Plain_sqlite other(db.path());
    other.exec("BEGIN EXCLUSIVE");
    answers.answer_msg(Mb::cancel);
    start_or_restart(true);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0],
              "Database 'items.mdb' is already open by another instance of this program or by another program.\r\n"
              "Press OK to continue, Cancel to quit.");
    EXPECT_EQ(ended, 1);
    other.exec("ROLLBACK");
}

TEST_F(Opening, DatabaseReachedThroughALinkIsRewrittenWhereTheLinkLeads) {
    Temp_database db;
    for (int i = 0; i < 30; ++i) db.add_item({"Books", "x", QString("T%1").arg(i), QString(4000, 'c')});
    // Enough free pages for the compaction to be worth its while.
    db.execute("delete from repos where item_title like 'T1*'");
    const QString link = data.path() + "/link.mdb";
    ASSERT_EQ(::symlink(QFile::encodeName(db.path()).constData(), QFile::encodeName(link).constData()), 0);
    const ino_t before = Stat(db.path()).st_ino;
    Remember(link);
    start_or_restart(true);
    EXPECT_TRUE(Opened(link));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    // The lock lies beside the file, where every name of it finds it.
    EXPECT_TRUE(QFileInfo::exists(Lock_file_path(db.path())));
    Close_glb();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), db.path());
    // Compacted: a new file took the real name.
    EXPECT_NE(Stat(db.path()).st_ino, before);
    EXPECT_EQ(Rows(link), 19);
    EXPECT_EQ(Files_in(data.path()), QStringList{"link.mdb"});
    EXPECT_EQ(Files_in(db.folder()), (QStringList{"items.mdb", "items.mdb.old"}));
}

TEST_F(Opening, DatabaseWithTwoNamesKeepsThemWithANoteInTheTrace) {
    Temp_database db;
    db.add_item({"Books", "x", "Dune"});
    const QString second = db.folder() + "/second.mdb";
    ASSERT_EQ(::link(QFile::encodeName(db.path()).constData(), QFile::encodeName(second).constData()), 0);
    Set_trace_on(true);
    Remember(db.path());
    start_or_restart(true);
    Set_trace_on(false);
    EXPECT_TRUE(Opened(db.path()));
    Close_glb();
    EXPECT_EQ(Stat(db.path()).st_ino, Stat(second).st_ino);
    EXPECT_EQ(Stat(db.path()).st_nlink, 2u);
    EXPECT_TRUE(Bytes(env.file("trace.txt")).contains("compaction skipped")) << Bytes(env.file("trace.txt")).data();
    EXPECT_EQ(Rows(second), 1);
    EXPECT_TRUE(Has_date_ref(second));
}

TEST_F(Opening, FullDiskAtCompactionOpensTheDatabaseAsItIsWithOneMessage) {
    Temp_database db;
    db.add_item({"Books", "x", "Dune"});
    // Free pages, so that the compaction runs and meets the full disk.
    for (int i = 0; i < 20; ++i) db.add_item({"Books", "x", QString("Gone %1").arg(i), QString(4000, 'c')});
    db.execute("delete from repos where item_title like 'Gone*'");
    Remember(db.path());
    Faulty_vfs vfs;
    vfs.fail_writes([](const QString& file, qint64, int) { return Is_temp_copy(file) ? SQLITE_FULL : SQLITE_OK; });
    start_or_restart(true);
    ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(
        answers.messages[0].startsWith("Database 'items.mdb' could not be compacted and no backup was made: "
                                       "Not enough space on disk"))
        << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.file_requests.empty());
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_EQ(Query_count("select * from repos"), 1);
    Close_glb();
    EXPECT_EQ(Files_in(db.folder()), QStringList{"items.mdb"});
}

TEST_F(Opening, BackupThatCannotBeWrittenOpensTheDatabaseWithOneMessage) {
    Temp_database db;
    db.add_item({"Books", "x", "Dune"});
    const auto write = [&](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.flush();
        f.setFileTime(clock.now().addDays(-1), QFileDevice::FileModificationTime);
    };
    write(Backup_file(db.path(), 1), "one");
    write(Backup_file(db.path(), 2), "two");
    // A folder where the oldest backup belongs cannot be replaced.
    ASSERT_TRUE(QDir().mkpath(Backup_file(db.path(), 3) + "/inside"));
    Remember(db.path());
    start_or_restart(true);
    EXPECT_TRUE(Opened(db.path()));
    Wait_for_background_work();
    ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(answers.messages[0].startsWith("No backup of database 'items.mdb' could be made: "))
        << answers.messages[0].toStdString();
    EXPECT_TRUE(Opened(db.path()));
    Close_glb();
    EXPECT_EQ(Bytes(Backup_file(db.path(), 1)), "one");
    EXPECT_EQ(Bytes(Backup_file(db.path(), 2)), "two");
}

TEST_F(Opening, WhatACrashLeftBesideTheDatabaseIsRemovedAndWhatIsInTheClearOverwritten) {
    Temp_database db;
    db.add_item({"Books", "x", "secret title"});
    const QByteArray plain = db.bytes();
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QString password_change = db.path() + ".~Ab12Cd";
    const QString compaction = db.path() + ".tmp.~Xy34Zw";
    const QString half_backup = db.path() + ".~Qq99Rr";
    write(password_change, plain);
    write(compaction, plain.left(3000));
    write(half_backup, "SQLite format 3");
    // Files that are not leftovers of this database stay.
    write(db.folder() + "/other.mdb.~Zz00Zz", plain);
    write(db.path() + ".notes", "mine");
    // Save as names its copy after the file chosen, in the folder chosen.
    QTemporaryDir elsewhere;
    const QString save_as = elsewhere.filePath("copy.mdb.~Sv11As");
    write(save_as, plain);
    write(elsewhere.filePath("copy.mdb.~Us22Er"), "the user's");
    Leave_as_an_ended_run_left({password_change, compaction, half_backup, save_as});
    // The contents of a leftover, seen through a descriptor still open on it.
    const int fd = ::open(QFile::encodeName(password_change).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Remember(db.path());
    start_or_restart(true);
    EXPECT_TRUE(Opened(db.path()));
    Close_glb();
    EXPECT_EQ(Files_in(db.folder()),
              (QStringList{"items.mdb", "items.mdb.notes", "items.mdb.old", "other.mdb.~Zz00Zz"}));
    EXPECT_EQ(Files_in(elsewhere.path()), QStringList{"copy.mdb.~Us22Er"});
    QByteArray seen(plain.size(), 'x');
    ASSERT_EQ(::pread(fd, seen.data(), seen.size(), 0), plain.size());
    ::close(fd);
    EXPECT_EQ(seen, QByteArray(plain.size(), '\0'));
}

TEST_F(Opening, WhatACrashLeftIsOverwrittenBehindTheWindowNotBeforeIt) {
    // A half-made backup of a large file takes seconds to overwrite.
    Temp_database db;
    db.add_item({"Books", "x", "secret title"});
    const QByteArray plain = db.bytes();
    const QString half_backup = db.path() + ".~Qq99Rr";
    {
        QFile f(half_backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plain);
    }
    Leave_as_an_ended_run_left({half_backup});
    const int fd = ::open(QFile::encodeName(half_backup).constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    bool there_when_shown = false;
    Opening_hooks().show_main_window = [&] { there_when_shown = QFileInfo::exists(half_backup); };
    // As a start makes them: behind the windows, once they answer.
    Opening_hooks().start_backup = nullptr;
    Remember(db.path());

    start_or_restart(true);
    EXPECT_TRUE(there_when_shown);
    Wait_for_background_work();

    EXPECT_TRUE(Opened(db.path()));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_FALSE(QFileInfo::exists(half_backup));
    QByteArray seen(plain.size(), 'x');
    ASSERT_EQ(::pread(fd, seen.data(), seen.size(), 0), plain.size());
    ::close(fd);
    EXPECT_EQ(seen, QByteArray(plain.size(), '\0'));
    // The due backup was made after it.
    EXPECT_EQ(Bytes(Backup_file(db.path(), 1)), Bytes(db.path()));
    Close_glb();
}

TEST_F(Opening, ALargeLeftoverIsOverwrittenPieceByPiece) {
    // Synced only at its end, the overwriting would hold every sync of the windows meanwhile.
    Temp_database db;
    const QString half_backup = db.path() + ".~Lg55Xx";
    {
        QFile f(half_backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SQLite format 3", 16);
        ASSERT_TRUE(f.resize(kBackup_synced_piece + 100));
    }
    Leave_as_an_ended_run_left({half_backup});
    std::atomic<int> pieces{0};
    Set_backup_step_hook([&pieces](int step) {
        if (step == 0) ++pieces;
    });
    Opening_hooks().start_backup = nullptr;
    Remember(db.path());

    start_or_restart(true);
    Wait_for_background_work();
    Set_backup_step_hook(nullptr);

    EXPECT_TRUE(Opened(db.path()));
    EXPECT_FALSE(QFileInfo::exists(half_backup));
    // One whole piece of the overwriting; the backup of this small file is synced once, at its end.
    EXPECT_EQ(pieces.load(), 1);
    Close_glb();
}

TEST_F(Opening, NullAndUnusableParameterValuesReadAsMissing) {
    Temp_database db;
    for (const char* key : {"show_tips_on_startup", "sound_path_startup", "date_last_cleanup", "lock_interval",
                            "font_size", "coll01_visible", "mind_mgt", "global_search_auto_start"}) {
        db.execute("insert into gen_params (param, value) values (?, NULL)", {QString(key)});
    }
    db.execute("insert into gen_params (param, value) values ('sounds', ?)", {QByteArray("\xff\x00\xfe", 3)});
    Remember(db.path());
    start_or_restart(true);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(Opened(db.path()));
    EXPECT_TRUE(events.contains("tip"));
    EXPECT_TRUE(GLB_sounds_on);
    EXPECT_EQ(Get_gen_param("sounds"), "");
}

TEST_F(Opening, NewDatabaseItsFolderAndItsLockAreForTheOwnerOnly) {
    const mode_t old_mask = ::umask(022);
    Set_default_database_folder(data.path() + "/made/here");
    start_or_restart(true);
    ::umask(old_mask);
    const QString expected = data.path() + "/made/here/orvane.mdb";
    EXPECT_TRUE(Opened(expected));
    EXPECT_EQ(Stat(data.path() + "/made").st_mode & 0777, 0700u);
    EXPECT_EQ(Stat(data.path() + "/made/here").st_mode & 0777, 0700u);
    EXPECT_EQ(Stat(expected).st_mode & 0777, 0600u);
    EXPECT_EQ(Stat(Lock_file_path(expected)).st_mode & 0777, 0600u);
    EXPECT_EQ(Stat(Backup_file(expected, 1)).st_mode & 0777, 0600u);
}

// The database may be written while it is copied: a copy during which it changed is made again; a file that keeps
// changing, or a backup asked to stop, leaves every generation as it was and nothing beside them.
TEST(Backups, ACopyMadeWhileTheFileChangedIsMadeAgain) {
    QTemporaryDir dir;
    const QString db = dir.path() + "/home.mdb";
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3 << 20, 'd'));
    }
    int looks = 0;
    // Changed during the first copy only.
    Make_backups(db, At(2005, 1, 18), nullptr, [&looks] {
        ++looks;
        return looks >= 2 ? 2 : 1;
    });
    EXPECT_EQ(looks, 4);
    EXPECT_EQ(Bytes(Backup_file(db, 1)).size(), 3 << 20);

    const QDateTime later = At(2005, 1, 19);
    int always = 0;
    try {
        Make_backups(db, later, nullptr, [&always] { return ++always; });
        ADD_FAILURE() << "no error for a file that keeps changing";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::locked);
    }
    Work_progress stop;
    stop.Cancel();
    try {
        Make_backups(db, later, &stop);
        ADD_FAILURE() << "no error for a stopped backup";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::cancelled);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"home.mdb", "home.mdb.old"}));
}

// The generations after a crash at each step of a rotation, played by ending a child process there.
TEST(Backups, CrashDuringRotationLeavesNoGap) {
    const QDateTime now = At(2005, 1, 18, 12);
    for (int crash_at = 1; crash_at <= 3; ++crash_at) {
        SCOPED_TRACE(crash_at);
        QTemporaryDir dir;
        const QString db = dir.path() + "/home.mdb";
        const auto write = [&](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.flush();
            f.setFileTime(now.addDays(-1), QFileDevice::FileModificationTime);
        };
        write(db, "current");
        write(Backup_file(db, 1), "one");
        write(Backup_file(db, 2), "two");
        write(Backup_file(db, 3), "three");
        const pid_t pid = ::fork();
        if (pid == 0) {
            Set_backup_step_hook([crash_at](int step) {
                if (step == crash_at) ::_exit(0);
            });
            try {
                Make_backups(db, now);
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QByteArrayList generations;
        for (int g = 1; g <= 3; ++g) generations << Bytes(Backup_file(db, g));
        // Every generation is there, each as new as the one after it or newer.
        const QByteArrayList order = {"current", "one", "two", "three"};
        for (int g = 0; g < 3; ++g) {
            ASSERT_FALSE(generations[g].isEmpty()) << "generation " << g + 1 << " is missing";
            if (g > 0) {
                EXPECT_LE(order.indexOf(generations[g - 1]), order.indexOf(generations[g]));
            }
        }
        // The next start removes what the crash left, and the rotation goes on from there.
        QStringList left;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (dbi::Is_temp_name_of(name, "home.mdb")) left << dir.filePath(name);
        }
        Leave_as_an_ended_run_left(left);
        Remove_crash_leftovers(db);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 4);
    }
}

TEST(Backups, DiskFullWhileCopyingIsDiskFullAndMovesNoGeneration) {
    QTemporaryDir dir;
    const QString db = dir.path() + "/home.mdb";
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(256 * 1024, 'd'));
    }
    {
        QFile f(Backup_file(db, 1));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("one");
        f.flush();
        f.setFileTime(At(2005, 1, 1), QFileDevice::FileModificationTime);
    }
    // A limit on the size of files plays the full disk; the program then gets an error instead of a signal.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            64 * 1024, 64 * 1024
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int code = 2;
        try {
            Make_backups(db, At(2005, 1, 18));
        } catch (const App_error& e) {
            code = e.number() == Db_err::disk_full ? 0 : 3;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Bytes(Backup_file(db, 1)), "one");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"home.mdb", "home.mdb.old"}));
}

// A run that ended early leaves map references for the one-second timer to write down at the next start, a few
// hundred a tick. Those commits are the program's own, not the user's: the start's backup is made while they wait.
// A save of the user's during every copy still puts the backup off, with its message.
TEST_F(Opening, TheStartsBackupIsMadeWhileTheTimerHasMapReferencesToWriteDown) {
    struct Case {
        const char* what;
        bool user_saves;
    };
    const Case cases[] = {{"the timer alone", false}, {"the user saving during every copy", true}};
    const auto restore = qScopeGuard([kept_tick = Resource_window_services().timer_tick] {
        Set_backup_step_hook(nullptr);
        Resource_window_services().timer_tick = kept_tick;
    });
    Install_inactivity_lock();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        answers.messages.clear();
        Temp_database db(Protected("secret"));
        // 20 MB: the copy is synced piece by piece, and the timer ticks at each piece.
        db.execute(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40) insert into repos "
            "(collection, cat, item_title, item_content) select 'Books', 'Novels', 'T' || i, "
            "hex(randomblob(250000)) from n");
        // Fewer than the start writes down itself before the windows open.
        db.execute(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1500) insert into repos "
            "(collection, cat, item_title, item_content) select 'Notes', 'Seen', 'R' || i, 'see' || char(13, 10) || "
            "'> Books: Novels' from n");
        ASSERT_EQ(Rows(db.path(), "secret", "repos_ref_stale"), 1500);
        int saves = 0;
        std::atomic<int> ticks{0};
        const auto tick = [&] {
            Resource_window_services().timer_tick();
            if (c.user_saves)
                GLB_database->Execute("update repos set item_content = ? where item_title = 'T1'",
                                      {"saved " + QString::number(++saves)});
            ++ticks;
        };
        // Each synced piece of every copy waits for a tick of the window's thread.
        Set_backup_step_hook([&](int step) {
            if (step != 0) return;
            const int before = ticks;
            QMetaObject::invokeMethod(QCoreApplication::instance(), tick, Qt::QueuedConnection);
            for (int waited = 0; ticks == before && waited < 5000; waited += 5)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        Start_as_the_user_does(db.path(), "secret");
        ASSERT_TRUE(Opened(db.path()));
        Wait_for_background_work();
        Set_backup_step_hook(nullptr);
        EXPECT_GE(ticks, 2);
        if (c.user_saves) {
            ASSERT_EQ(answers.messages.size(), 1);
            EXPECT_TRUE(answers.messages[0].contains("was written to all the time its backup was copied"))
                << answers.messages[0].toStdString();
            EXPECT_FALSE(QFileInfo::exists(Backup_file(db.path(), 1)));
        } else {
            EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
            ASSERT_TRUE(QFileInfo::exists(Backup_file(db.path(), 1)));
            EXPECT_EQ(Rows(Backup_file(db.path(), 1), "secret"), 1540);
            // Once the backup is made, the timer writes the references down.
            for (int i = 0; i < 10; ++i) Resource_window_services().timer_tick();
            EXPECT_EQ(Rows(db.path(), "secret", "repos_ref_stale"), 0);
            EXPECT_EQ(Rows(db.path(), "secret", "repos_ref"), 1500);
        }
        Close_glb();
    }
}

// The start's backup of an encrypted database, played in a child process that is killed at each of its steps (as the
// copy's temporary file is made, once a piece is on the disk, after each step of the rotation); then a start as the
// user makes one, with the backup behind the windows. Nothing writes meanwhile: the next start makes the backup,
// says nothing, and the backup opens with the password and holds every item.
TEST_F(Opening, AKillDuringTheBackupOfAnEncryptedDatabaseIsFollowedByAGoodBackupAtTheNextStart) {
    struct Kill {
        const char* at;
        int step;  // the backup's step; kTemp_made when the copy's temporary file has been named
    };
    constexpr int kTemp_made = -100;
    const Kill kills[] = {{"the copy's temporary made", kTemp_made},
                          {"a piece of the copy on the disk", 0},
                          {"the oldest backup moved", 1},
                          {"the last backup shared", 2},
                          {"the copy named", 3}};
    for (const Kill& kill : kills) {
        SCOPED_TRACE(kill.at);
        answers.messages.clear();
        Temp_database db(Protected("secret"));
        // An earlier backup, of the file before its items came: the rotation has generations to move.
        const QString old1 = Backup_file(db.path(), 1);
        ASSERT_TRUE(QFile::copy(db.path(), old1));
        // 20 MB: pieces of the copy are synced on the way.
        db.execute(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 40) insert into repos "
            "(collection, cat, item_title, item_content) select 'Books', 'Novels', 'T' || i, "
            "hex(randomblob(250000)) from n");
        const QByteArray before = Bytes(db.path());

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto die_at = [&kill](int step) {
                if (step == kill.step) ::_exit(0);
            };
            Set_backup_step_hook(die_at);
            dbi::Set_temp_file_named_hook([&](const QString&) { die_at(kTemp_made); });
            try {
                Start_backup_behind(db.path(), "secret");
                Wait_for_background_work();
            } catch (...) {
            }
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed there";
        ASSERT_EQ(Bytes(db.path()), before);
        // What the child noted, the next start takes over.
        QStringList left;
        for (const QString& name : Files_in(db.folder()))
            if (name.contains(dbi::Temp_marker())) left << db.folder() + "/" + name;
        Leave_as_an_ended_run_left(left);

        Start_as_the_user_does(db.path(), "secret");
        ASSERT_TRUE(Opened(db.path()));
        Wait_for_background_work();
        Close_glb();
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
        EXPECT_EQ(Rows(Backup_file(db.path(), 1), "secret"), 40);
        for (const QString& name : Files_in(db.folder()))
            EXPECT_FALSE(name.contains(dbi::Temp_marker())) << name.toStdString();
    }
}

}  // namespace
