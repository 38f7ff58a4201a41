#include "shell/restart.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/common.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/long_work.h"
#include "core/params.h"
#include "core/utils.h"
#include "items/f_edit.h"
#include "items/items_registration.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/database_commands.h"
#include "shell/db_file_watch.h"
#include "shell/f_ghost.h"
#include "shell/f_password.h"
#include "shell/f_please_wait.h"
#include "shell/hot_keys.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/shell_wiring.h"
#include "shell/start.h"
#include "shell/version.h"
#include "shell/view_openers.h"
#include "shell/window_manager.h"
#include "shell/window_slots.h"
#include "started_program.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "table/f_gentabx.h"

namespace {

class Restart : public ::testing::Test {
protected:
    void SetUp() override {
        Prepare_real_start(ended);
        Register_item_windows();
        // The shipped icons, so that the windows opened here find their collection's icon.
        QDir(env.folder()).mkpath("icons");
        for (const QFileInfo& f : QDir(ORVANE_DATA_DIR "/icons").entryInfoList(QDir::Files))
            QFile::copy(f.filePath(), env.file("icons/" + f.fileName()));
        Reset_opening_state();
        // Never the per-user default database, which every run of the tests would share.
        Set_default_database_folder(env.folder());
        Scrivi_parametro_in_registro("last_db_file", first.path());
        start_or_restart(true);
        ASSERT_TRUE(GLB_db_is_open);
    }
    void TearDown() override {
        Close_started_program();
        Set_default_database_folder(QString());
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
    }

    // A sticky note "Errands" open with "Buy stamps tomorrow" typed and not saved; note is its item number.
    void Open_sticky_note_with_typed_text(qint64& note) {
        Test_item errands("Misc", "lists", "Errands", "");
        errands.mark = "Sticky_Note";
        note = first.add_item(errands);
        QPointer<f_edit> sticky = Open_edit_window(note, true);
        ASSERT_TRUE(sticky);
        sticky->t_testo->setPlainText("Buy stamps tomorrow");
    }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database first{Temp_database::Named("home.mdb")};
    Temp_database second{Temp_database::Named("work.mdb")};
    int ended = 0;
};

TEST_F(Restart, CaptionNamesTheDatabaseAndTheEdition) {
    ASSERT_NE(Mdiform(), nullptr);
    EXPECT_TRUE(Mdiform()->windowTitle().startsWith("home (QVL) ")) << Mdiform()->windowTitle().toStdString();
}

TEST_F(Restart, ChangeOfDatabaseClosesEverythingAndOpensTheChosenOne) {
    const qint64 nr = first.add_item({"Books", "novels", "Dune"});
    QPointer<f_edit> editor = Open_edit_window(nr, false);
    ASSERT_TRUE(editor);
    QPointer<MDIForm1> old_main = Mdiform();
    answers.answer_file(second.path());
    Restart_organiser();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor);
    EXPECT_FALSE(Slot_in_use(View_kind::edit, 1));
    EXPECT_NE(Mdiform(), old_main.data());
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(GLB_restarting);
    EXPECT_TRUE(GLB_db_is_open);
    EXPECT_EQ(GLB_db_path, second.path());
    EXPECT_TRUE(Holds_database_lock(second.path()));
    EXPECT_FALSE(QFileInfo::exists(Lock_file_path(first.path())));
    ASSERT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(Preset_path(answers.file_requests[0]), first.path());
    ASSERT_NE(Mdiform(), nullptr);
    EXPECT_TRUE(Mdiform()->isVisible());
    EXPECT_TRUE(Mdiform()->windowTitle().startsWith("work (QVL) "));
}

TEST_F(Restart, CancelInTheFileDialogEndsWithEverythingClosed) {
    Restart_organiser();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(GLB_db_is_open);
    EXPECT_FALSE(Holds_database_lock(first.path()));
    EXPECT_FALSE(QFileInfo::exists(Lock_file_path(first.path())));
}

TEST_F(Restart, RequestRunsAfterTheCurrentEvent) {
    answers.answer_file(second.path());
    Request_restart();
    EXPECT_EQ(GLB_db_path, first.path());
    QCoreApplication::processEvents();
    EXPECT_EQ(GLB_db_path, second.path());
}

TEST_F(Restart, GeneralMenuChangeDatabaseAsksForTheFileAndReopens) {
    Install_shell_services();
    answers.answer_file(second.path());
    QAction* entry = Load_ghost()->Entry("m_change_database");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(GLB_db_path, second.path());
    EXPECT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(ended, 0);
}

