#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "scenarios/scenario.h"

namespace scenario {
namespace {

// The program's own message boxes carry its title alone.
const QString kMessage = QStringLiteral("^Quenvale$");

// Answers the message box that comes next with Return and waits until it has gone (the next one may have the same
// title).
bool Acknowledge(Program& p, const QString& title_regex = kMessage) {
    const unsigned long box = p.wait_for_window(title_regex);
    if (box == 0 || !p.focus(box)) return false;
    p.keys("Return");
    return Wait_until([&] {
        const std::vector<unsigned long> shown = p.windows(title_regex);
        return std::find(shown.begin(), shown.end(), box) == shown.end();
    });
}

qint64 Count(Database& db, const QString& title) {
    return db.OpenRecordset("select count(*) from repos where item_title = ?", {title})->Field(0).toLongLong();
}

// Opens the synchronisation on the foreign database and starts its run: true once the run shows a window of its
// own. The first opening asks for the foreign database at once; the window then opens with its run button under the
// keys. Once the dialog's last window has gone, the key is given until the run shows a window (its progress or its
// first question): a key that reaches the main window before the focus does is lost.
bool Start_synchronisation(Program& p, unsigned long main, const QString& foreign) {
    if (!p.general_menu(Program::Menu_entry::synchronize) ||
        !p.answer("^Select the foreign database to synchronize with", foreign) ||
        !p.wait_until_gone("^Select the foreign database") || !Wait_until([&] { return p.windows().size() == 1; }))
        return false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!p.keys_to(main, "Return")) return false;
        if (Wait_until([&] { return p.windows().size() > 1; }, Ms(10000))) return true;
    }
    return false;
}

TEST(Exchange_scenarios, SynchronisesWithASecondDatabaseChosenInTheWindow) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    Temp_database foreign(Temp_database::Named("laptop.mdb"));
    foreign.add_item({"Books", "Novels", "Emma", "Austen"});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);

    ASSERT_TRUE(Start_synchronisation(p, main, foreign.path()));
    ASSERT_TRUE(Acknowledge(p, "^Importing from foreign database"));
    ASSERT_TRUE(Acknowledge(p, "^Exporting to foreign database"));
    ASSERT_TRUE(Acknowledge(p));  // the report of the collection
    ASSERT_TRUE(Acknowledge(p));  // "Synchronization terminated."
    EXPECT_TRUE(p.alive());

    // Each database holds both items now; the foreign one is free again.
    EXPECT_EQ(Count(*foreign.open(true), "Dune"), 1);
    EXPECT_EQ(Count(*foreign.open(true), "Emma"), 1);
    EXPECT_EQ(Count(*s.open_database(), "Emma"), 1);

    ASSERT_TRUE(p.keys_to(main, "Escape"));
    ASSERT_TRUE(p.quit());
    const auto db = s.open_database();
    EXPECT_EQ(
        db->OpenRecordset("select value from gen_params where param = 'sync_foreign_database'")->Field(0).toString(),
        foreign.path());
}

qint64 Count_content(Database& db, const QString& content) {
    return db.OpenRecordset("select count(*) from repos where item_content = ?", {content})->Field(0).toLongLong();
}

// Two copies of one database, one item edited in each: Return at every question of the synchronisation keeps both
// edits, as nothing tells which side changed.
TEST(Exchange_scenarios, ReturnThroughASynchronisationKeepsTheEditsOnBothSides) {
    Session s;
    ASSERT_TRUE(s.ok());
    Temp_database foreign(Temp_database::Named("laptop.mdb"));
    s.db().add_item({"Books", "Novels", "Dune", "Herbert, edited here"});
    s.db().add_item({"Books", "Novels", "Emma", "Austen"});
    foreign.add_item({"Books", "Novels", "Dune", "Herbert"});
    foreign.add_item({"Books", "Novels", "Emma", "Austen, edited there"});
    Program& p = s.start();
    const unsigned long main = p.wait_for_main_window();
    ASSERT_NE(main, 0u);

    ASSERT_TRUE(Start_synchronisation(p, main, foreign.path()));
    // Each pair is offered both ways in both phases.
    for (int question = 0; question < 8; ++question) {
        if (question == 0) {
            ASSERT_NE(p.wait_for_window("^Synchronizing local and foreign databases"), 0u);
            s.screenshot("first-question");
        }
        ASSERT_TRUE(Acknowledge(p, "^Synchronizing local and foreign databases")) << question;
    }
    ASSERT_TRUE(Acknowledge(p));  // "Synchronization terminated."; nothing copied, so no report
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.keys_to(main, "Escape"));
    ASSERT_TRUE(p.quit());

    const auto here = s.open_database();
    EXPECT_EQ(Count_content(*here, "Herbert, edited here"), 1);
    EXPECT_EQ(Count_content(*here, "Austen"), 1);
    const auto there = foreign.open(true);
    EXPECT_EQ(Count_content(*there, "Herbert"), 1);
    EXPECT_EQ(Count_content(*there, "Austen, edited there"), 1);
}

