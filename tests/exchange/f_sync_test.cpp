/*
 * Drives the synchronisation window through its own controls, from the menu entry that opens it to
 * the end of a run. Scripted answers stand in for the user at file dialogs, message boxes and
 * password prompts, and the recorded requests are then compared with what was expected. Parameters
 * and items are put in place before the window opens, because it takes its ticks, position and
 * foreign path from the stored parameters at that moment. Results are read back from the two
 * databases, so a case covers what was written as well as what was said.
 */
#include "exchange/f_sync.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/params.h"
#include "core/view_events.h"
#include "shell/frame_fixture.h"
#include "shell/shell_state.h"
#include "support/help_f1.h"

namespace {

// Holds a second database file beside the open one of the base fixture. The base also supplies db,
// env and answers, which record and answer everything the window asks.
class Sync_window : public Frame_test {
protected:
    void SetUp() override {
        Frame_test::SetUp();
        Register_exchange_windows();
        // The password is a global, so a value left by an earlier test would carry over into this
        // one.
        GLB_password_entered = QString();
    }
    void TearDown() override {
        Frame_test::TearDown();
        Reset_opening_state();
    }

    // Goes through the menu entry, as a user would, then fetches the window by its kind. The cast
    // gives null when no such window is loaded, which is why the tests assert the result before
    // using it.
    f_sync* Open() {
        Ghost()->Entry("m_synchronize2")->trigger();
        return dynamic_cast<f_sync*>(Single_window(Single_kind::synchronisation));
    }

    // The window open on a foreign database that holds one item the open database lacks.
    f_sync* Open_on_foreign() {
        foreign.add_item(Test_item("Books", "novels", "Dune", "sand"));
        // Has to be stored before Open(): with a path on record the window asks for no file,
        // without one it opens a file dialog at once.
        db.add_gen_param("sync_foreign_database", foreign.path());
        return Open();
    }

    Temp_database foreign{Temp_database::Named("foreign.mdb")};
};

TEST_F(Sync_window, F1OpensTheTopicOfTheSynchronisation) {
    f_sync* sync = Open_on_foreign();
    ASSERT_NE(sync, nullptr);
    Use_shipped_help();
    EXPECT_EQ(Heading_after_f1(sync), "Synchronisation");
    Close_help();
}

TEST_F(Sync_window, TheFirstOpeningTicksEverythingAndAsksForTheForeignDatabase) {
    // No foreign path is stored here and no answer is scripted, so the opening makes its one file
    // request and gets no file from it.
    f_sync* sync = Open();
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->windowTitle(), "Synchronizing local database with foreign database");
    // Its frame shows all of it.
    EXPECT_EQ(Frame_of(sync)->widget()->size(), sync->minimumSize());
    EXPECT_GE(Frame_of(sync)->height(), sync->height());
    EXPECT_GE(Frame_of(sync)->width(), sync->width());
    // The defaults are written to the parameters by the opening itself; nothing has been clicked
    // or closed yet.
    for (const char* key : {"sync_import", "sync_export", "sync_overwrite_local", "sync_overwrite_foreign"})
        EXPECT_EQ(Get_gen_param(key), "1") << key;
    for (QCheckBox* box : {sync->c_import, sync->c_export, sync->c_overwrite_local, sync->c_overwrite_foreign})
        EXPECT_TRUE(box->isChecked());
    ASSERT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(answers.file_requests[0].title, "Select the foreign database to synchronize with");
    EXPECT_EQ(answers.file_requests[0].filter, "Organiser database (*.mdb)|*.mdb");
    // Listed rows are ticked and stored; the rows of disabled and (with mind management off) mind-management
    // collections are hidden and leave their keys alone.
    EXPECT_TRUE(sync->check_included[1]->isChecked());
    EXPECT_EQ(Get_gen_param("coll01_sync"), "1");
    for (int hidden : {11, 19, 42, 44}) {
        EXPECT_TRUE(sync->lab_collection[hidden]->isHidden()) << hidden;
        EXPECT_FALSE(sync->check_included[hidden]->isChecked()) << hidden;
        // An empty value, not "0": a hidden row must not record a choice the user never saw,
        // although its box reads as unticked.
        EXPECT_TRUE(Get_gen_param("coll" + Collection_number_text(hidden) + "_sync").isEmpty()) << hidden;
    }
    // Row 43 lies between the hidden rows 42 and 44, so hiding is decided row by row and not from
    // some number onwards.
    EXPECT_FALSE(sync->lab_collection[43]->isHidden());
    EXPECT_EQ(sync->lab_collection[43]->text(), GLB_collection_name[43]);
}