TEST_F(Restart, QuitClosesTheDatabaseAndRemovesTemporaryFiles) {
    const QString buffer = env.write_file("buff.tmp", "x");
    // A "tmp" folder in the program folder is not ours to empty; only the private one is.
    const QString foreign = env.write_file("tmp/keep.txt", "mine");
    const QString temp = Private_temp_folder();
    QFile(temp + "/picture.jpg").open(QIODevice::WriteOnly);
    Quit_program();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(GLB_db_is_open);
    EXPECT_FALSE(QFileInfo::exists(buffer));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_FALSE(QFileInfo::exists(Lock_file_path(first.path())));
    const auto db = first.open();
    const auto rs = db->OpenRecordset("select value from gen_params where param = 'mdiform_width'");
    EXPECT_FALSE(rs->Eof());
}

TEST_F(Restart, QuitClosesTheSearchesWhichTheBulkCloseLeavesOpen) {
    for (Single_kind kind : {Single_kind::file_search, Single_kind::global_find}) {
        Open_single_window(kind);
        ASSERT_TRUE(Single_window_loaded(kind));
    }
    EXPECT_TRUE(Quit_program());
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("\n").toStdString();
    EXPECT_FALSE(GLB_db_is_open);
}

TEST_F(Restart, QuitLetsAnEditorSaveItsTextBeforeTheDatabaseCloses) {
    const qint64 nr = first.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> editor = Open_edit_window(nr, false);
    ASSERT_TRUE(editor);
    editor->t_testo->setPlainText("spice");
    answers.answer_msg(Mb::yes);
    Quit_program();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(answers.messages, QStringList{"Do you want to save the changes in item \"Dune\" ?"});
    EXPECT_FALSE(GLB_db_is_open);
    const auto db = first.open();
    const auto rs = db->OpenRecordset("select item_content from repos where item_nr = ?", {nr});
    EXPECT_EQ(rs->Field("item_content").toString(), "spice");
}

TEST_F(Restart, QuitIsAbandonedWhenAnEditorCannotSaveItsText) {
    first.add_item({"Books", "novels", "Dune"});
    const qint64 nr = first.add_item({"Books", "novels", "Emma"});
    QPointer<f_edit> editor = Open_edit_window(nr, false);
    ASSERT_TRUE(editor);
    // The same title as another item of the category: the save fails on the duplicate.
    editor->t_title->setText("Dune");
    answers.answer_msg(Mb::yes);
    EXPECT_FALSE(Quit_program());
    EXPECT_EQ(ended, 0);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->t_title->text(), "Dune");
    EXPECT_TRUE(GLB_db_is_open);
    EXPECT_TRUE(answers.messages.last().contains("could not be closed")) << answers.messages.join("|").toStdString();
    editor->t_title->setText("Emma");
}

QString Content_of(const QString& path, qint64 nr);

// Answers as a user who keeps the text of a window: Yes to saving, Cancel ("go on editing") to a conflict, a new
// name to Rename database; no file is chosen.
class Keeping_answerer : public Dialog_answerer {
public:
    int msg_box(const Msg_request& r) override {
        messages << r.text;
        if (r.caption == "Item changed by another process") return Mb::cancel;
        const int set = r.buttons & 0x7;
        return set == Mb::yes_no || set == Mb::yes_no_cancel ? Mb::yes : Mb::ok;
    }
    std::optional<QString> input_box(const QString&, const QString&, const QString&) override {
        return QString("renamed.mdb");
    }
    std::optional<QString> file_dialog(const File_dialog_request&) override {
        ++file_requests;
        return std::nullopt;
    }
    std::optional<QColor> color_dialog(const QColor&, const QString&) override { return std::nullopt; }
    std::optional<QString> folder_dialog(const QString&, const QString&) override { return std::nullopt; }

    QStringList messages;
    int file_requests = 0;
};