TEST(Exchange_scenarios, ExportsTheItemsAsCsvAndImportsAFile) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Say \"spice\""});
    const QString exported = s.home() + "/items.csv";
    const QString to_import = s.home() + "/more.csv";
    {
        QFile f(to_import);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "\"item_nr\",\"collection\",\"cat\",\"mark\",\"item_id\",\"seq\",\"item_title\",\"item_content\","
            "\"date_expiry\",\"date_remind\",\"date_notified\",\"date_ref\",\r\n"
            "\"9001\",\"Books\",\"Novels\",\"\",\"\",\"\",\"Emma\",\"two\r\nlines\",\"\",\"\",\"\",\"\",\r\n");
    }
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);

    ASSERT_TRUE(p.general_menu(Program::Menu_entry::export_csv));
    // The dialog offers the database's name; it is replaced by the path typed.
    ASSERT_NE(p.name_in_save_dialog(exported), 0u);
    ASSERT_TRUE(Acknowledge(p));  // "End of export. 1 record exported."
    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\"item_nr\",\"collection\",")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains(",\"Dune\",\"Say \"\"spice\"\"\",")) << bytes.toStdString();

    ASSERT_TRUE(p.general_menu(Program::Menu_entry::import_csv));
    ASSERT_TRUE(p.answer("^Open", to_import));
    ASSERT_TRUE(Acknowledge(p));  // "End of import. 1 record imported."
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());

    const auto db = s.open_database();
    Recordset_ptr rs = db->OpenRecordset("select item_content from repos where item_nr = 9001");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Field(0).toString(), "two\r\nlines");
}

// A name typed with double quotes in the export's file dialog is the file's name, not a list of names.
TEST(Exchange_scenarios, AnExportNameTypedWithQuotesIsTakenAsTyped) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "spice"});
    // ASCII only: the typing tool remaps keys for other letters, which may drop one on a loaded machine.
    const QString exported = s.home() + QStringLiteral("/Liste \"Buch\" 2026.csv");
    Program& p = s.start();
    ASSERT_NE(p.wait_for_main_window(), 0u);
    ASSERT_TRUE(p.general_menu(Program::Menu_entry::export_csv));
    ASSERT_NE(p.name_in_save_dialog(exported), 0u);
    ASSERT_TRUE(Acknowledge(p));  // "End of export. 1 record exported."
    EXPECT_TRUE(QFileInfo::exists(exported));
    EXPECT_TRUE(p.alive());
    ASSERT_TRUE(p.quit());
}

// What the user does to quit while a CSV exchange runs: Ctrl+Q to the window that has the keys (the progress box),
// or the main window's close asked of the window manager (its close button).
enum class Quit_by { ctrl_q, closing_the_main_window };

// Starts the program, runs the export or import of the general menu on path (typed into its file dialog, whose
// title matches dialog) and asks for the quit as soon as the progress box is up. The main window and the progress
// box; 0 as the box when none came.
std::pair<unsigned long, unsigned long> Quit_as_the_exchange_starts(Session& s, Program& p, Program::Menu_entry command,
                                                                    const QString& dialog, const QString& path,
                                                                    Quit_by how) {
    const unsigned long main = p.wait_for_main_window();
    if (main == 0 || !p.wait_until_settled() || !p.general_menu(command)) return {main, 0};
    const unsigned long file_dialog = p.wait_for_window(dialog);
    if (!p.focus(file_dialog)) return {main, 0};
    p.keys("ctrl+a");
    p.type(path);
    p.keys("Return");
    if (!p.wait_until_closed(file_dialog)) return {main, 0};
    // The progress box is a window the window manager manages; the path's completion list, which may still be up
    // for a moment, is not.
    const x_client::Connection& x = s.x().x();
    unsigned long box = 0;
    Wait_until([&] {
        const std::vector<unsigned long> managed = x.stacking_order();
        for (const unsigned long w : p.windows())
            if (w != main && std::find(managed.begin(), managed.end(), w) != managed.end()) box = w;
        return box != 0;
    });
    if (box == 0) return {main, 0};
    if (how == Quit_by::ctrl_q) {
        // Typed as a user types it, into the program's window that has the keys: the box, or the main window.
        if (!Wait_until([&] { return x.active_window() == box || x.active_window() == main; })) return {main, 0};
        ::testing::Test::RecordProperty("keys_in_the_progress_box", x.active_window() == box ? "yes" : "no");
        p.keys("ctrl+q");
    } else {
        EXPECT_TRUE(s.x().x().request_close(main));
    }
    return {main, box};
}

bool Shown(const Program& p, unsigned long window) {
    const std::vector<unsigned long> shown = p.windows();
    return std::find(shown.begin(), shown.end(), window) != shown.end();
}