// Works on the layout calculation alone, without a window. If row 2 is at top T, the hidden rows 3
// and 4 also get T and row 5 gets T + 245, a single step below row 2.
TEST_F(Sync_window, HiddenRowsTakeNoRoom) {
    Collection_array<bool> listed{};
    listed.fill(true);
    listed[3] = listed[4] = false;
    const Sync_list_layout l = Sync_rows_layout(listed, 200);
    EXPECT_EQ(l.row_top[3], l.row_top[2]);
    EXPECT_EQ(l.row_top[4], l.row_top[2]);
    EXPECT_EQ(l.row_top[5], l.row_top[2] + 245);
    EXPECT_EQ(l.buttons_top, l.row_top[41] + 200 + 200);
}

TEST_F(Sync_window, StoredChoicesComeBackAndClosingStoresThem) {
    db.add_gen_param("sync_import", "0");
    // Text after the digit must not turn the choice on. The box comes up unticked, and closing
    // replaces the stored text with a plain "0".
    db.add_gen_param("sync_overwrite_foreign", "0 (off)");
    db.add_gen_param("coll02_sync", "0");
    db.add_gen_param("sync_foreign_database", foreign.path());
    // A place this far out is not used as it stands: the frame lands at 0, 0, and closing stores
    // that corrected place.
    db.add_gen_param("f_sync_top", "45000");
    db.add_gen_param("f_sync_left", "60000");
    f_sync* sync = Open();
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(answers.file_requests.empty());
    EXPECT_FALSE(sync->c_import->isChecked());
    // sync_export was not stored, so it falls back to ticked while its stored neighbours keep
    // their own values.
    EXPECT_TRUE(sync->c_export->isChecked());
    EXPECT_FALSE(sync->c_overwrite_foreign->isChecked());
    EXPECT_FALSE(sync->check_included[2]->isChecked());
    EXPECT_EQ(sync->foreign_database_path, foreign.path());
    EXPECT_EQ(sync->lab_path_foreign_database->toolTip(), foreign.path());
    EXPECT_EQ(Frame_of(sync)->pos(), QPoint(0, 0));

    // A tick changed stays while the window is open, whatever window is activated meanwhile.
    sync->check_included[1]->click();
    // Import was stored as "0", so this click ticks it; the "1" found after closing can only come
    // from the box, not from the old parameter.
    sync->c_import->click();
    Mdiform()->activateWindow();
    Settle();
    EXPECT_FALSE(sync->check_included[1]->isChecked());

    QTest::keyClick(sync->b_close, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(Single_window_loaded(Single_kind::synchronisation));
    EXPECT_EQ(Get_gen_param("coll01_sync"), "0");
    EXPECT_EQ(Get_gen_param("sync_import"), "1");
    EXPECT_EQ(Get_gen_param("sync_overwrite_foreign"), "0");
    EXPECT_EQ(Get_gen_param("f_sync_top"), "0");
}

TEST_F(Sync_window, TheOpenDatabaseIsRefusedUnderAnyNameAndCancelKeepsTheEarlierChoice) {
    // The link has another path but leads to the same file, so comparing path texts would not
    // recognise the open database.
    const QString link = env.file("same.mdb");
    ASSERT_TRUE(QFile::link(db.path(), link));
    // The answers are used in order: the link is refused with a message, the dialog comes again,
    // and the second answer is accepted.
    answers.answer_file(link);
    answers.answer_file(foreign.path());
    f_sync* sync = Open();
    ASSERT_NE(sync, nullptr);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "You have selected the current database, choose another one.");
    EXPECT_EQ(sync->foreign_database_path, foreign.path());

    // No scripted answer is left, so this dialog counts as cancelled. It is the third request,
    // after the two of the opening, and the path chosen there stays.
    sync->b_change->click();
    EXPECT_EQ(answers.file_requests.size(), 3u);
    EXPECT_EQ(sync->foreign_database_path, foreign.path());
}

TEST_F(Sync_window, ARunNeedsAnOptionAndAnExistingForeignDatabase) {
    f_sync* sync = Open();
    ASSERT_NE(sync, nullptr);
    for (QCheckBox* box : {sync->c_import, sync->c_export, sync->c_overwrite_local, sync->c_overwrite_foreign})
        box->setChecked(false);
    // Drops whatever the opening reported, so that the comparison below sees the messages of this
    // click alone.
    answers.messages.clear();
    sync->b_execute->click();
    EXPECT_EQ(answers.messages, QStringList({"Please select at least one option."}));

    sync->c_import->setChecked(true);
    // Only a path is made here, no file. With an option ticked, the run gets past the first check
    // and stops at this one.
    sync->foreign_database_path = env.file("missing.mdb");
    answers.messages.clear();
    const size_t dialogs = answers.file_requests.size();
    sync->b_execute->click();
    EXPECT_EQ(answers.messages, QStringList({"Please select a valid foreign database"}));
    // After the message the window offers the file dialog once more, so the count rises by exactly
    // one.
    EXPECT_EQ(answers.file_requests.size(), dialogs + 1);
}