// A change or a rename of the database stops as quitting does when a window keeps its text: the window stays, with
// its text, over the database it belongs to, whichever way its close was refused.
TEST_F(Restart, AChangeOrRenameOfTheDatabaseStopsWhenAWindowKeepsItsText) {
    Register_table_windows();
    first.add_item({"Books", "novels", "Bob", "old"});
    const qint64 ann = first.add_item({"Books", "novels", "Ann", "old"});
    struct Refusal {
        const char* how;
        // Opens the window and changes its text so that its close fails; the window.
        std::function<QWidget*()> open;
    };
    const Refusal refusals[] = {
        {"the save fails on a duplicate title",
         [ann] {
             f_edit* e = Open_edit_window(ann, false);
             if (e) {
                 e->t_title->setText("Bob");
                 e->t_testo->setPlainText("typed");
             }
             return static_cast<QWidget*>(e);
         }},
        {"a conflict answered go on editing",
         [ann] {
             f_edit* e = Open_edit_window(ann, false);
             if (e) e->t_testo->setPlainText("typed");
             static int changes = 0;
             GLB_database->Execute("update repos set item_content = ? where item_nr = ?",
                                   {QString("elsewhere %1").arg(++changes), ann});
             return static_cast<QWidget*>(e);
         }},
        {"a table row that fails its check",
         [] {
             Open_table(7);
             auto* t = dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, 7));
             if (t) t->t_item_title->setText("");
             return static_cast<QWidget*>(t);
         }},
    };
    const auto text_of = [](QWidget* w) {
        if (auto* e = qobject_cast<f_edit*>(w)) return e->t_title->text() + "|" + e->t_testo->toPlainText();
        return "|" + static_cast<f_gentabx*>(w)->t_item_title->text() + "|";
    };
    Keeping_answerer keeping;
    Set_dialog_answerer(&keeping);
    for (const bool rename : {false, true}) {
        for (const Refusal& r : refusals) {
            SCOPED_TRACE(std::string(r.how) + (rename ? ", rename" : ", change"));
            keeping.messages.clear();
            QPointer<QWidget> window = r.open();
            ASSERT_TRUE(window);
            const QString stored = Content_of(first.path(), ann);
            const QString text = text_of(window);
            QPointer<MDIForm1> main = Mdiform();
            if (rename) {
                Rename_database();
            } else {
                Request_restart();
            }
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(window) << keeping.messages.join("|").toStdString();
            EXPECT_EQ(text_of(window), text);
            EXPECT_FALSE(window->isHidden());
            ASSERT_TRUE(main);
            EXPECT_EQ(Mdiform(), main.data());
            EXPECT_TRUE(main->isVisible());
            EXPECT_TRUE(GLB_db_is_open);
            EXPECT_EQ(GLB_db_path, first.path());
            EXPECT_FALSE(QFileInfo::exists(first.folder() + "/renamed.mdb"));
            EXPECT_EQ(keeping.file_requests, 0);
            ASSERT_FALSE(keeping.messages.isEmpty());
            EXPECT_TRUE(keeping.messages.last().contains("could not be closed"))
                << keeping.messages.join("|").toStdString();
            EXPECT_EQ(Content_of(first.path(), ann), stored);
            // Given up, the window closes.
            Set_dialog_answerer(&answers);
            if (auto* e = qobject_cast<f_edit*>(window.data())) e->Exit_without_saving();
            if (auto* t = dynamic_cast<f_gentabx*>(window.data())) {
                answers.answer_msg(Mb::no);
                t->Escape_pressed();
            }
            Close_all_windows();
            Set_dialog_answerer(&keeping);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(window);
        }
    }
    // With every window closed the change goes on, and the rename that was stopped does not come back with it.
    Set_dialog_answerer(&answers);
    answers.answer_file(second.path());
    Restart_organiser();
    EXPECT_TRUE(GLB_db_is_open);
    EXPECT_EQ(GLB_db_path, second.path());
}

