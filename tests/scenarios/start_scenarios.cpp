#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <chrono>
#include <thread>

#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "scenarios/scenario.h"
#include "support/hot_journal.h"

namespace scenario {
namespace {

TEST(Start_scenarios, StartsOnTheDatabaseItIsGivenAndQuitsCleanlyWithCtrlQ) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
    // The database is whole and closed: it opens, and nothing of the session is left beside it.
    const auto db = s.open_database();
    EXPECT_FALSE(db->OpenRecordset("select * from repos where item_title='Dune'")->Eof());
    EXPECT_FALSE(QFileInfo::exists(s.database_path() + ".lock"));
}

TEST(Start_scenarios, AnEncryptedDatabaseAsksForItsPasswordFirst) {
    Session s({.password = "Secret"});
    ASSERT_TRUE(s.ok());
    Program& p = s.start();  // answers the prompt
    ASSERT_NE(p.wait_for_main_window(), 0u);
    ASSERT_TRUE(p.quit());
}

// Files of the user's named like the program's temporary files (numbered backups of cp and mv, a note, even the very
// form the program uses) are not what a crash left: a start keeps them byte for byte.
TEST(Start_scenarios, TheUsersFilesNamedAfterTheDatabaseSurviveAStart) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    const QString db = s.database_path();
    QMap<QString, QByteArray> users;
    users[db + ".~1~"] = QByteArray(5000, 'b');
    users[db + ".~notes.txt"] = "my notes about the database";
    users[db + ".~Ab12Cd"] = "named as the program names its own";
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        QFile f(it.key());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);
    // The start's work behind the window (leftovers, then the due backup) is done.
    ASSERT_TRUE(Wait_until([&] { return QFileInfo::exists(db + ".old"); }));
    ASSERT_TRUE(p.quit());
    for (auto it = users.cbegin(); it != users.cend(); ++it) {
        QFile f(it.key());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << it.key().toStdString();
        EXPECT_EQ(f.readAll(), it.value()) << it.key().toStdString();
    }
}

// Books of a megabyte of contents each, so that the start's copy of the file takes a while.
void Add_megabyte_books(Session& s, int count) {
    s.db().execute(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < ?) insert into repos (collection, "
        "cat, item_title, item_content) select 'Books', 'Novels', 'T' || i, hex(randomblob(500000)) from n",
        {count});
}

// The start's backup of the session's database behind the windows: the backup and what a copy under way leaves.
struct Start_backup {
    explicit Start_backup(const Session& s)
        : backup(s.database_path() + ".old"),
          folder(QFileInfo(s.database_path()).absoluteDir()),
          temporary({QFileInfo(s.database_path()).fileName() + dbi::Temp_marker() + "*"}) {}

    QStringList leftovers() const { return folder.entryList(temporary, QDir::Files | QDir::Hidden); }
    // Until the copy has begun (its temporary file or the backup is there), a minute at most.
    void wait_until_begun() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (leftovers().isEmpty() && !QFileInfo::exists(backup) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    const QString backup;
    const QDir folder;
    const QStringList temporary;
};

// Killed while the due backup is copied behind the window: the database is whole and no backup is half written;
// the next start clears what the kill left and makes the backup.
TEST(Start_scenarios, KilledDuringTheDueBackupLosesNothingAndTheNextStartMakesIt) {
    Session s;
    ASSERT_TRUE(s.ok());
    // 80 MB of contents, so that the copy takes a while.
    Add_megabyte_books(s, 80);
    const Start_backup copying(s);
    const QString& backup = copying.backup;
    const auto leftovers = [&] { return copying.leftovers(); };
    Program& p = s.start();
    // Killed as soon as the copy has begun.
    copying.wait_until_begun();
    ASSERT_TRUE(p.alive());
    p.kill();
    EXPECT_EQ(Rows(s, "select item_nr from repos"), 80);
    // A backup is whole or not there.
    if (QFileInfo::exists(backup)) {
        EXPECT_EQ(QFileInfo(backup).size(), QFileInfo(s.database_path()).size());
    }

    Program& again = s.start();
    ASSERT_NE(again.wait_for_main_window(), 0u);
    ASSERT_TRUE(Wait_until([&] { return QFileInfo::exists(backup) && leftovers().isEmpty(); }));
    EXPECT_TRUE(again.alive());
    ASSERT_TRUE(again.quit());
    EXPECT_EQ(Rows(s, "select item_nr from repos"), 80);
    const auto copy = Db_engine::OpenDatabase(backup, false, true, {});
    EXPECT_EQ(copy->OpenRecordset("select count(*) as n from repos")->Field("n").toInt(), 80);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(", ").toStdString();
}

// Killed while the due backup of an encrypted database is copied, with map references left for the one-second timer
// to write down: the next start writes them down while it copies the file again, and its own commits must not
// put the backup off as if the user wrote all the time. A run of starts, as the copies and the timer's ticks fall
// differently each time.
TEST(Start_scenarios, AKillDuringTheBackupOfAnEncryptedDatabaseIsFollowedByItsBackupAtTheNextStart) {
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Session s({.password = "Secret"});
        ASSERT_TRUE(s.ok());
        // 400 MB, so that each copy takes most of a second.
        Add_megabyte_books(s, 400);
        // Just fewer than the start writes down before the windows open: the timer does them, a few hundred a tick.
        s.db().execute(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1990) insert into repos "
            "(collection, cat, item_title, item_content) select 'Notes', 'Seen', 'R' || i, 'see' || char(13, 10) || "
            "'> Books: Novels' from n");
        const Start_backup copying(s);
        const QString& backup = copying.backup;
        const auto leftovers = [&] { return copying.leftovers(); };
        Program& p = s.start();
        copying.wait_until_begun();
        ASSERT_TRUE(p.alive());
        ASSERT_FALSE(QFileInfo::exists(backup));
        p.kill();