TEST_F(Sync_window, ARunSynchronisesTheTickedCollectionsAndReports) {
    // Exists only in the foreign file and would be offered for import if its collection were
    // ticked.
    Test_item unticked("Media", "films", "Alien");
    foreign.add_item(unticked);
    db.add_gen_param("coll08_sync", "0");
    f_sync* sync = Open_on_foreign();
    ASSERT_NE(sync, nullptr);
    // Ties the key coll08_sync to the collection of the unticked item; if the numbering changed,
    // the test would otherwise untick the wrong one.
    ASSERT_EQ(GLB_collection_name[8], "Media");
    answers.messages.clear();

    sync->b_execute->click();

    // The question about Dune, the report on Books and the closing message. The unticked Media and
    // the ticked collections without items add none.
    ASSERT_EQ(answers.messages.size(), 3);
    EXPECT_TRUE(answers.messages[0].endsWith("Item title: Dune"));
    EXPECT_TRUE(answers.messages[1].startsWith("Synchronization of collection \"Books\" terminated."));
    EXPECT_EQ(answers.messages[2], "Synchronization terminated.");
    EXPECT_TRUE(sync->isEnabled());
    EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos where item_title = 'Dune'")->Field(0), 1);
    // One row in all means that Dune came in and the Media item did not.
    EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos")->Field(0), 1);
    // The foreign database is closed again.
    EXPECT_NO_THROW(foreign.open(true));
}

// A run that wrote to the open database tells the open views once at its end; one that wrote only to the foreign
// database does not.
TEST_F(Sync_window, ARunThatChangedTheOpenDatabaseIsAnnouncedOnce) {
    struct Case {
        const char* name;
        bool import, do_export;
        int announced;
    };
    const Case cases[] = {
        {"imported", true, false, 1},
        {"exported only", false, true, 0},
    };
    // Each side starts with one item the other lacks. The first case imports Dune and leaves Odes
    // unexported, so the second case still has something to write.
    db.add_item(Test_item("Books", "poems", "Odes", "verse"));
    f_sync* sync = Open_on_foreign();
    ASSERT_NE(sync, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sync->c_import->setChecked(c.import);
        sync->c_export->setChecked(c.do_export);
        sync->c_overwrite_local->setChecked(false);
        sync->c_overwrite_foreign->setChecked(false);
        // Made anew for each case, so it counts the signals of that run only.
        QSignalSpy changed(&View_events::instance(), &View_events::items_changed);
        sync->b_execute->click();
        EXPECT_EQ(changed.size(), c.announced);
    }
    EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos")->Field(0), 2);
}

TEST_F(Sync_window, AForeignFileThatIsNoDatabaseOfTheProgramIsLeftUntouched) {
    // The file exists, so the run gets past the check for a missing one and fails only when it is
    // opened as a database.
    const QString text = env.write_file("notes.mdb", "just some text, no database at all\n");
    db.add_gen_param("sync_foreign_database", text);
    f_sync* sync = Open();
    ASSERT_NE(sync, nullptr);
    answers.messages.clear();
    sync->b_execute->click();
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_TRUE(answers.messages[0].startsWith("Error 3343")) << answers.messages[0].toStdString();
    EXPECT_EQ(answers.messages[1], "Synchronization terminated.");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "just some text, no database at all\n");
}