// The end of a session (a signal to end, logout) asks nothing: the editors' and sticky notes' texts are saved into
// their items, and the program ends with the database closed.
TEST_F(Restart, TheEndOfASessionSavesEveryEditorWithoutAQuestionAndEnds) {
    const qint64 dune = first.add_item({"Books", "novels", "Dune", "sand"});
    Test_item errands("Misc", "lists", "Errands", "");
    errands.mark = "Sticky_Note";
    const qint64 note = first.add_item(errands);
    QPointer<f_edit> editor = Open_edit_window(dune, false);
    QPointer<f_edit> sticky = Open_edit_window(note, true);
    ASSERT_TRUE(editor && sticky);
    editor->t_testo->setPlainText("spice");
    sticky->t_testo->setPlainText("Buy stamps tomorrow");

    End_session();
    for (int i = 0; i < 100 && ended == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_FALSE(GLB_db_is_open);
    const auto db = first.open();
    const auto content = [&db](qint64 nr) {
        return db->OpenRecordset("select item_content from repos where item_nr = ?", {nr})
            ->Field("item_content")
            .toString();
    };
    EXPECT_EQ(content(dune), "spice");
    EXPECT_EQ(content(note), "Buy stamps tomorrow");
}

// The end of a session taken inside long work's wait for events (an export reading its rows, then an import writing
// its own): the work holds the connection, so the windows' text is saved and the database closed only once it is
// over. Saving while it ran used the connection on two threads, and closing it freed it under the work.
TEST_F(Restart, TheEndOfASessionDuringLongWorkLetsTheWorkFinishThenSavesAndEnds) {
    qint64 note = 0;
    ASSERT_NO_FATAL_FAILURE(Open_sticky_note_with_typed_text(note));

    std::atomic<bool> release{false};
    int ended_while_working = -1;
    bool open_while_working = false;
    QTimer::singleShot(0, [] { End_session(); });
    QTimer::singleShot(300, [&] {
        ended_while_working = ended;
        open_while_working = GLB_db_is_open;
        release = true;
    });
    Run_long_work("Exporting", [&](Work_progress&) {
        while (!release) {
            GLB_database->OpenRecordset("select count(*) from repos")->Field(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Transaction t(*GLB_database);
        GLB_database->Execute("insert into repos (collection, cat, item_title) values ('Misc', 'lists', 'Imported')");
        t.Commit();
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended != 0; }, 5000));

    EXPECT_EQ(ended_while_working, 0);
    EXPECT_TRUE(open_while_working);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_FALSE(GLB_db_is_open);
    const auto db = first.open();
    EXPECT_EQ(
        db->OpenRecordset("select item_content from repos where item_nr = ?", {note})->Field("item_content").toString(),
        "Buy stamps tomorrow");
    EXPECT_EQ(db->OpenRecordset("select count(*) from repos where item_title = 'Imported'")->Field(0).toInt(), 1);
}

// Ctrl+Q or the main window's close during long work (a reindex, a compaction, the due check): the work runs to its
// end with the database open, and then the program ends as by Ctrl+Q. Before, Ctrl+Q was dropped without a word and
// the close quit under the work.
void Quit_during_long_work_ends_after_it(bool ctrl_q, int& ended) {
    Install_shell_services();
    ASSERT_NE(Mdiform(), nullptr);
    std::atomic<bool> asked{false};
    int ended_while_working = -1;
    bool open_while_working = false;
    // Ctrl+Q typed into the window that has the keys meanwhile, the please-wait box, which handles no keys itself.
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, [&] {
        if (asked) return;
        if (ctrl_q) {
            if (!Please_wait_loaded() || !Please_wait_box()->isVisible()) return;
            QTest::keyClick(Please_wait_box()->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        } else {
            QCloseEvent close;
            QCoreApplication::sendEvent(Mdiform()->windowHandle(), &close);
        }
        asked = true;
    });
    ask.start(10);
    Run_long_work("Rebuilding the indexes of the database", [&](Work_progress&) {
        while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        GLB_database->Execute("insert into repos (collection, cat, item_title) values ('Misc', 'lists', 'Indexed')");
    });
    ended_while_working = ended;
    open_while_working = GLB_db_is_open;
    // The quit comes from the program's own loop of events, once nothing stands in its way.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (ended) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(ended_while_working, 0);
    EXPECT_TRUE(open_while_working);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(GLB_db_is_open);
}

TEST_F(Restart, CtrlQDuringLongWorkEndsTheProgramOnceTheWorkIsOver) {
    Quit_during_long_work_ends_after_it(true, ended);
    EXPECT_EQ(first.open()->OpenRecordset("select count(*) from repos where item_title = 'Indexed'")->Field(0).toInt(),
              1);
}

TEST_F(Restart, ClosingTheMainWindowDuringLongWorkEndsTheProgramOnceTheWorkIsOver) {
    Quit_during_long_work_ends_after_it(false, ended);
    EXPECT_EQ(first.open()->OpenRecordset("select count(*) from repos where item_title = 'Indexed'")->Field(0).toInt(),
              1);
}

// The end of a session taken while a command of the window's thread runs (the synchronisation, which lets events run
// between its steps): the command goes on to its end with the database open, a question it asks then gets its default
// answer without waiting for anyone, and only then are the windows saved and the program ended.
TEST_F(Restart, TheEndOfASessionDuringACommandOfTheWindowsThreadLetsItFinishThenSavesAndEnds) {
    qint64 note = 0;
    ASSERT_NO_FATAL_FAILURE(Open_sticky_note_with_typed_text(note));
    int answer = 0;
    {
        const Command_on_the_windows_thread command;
        QTimer::singleShot(0, [] { End_session(); });
        // The command's steps, with the window's events in between.
        for (int step = 0; step < 20; ++step) {
            GLB_database->OpenRecordset("select count(*) from repos")->Field(0);
            QTest::qWait(10);
        }
        EXPECT_EQ(ended, 0);
        ASSERT_TRUE(GLB_db_is_open);
        answer = Msg_box("Overwrite the local item?", Mb::yes_no_cancel | Mb::default_button2);
        Transaction t(*GLB_database);
        GLB_database->Execute("insert into repos (collection, cat, item_title) values ('Misc', 'lists', 'Synced')");
        t.Commit();
    }
    EXPECT_EQ(answer, Mb::no);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended != 0; }, 5000));
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    const auto db = first.open();
    EXPECT_EQ(
        db->OpenRecordset("select item_content from repos where item_nr = ?", {note})->Field("item_content").toString(),
        "Buy stamps tomorrow");
    EXPECT_EQ(db->OpenRecordset("select count(*) from repos where item_title = 'Synced'")->Field(0).toInt(), 1);
}