        Program& again = s.start();
        ASSERT_NE(again.wait_for_main_window(), 0u);
        Wait_until([&] { return (QFileInfo::exists(backup) && leftovers().isEmpty()) || again.shows("^Quenvale$"); });
        EXPECT_FALSE(again.shows("^Quenvale$")) << s.screenshot("no-backup").toStdString();
        ASSERT_TRUE(QFileInfo::exists(backup));
        ASSERT_TRUE(again.quit());
        EXPECT_EQ(Rows(s, "select 1 from repos"), 2390);
        const auto copy = Db_engine::OpenDatabase(backup, false, true, QStringLiteral("Secret"));
        EXPECT_EQ(copy->OpenRecordset("select count(*) as n from repos")->Field("n").toInt(), 2390);
    }
}

// Killed while a save was committed: the engine's journal stays beside the database. The next start plays it back
// (the database as it was before that save) instead of refusing the file as read-only.
TEST(Start_scenarios, AJournalLeftByAKillDuringASaveIsPlayedBackAtTheNextStart) {
    Session s({.password = "Secret"});
    ASSERT_TRUE(s.ok());
    s.db().add_items({{"Books", "Novels", "Dune", "Herbert"}, {"Books", "Novels", "Emma", "Austen"}});
    ASSERT_TRUE(Leave_hot_journal(s.database_path(), "Secret",
                                  "update repos set item_title = item_title || ' half saved', item_content = "
                                  "hex(randomblob(3000))"));
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u) << p.output().toStdString();
    EXPECT_FALSE(QFileInfo::exists(s.database_path() + "-journal"));
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(Rows(s, "select item_nr from repos where item_title in ('Dune', 'Emma')"), 2);
    EXPECT_EQ(Rows(s, "select item_nr from repos where item_title like '%half saved'"), 0);
}

// The toolbar the preferences hide is not drawn at the start; the general menu's "Show toolbar on/off" brings it with
// its buttons and their pictures.
TEST(Start_scenarios, AToolbarHiddenAtTheStartComesWithItsButtonsFromTheGeneralMenu) {
    Session s;
    ASSERT_TRUE(s.ok());
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    // The "Tree view" button's picture, looked for in the window's top rows.
    const QString tree = s.program_folder() + "/icons/pic63.png";
    EXPECT_FALSE(Place_of_picture(s, main, 120, tree).has_value()) << s.screenshot("hidden").toStdString();
    // "Preferences" is the menu's last entry; "Show toolbar on/off" the second of its submenu.
    ASSERT_TRUE(p.general_menu_steps("Up Right Down"));
    EXPECT_TRUE(Wait_until([&] { return Place_of_picture(s, main, 120, tree).has_value(); }, Ms(5000)))
        << s.screenshot("shown").toStdString();
    ASSERT_TRUE(p.quit());
    EXPECT_EQ(s.open_database()->OpenRecordset("select value from gen_params where param='show_toolbar'")
                  ->Field("value")
                  .toString(),
              "Y");
}

// A stored place whose inner area reaches the screen's top (the height nearly the screen's) would put the title bar
// above the screen, out of reach: the frame lies on the screen, at every start (the window manager reports the
// window at its frame's corner first, and may frame it without moving it).
TEST(Start_scenarios, TheMainWindowsFrameLiesOnTheScreen) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_gen_param("mdiform_top", "600");
    s.db().add_gen_param("mdiform_left", "300");
    s.db().add_gen_param("mdiform_height", "14550");
    s.db().add_gen_param("mdiform_width", "18000");
    Program& p = s.start();
    const unsigned long main_window = p.wait_for_main_window();
    ASSERT_NE(main_window, 0u);
    ASSERT_TRUE(p.wait_until_settled());
    // The frame is moved once the window manager has framed the window, which may come after the program settles.
    x_client::Rect frame;
    x_client::Rect inside;
    Wait_until([&] {
        return s.x().x().frame_geometry(main_window, frame) && s.x().x().geometry(main_window, inside) &&
               frame.y < inside.y && frame.y >= 0 && frame.x >= 0;
    });
    EXPECT_LT(frame.y, inside.y) << "the frame has a title bar";
    EXPECT_GE(frame.y, 0) << s.screenshot("frame").toStdString();
    EXPECT_GE(frame.x, 0);
    ASSERT_TRUE(p.quit());
}

}  // namespace
}  // namespace scenario