// A trigger in the foreign file would run on the rows the synchronisation writes there (this one empties the table
// at the export): such a file is refused before anything is written. The program's own triggers and a view are let
// be.
TEST_F(Sync_window, AForeignFileWithTriggersOfItsOwnIsRefusedBeforeAnythingIsWritten) {
    // The view comes last because its run goes ahead and imports Dune; a refused case after it
    // would find Dune in the open database and fail its check.
    const struct {
        const char* what;
        std::vector<const char*> sql;
        const char* trigger;  // the trigger named in the refusal; none: the run goes ahead
    } cases[] = {
        {"a trigger of its own", {"create trigger wipe after insert on repos begin delete from repos; end"}, "wipe"},
        {"a trigger under the program's name doing something else",
         {"drop trigger repos_ref_delete",
          "create trigger repos_ref_delete after update on repos begin delete from repos; end"},
         "repos_ref_delete"},
        {"a view", {"create view novels as select * from repos where cat = 'novels'"}, nullptr},
    };
    db.add_item(Test_item("Books", "novels", "Emma", "to export"));
    f_sync* sync = Open_on_foreign();
    ASSERT_NE(sync, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        foreign.execute("delete from repos");
        foreign.add_item(Test_item("Books", "novels", "Dune", "sand"));
        // Runs after Dune is added: the wipe trigger fires on every insert and would empty the
        // table during the preparation.
        for (const char* statement : c.sql) foreign.execute(statement);
        answers.messages.clear();

        sync->b_execute->click();

        const qint64 foreign_items = foreign.open()->OpenRecordset("select count(*) from repos")->Field(0).toLongLong();
        if (c.trigger) {
            ASSERT_EQ(answers.messages.size(), 2);
            EXPECT_EQ(answers.messages[0], "The file " + foreign.path() +
                                               " is not a database of this program as it stands (it holds the trigger "
                                               "\"" +
                                               c.trigger +
                                               "\", which this program does not make and which would run on the items "
                                               "written), so it cannot be synchronised. It was left as it was.");
            EXPECT_EQ(answers.messages[1], "Synchronization terminated.");
            // Dune alone. Had Emma been exported, the count would be 2, or 0 with the wipe trigger
            // at work.
            EXPECT_EQ(foreign_items, 1);
            EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos where item_title = 'Dune'")->Field(0), 0);
        } else {
            EXPECT_EQ(answers.messages.size(), 4);  // import, export, the report, the end
            EXPECT_EQ(foreign_items, 2);
        }
        // Without this the next case would still hold the earlier trigger and be refused because
        // of it.
        if (c.trigger) foreign.execute(QStringLiteral("drop trigger %1").arg(c.trigger));
    }
}

TEST_F(Sync_window, AnEncryptedForeignDatabaseTakesATypedPasswordAfterTheLocalOne) {
    Temp_database::Options encrypted;
    encrypted.password = "their secret";
    encrypted.file_name = "locked.mdb";
    Temp_database locked(encrypted);
    locked.add_item(Test_item("Books", "c", "from the locked one"));
    db.add_gen_param("sync_foreign_database", locked.path());
    f_sync* sync = Open();
    ASSERT_NE(sync, nullptr);
    // One wrong try, then the right password: two prompts, one refusal, and the run goes on to
    // import the item.
    answers.answer_input(QString("wrong"));
    answers.answer_input(QString("their secret"));
    answers.messages.clear();

    sync->b_execute->click();

    EXPECT_EQ(answers.prompts, QStringList({"Password of database?", "Password of database?"}));
    ASSERT_GE(answers.messages.size(), 2);
    EXPECT_EQ(answers.messages[0], "Invalid password");
    EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos")->Field(0), 1);

    // Three wrong tries end the run.
    answers.prompts.clear();
    answers.messages.clear();
    // The password accepted in the first run is not reused, so the second run prompts again. The
    // third failure ends it without a fourth prompt.
    for (int i = 0; i < 3; ++i) answers.answer_input(QString("wrong"));
    sync->b_execute->click();
    EXPECT_EQ(answers.prompts.size(), 3);
    EXPECT_EQ(answers.messages,
              QStringList({"Invalid password", "Invalid password", "Invalid password", "Synchronization terminated."}));
}

// Answers the first question by asking for every window to close, as a change of database would.
class Closing_answerer : public Scripted_answerer {
public:
    int msg_box(const Msg_request& request) override {
        if (!closed_) {
            // Set before the windows are asked to close, so a message raised during that closing
            // is simply answered and does not start another round.
            closed_ = true;
            Close_all_windows();
            // Read while the run is still waiting for its answer. It starts as false, so a run
            // that asks nothing also fails the test.
            still_open = Single_window_loaded(Single_kind::synchronisation);
        }
        return Scripted_answerer::msg_box(request);
    }
    bool still_open = false;

private:
    bool closed_ = false;
};

TEST_F(Sync_window, TheWindowStaysOpenWhileItRuns) {
    f_sync* sync = Open_on_foreign();
    ASSERT_NE(sync, nullptr);
    {
        // Takes over the answering from the fixture's answerer for as long as it lives, hence the
        // inner block.
        Closing_answerer closing;
        sync->b_execute->click();
        EXPECT_TRUE(closing.still_open);
    }
    // The temporary answerer is gone by now, so the fixture's own one is put back for whatever
    // asks next.
    Set_dialog_answerer(&answers);
    // The close request made during the run is not carried out afterwards either.
    EXPECT_TRUE(Single_window_loaded(Single_kind::synchronisation));
    EXPECT_FALSE(sync->running());
}

}  // namespace