QString Content_of(const QString& path, qint64 nr) {
    const auto db = Db_engine::OpenDatabase(path, false, true, {});
    const auto rs = db->OpenRecordset("select item_content from repos where item_nr = ?", {nr});
    return rs->Eof() ? QString("<none>") : rs->Field("item_content").toString();
}

// The engine refuses every write to a file deleted or moved while open, and without a watch the database vanished at
// quit without a word. Now the watch says so once, and quitting asks once and keeps what the windows hold.
TEST_F(Restart, ADatabaseDeletedWhileOpenIsSaidOnceAndQuitWritesItBackWithTheWindowsText) {
    GLB_database->Execute(
        "insert into repos (collection, cat, item_title, item_content) values "
        "('Books', 'novels', 'Dune', 'sand')");
    const qint64 nr = GLB_database->LastInsertId();
    QPointer<f_edit> editor = Open_edit_window(nr, false);
    ASSERT_TRUE(editor);
    editor->t_testo->setPlainText("typed");
    EXPECT_EQ(Database_file_status().state, Db_file_state::in_place);
    EXPECT_FALSE(Check_database_file());

    ASSERT_TRUE(QFile::remove(first.path()));
    EXPECT_EQ(Database_file_status().state, Db_file_state::deleted);
    EXPECT_TRUE(Check_database_file());
    EXPECT_TRUE(Check_database_file());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("has been deleted")) << answers.messages[0].toStdString();

    answers.answer_msg(Mb::yes);  // write it back
    answers.answer_msg(Mb::yes);  // the editor saves its text
    EXPECT_TRUE(Quit_program());
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(answers.messages.size(), 3) << answers.messages.join("|").toStdString();
    EXPECT_TRUE(answers.messages[1].contains("Write it back to '" + first.path() + "'"));
    EXPECT_EQ(answers.messages[2], "Do you want to save the changes in item \"Dune\" ?");
    EXPECT_EQ(Content_of(first.path(), nr), "typed");
    EXPECT_FALSE(GLB_db_is_open);
}

TEST_F(Restart, QuitWithADeletedDatabaseLetsItGoOrStays) {
    ASSERT_TRUE(QFile::remove(first.path()));
    answers.answer_msg(Mb::cancel);
    EXPECT_FALSE(Quit_program());
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(GLB_db_is_open);
    EXPECT_FALSE(QFileInfo::exists(first.path()));
    answers.answer_msg(Mb::no);
    EXPECT_TRUE(Quit_program());
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(answers.messages.size(), 2) << "one question for each quit";
    EXPECT_FALSE(QFileInfo::exists(first.path()));
}

TEST_F(Restart, ADeletedDatabaseIsWrittenBesideAFileThatTookItsName) {
    ASSERT_TRUE(QFile::remove(first.path()));
    {
        QFile other(first.path());
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("someone else's file");
    }
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(Quit_program());
    QFile other(first.path());
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "someone else's file");
    const auto db = Db_engine::OpenDatabase(first.path() + ".recovered", false, true, {});
    EXPECT_FALSE(db->OpenRecordset("select * from gen_params where param = 'mdiform_width'")->Eof());
}