// A quit asked while the items are exported: the progress box says the export finishes first, the export goes on to
// its end, its last message asks whether to quit now, and Yes (Return) ends the program with the whole file written
// and the database as it was.
void Quit_during_an_export(Quit_by how) {
    Session s;
    ASSERT_TRUE(s.ok());
    Add_many_items(s);
    const QString exported = s.home() + "/items.csv";
    Program& p = s.start();
    const auto [main, box] =
        Quit_as_the_exchange_starts(s, p, Program::Menu_entry::export_csv, "^Save As", exported, how);
    ASSERT_NE(box, 0u) << "no progress box";
    // "The export finishes first; then the program ends." below the count, while the export runs on.
    EXPECT_TRUE(Shown(p, box)) << "the export was over before the quit was asked";
    s.screenshot("export-goes-on");
    // The file takes its name when it is whole; a loaded machine takes its time.
    ASSERT_TRUE(Wait_until([&] { return !Shown(p, box); }, Patience() * 3)) << s.screenshot("box-stayed").toStdString();
    EXPECT_TRUE(p.alive());
    // "End of export. 250000 records exported. Quit the program now?": Yes is the default.
    ASSERT_TRUE(Acknowledge(p)) << s.screenshot("no-question").toStdString();
    ASSERT_TRUE(p.wait_for_exit()) << s.screenshot("still-running").toStdString();
    EXPECT_EQ(p.exit_status(), 0) << p.output().toStdString();
    EXPECT_FALSE(p.sanitizer_reported()) << p.output().toStdString();

    QFile file(exported);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("\"Books\",\"Novels\""), kMany);
    EXPECT_TRUE(bytes.contains(QString("\"T%1\"").arg(kMany - 1).toUtf8()));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(Rows(s, "select 1 from repos where collection = 'Books'"), kMany);
    EXPECT_EQ(Rows(s, "pragma integrity_check"), 1);
}

TEST(Exchange_scenarios, CtrlQDuringAnExportWritesTheWholeFileAndThenEndsTheProgramIfStillWanted) {
    Quit_during_an_export(Quit_by::ctrl_q);
}

TEST(Exchange_scenarios, ClosingTheMainWindowDuringAnExportWritesTheWholeFileAndThenEndsTheProgramIfStillWanted) {
    Quit_during_an_export(Quit_by::closing_the_main_window);
}

// A quit asked while a file is imported: nothing is asked during the import (its transaction is open), the whole
// file is imported, and its last message asks whether to quit now.
void Quit_during_an_import(Quit_by how) {
    Session s;
    ASSERT_TRUE(s.ok());
    s.db().add_item({"Books", "Novels", "Dune", "Herbert"});
    const QString to_import = s.home() + "/more.csv";
    ASSERT_TRUE(Write_many_items_csv(to_import, 100000));
    Program& p = s.start();
    const auto [main, box] = Quit_as_the_exchange_starts(s, p, Program::Menu_entry::import_csv, "^Open", to_import, how);
    ASSERT_NE(box, 0u) << "no progress box";
    // The same box from the reading to the last record; no message while it is up; the first one after it is the
    // import's last.
    bool asked_during = false;
    bool shot = false;
    int looks = 0;
    ASSERT_TRUE(Wait_until(
        [&] {
            const bool box_up = Shown(p, box);
            if (box_up && p.shows(kMessage)) asked_during = true;
            if (box_up && !shot && ++looks == 40) shot = !s.screenshot("import-goes-on").isEmpty();
            return !box_up || asked_during;
        },
        Patience() * 3));
    EXPECT_FALSE(asked_during) << s.screenshot("asked-during-the-import").toStdString();
    EXPECT_TRUE(p.alive());
    // "End of import. 250000 records imported. Quit the program now?": Yes is the default.
    ASSERT_TRUE(Acknowledge(p)) << s.screenshot("no-question").toStdString();
    ASSERT_TRUE(p.wait_for_exit()) << s.screenshot("still-running").toStdString();
    EXPECT_EQ(p.exit_status(), 0) << p.output().toStdString();
    EXPECT_FALSE(p.sanitizer_reported()) << p.output().toStdString();

    EXPECT_EQ(Rows(s, "select 1 from repos where cat = 'Drama'"), kMany);
    EXPECT_EQ(Rows(s, "select 1 from repos where item_title = 'Dune'"), 1);
    EXPECT_EQ(Rows(s, "pragma integrity_check"), 1);
}

TEST(Exchange_scenarios, CtrlQDuringAnImportAsksNothingUntilItsEndAndEveryRecordIsIn) {
    Quit_during_an_import(Quit_by::ctrl_q);
}

TEST(Exchange_scenarios, ClosingTheMainWindowDuringAnImportAsksNothingUntilItsEndAndEveryRecordIsIn) {
    Quit_during_an_import(Quit_by::closing_the_main_window);
}

}  // namespace
}  // namespace scenario