TEST_F(Restart, ADatabaseMovedWhileOpenIsSavedIntoAndOpenedAtItsNewPlace) {
    GLB_database->Execute(
        "insert into repos (collection, cat, item_title, item_content) values "
        "('Books', 'novels', 'Dune', 'sand')");
    const qint64 nr = GLB_database->LastInsertId();
    QPointer<f_edit> editor = Open_edit_window(nr, false);
    ASSERT_TRUE(editor);
    editor->t_testo->setPlainText("typed");
    const QString moved = first.folder() + "/moved.mdb";
    ASSERT_TRUE(QFile::rename(first.path(), moved));
    const Db_file_status status = Database_file_status();
    EXPECT_EQ(status.state, Db_file_state::moved);
    EXPECT_EQ(status.new_path, moved);
    answers.answer_msg(Mb::yes);
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(Quit_program());
    EXPECT_EQ(answers.messages.size(), 2) << answers.messages.join("|").toStdString();
    EXPECT_EQ(Parametro_da_registro("last_db_file"), moved);
    EXPECT_EQ(Content_of(moved, nr), "typed");
    EXPECT_FALSE(QFileInfo::exists(first.path()));
}

// Ctrl+Q and the main window's close once kept the main window's place before the quit had settled a database file
// deleted or moved: the engine refused that write, and the program stayed open without offering the write-back.
// Every way to quit settles the file first, keeps the main window's place in it and ends.
struct Quit_way_case {
    const char* name;
    bool moved;     // else deleted
    bool by_close;  // else Ctrl+Q
};

class Restart_quit_way : public Restart, public ::testing::WithParamInterface<Quit_way_case> {};

TEST_P(Restart_quit_way, SettlesAFileDeletedOrMovedKeepsTheMainWindowsPlaceAndEnds) {
    const Quit_way_case& c = GetParam();
    const QString moved = first.folder() + "/moved.mdb";
    if (c.moved) {
        ASSERT_TRUE(QFile::rename(first.path(), moved));
    } else {
        ASSERT_TRUE(QFile::remove(first.path()));
    }
    answers.answer_msg(Mb::yes);  // write it back, or go on at its new place
    if (c.by_close) {
        ASSERT_TRUE(Mdiform());
        Mdiform()->close();
    } else {
        EXPECT_TRUE(Global_hot_keys(Qt::ControlModifier, Qt::Key_Q));
    }
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_FALSE(GLB_db_is_open);
    const QString kept = c.moved ? moved : first.path();
    ASSERT_TRUE(QFileInfo::exists(kept));
    const auto db = Db_engine::OpenDatabase(kept, false, true, {});
    EXPECT_FALSE(db->OpenRecordset("select * from gen_params where param = 'mdiform_width'")->Eof());
}

INSTANTIATE_TEST_SUITE_P(Restart, Restart_quit_way,
                         ::testing::Values(Quit_way_case{"CtrlQAfterADelete", false, false},
                                           Quit_way_case{"CtrlQAfterAMove", true, false},
                                           Quit_way_case{"MainWindowCloseAfterADelete", false, true},
                                           Quit_way_case{"MainWindowCloseAfterAMove", true, true}),
                         [](const ::testing::TestParamInfo<Quit_way_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(Main_caption, DropsTheSecondsAndAddsTheDevelopmentSuffixes) {
    GLB_program_title = "QVL";
    const QDateTime t(QDate(2005, 1, 18), QTime(17, 50, 3));
    for (const char* name : {"de_DE", "en_US", "en_GB", "ja_JP"}) {
        Set_regional_locale(QLocale(name));
        const QString caption = Main_caption("/data/home.mdb", t);
        EXPECT_TRUE(caption.startsWith("home (QVL) ")) << name;
        EXPECT_FALSE(caption.contains(":03")) << caption.toStdString();
        EXPECT_TRUE(caption.contains("50")) << caption.toStdString();
    }
    Set_regional_locale(QLocale("de_DE"));
    EXPECT_EQ(Main_caption("/data/home.mdb", t), "home (QVL) 18.01.05 17:50");
    GLB_recompilation_needed = true;
    GLB_project_file_present = true;
    EXPECT_EQ(Main_caption("/data/home.mdb", t),
              "home (QVL) 18.01.05 17:50 (recompilation needed)  ---  Version " + Get_version());
    GLB_recompilation_needed = false;
    GLB_project_file_present = false;
    Reset_regional_locale();
}

}  // namespace
