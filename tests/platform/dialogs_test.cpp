#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/app_error.h"
#include "platform/db_transaction.h"
#include "platform/dialog_parent.h"
#include "platform/settings_store.h"
#include "platform/wait_pointer.h"
#include "support/test_db.h"
#include "support/test_env.h"

TEST(Dialogs, FilterTakesPatternsAfterTheBar) {
    EXPECT_EQ(Qt_file_filter("Access database (*.mdb)|*.mdb"), "Access database (*.mdb)");
    EXPECT_EQ(Qt_file_filter("CSV file (*.cvs)|*.csv"), "CSV file (*.csv)");
    EXPECT_EQ(Qt_file_filter("Pictures|*.jpg;*.gif|All|*.*"), "Pictures (*.jpg *.gif);;All (*.*)");
}

// Cancel is an answer, never an error: every dialog gives nothing, and gives the choice otherwise.
TEST(Dialogs, CancelGivesNoAnswerAndRaisesNothing) {
    Scripted_answerer answers;
    answers.answer_file(std::nullopt);
    answers.answer_folder(std::nullopt);
    answers.answer_color(std::nullopt);
    std::optional<QString> file, folder;
    std::optional<QColor> colour;
    EXPECT_NO_THROW(file = Show_file_dialog(
                        {File_dialog_kind::open, "Select database file", "Access database (*.mdb)|*.mdb", "", ""}));
    EXPECT_NO_THROW(folder = Show_folder_dialog("Folder", ""));
    EXPECT_NO_THROW(colour = Show_color_dialog(Qt::white, QStringLiteral("Colour")));
    EXPECT_FALSE(file);
    EXPECT_FALSE(folder);
    EXPECT_FALSE(colour);
    answers.answer_file("/tmp/a.mdb");
    answers.answer_folder("/tmp");
    answers.answer_color(QColor(Qt::red));
    EXPECT_EQ(QStringLiteral("/tmp/a.mdb"), Show_file_dialog({}));
    EXPECT_EQ(QStringLiteral("/tmp"), Show_folder_dialog("Folder", ""));
    EXPECT_EQ(QColor(Qt::red), Show_color_dialog(Qt::white, QStringLiteral("Colour")));
    ASSERT_EQ(answers.file_requests.size(), 2u);
    EXPECT_EQ(answers.file_requests[0].title, "Select database file");
}

TEST(Dialogs, EveryMessageBoxShowsTheIconOfItsKind) {
    const struct {
        int buttons;
        QMessageBox::Icon icon;
    } cases[] = {
        {Mb::ok_only | Mb::critical, QMessageBox::Critical},
        {Mb::yes_no | Mb::exclamation, QMessageBox::Warning},
        {Mb::ok_cancel | Mb::question, QMessageBox::Question},
        {Mb::ok_only | Mb::information | Mb::default_button2, QMessageBox::Information},
        {Mb::ok_only, QMessageBox::Information},
        {Mb::yes_no, QMessageBox::Question},
        {Mb::yes_no_cancel | Mb::default_button3, QMessageBox::Question},
        {Mb::retry_cancel, QMessageBox::Information},
    };
    for (const auto& c : cases) EXPECT_EQ(Message_icon(c.buttons), c.icon) << c.buttons;
}

TEST(Dialogs, InputBoxCancelGivesEmptyText) {
    Scripted_answerer answers;
    answers.answer_input(std::nullopt);
    answers.answer_input(QString("abc"));
    EXPECT_EQ(Input_box("Name?"), "");
    EXPECT_EQ(Input_box("Name?"), "abc");
}

TEST(SettingsStore, ValuesSurviveANewStoreObject) {
    Temp_program_env env;
    EXPECT_EQ(Settings_read("never_written"), "");
    Settings_write("last_db_file", "/home/u/my data/ä.mdb");
    EXPECT_EQ(Settings_read("last_db_file"), "/home/u/my data/ä.mdb");
    Settings_write("key with spaces", "a=b;c");
    EXPECT_EQ(Settings_read("key with spaces"), "a=b;c");
}

// The input box is as wide as its title, so that a long one (naming a collection) is read whole in its title bar.
TEST(Dialogs, TheInputBoxShowsItsWholeTitle) {
    const QString title = "Bulk replace of category of collection \"" + QString(60, 'x') + "\"";
    int width = 0, title_width = 0;
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            width = dialog->width();
            title_width = dialog->fontMetrics().horizontalAdvance(title);
            EXPECT_EQ(dialog->windowTitle(), title);
            dialog->setTextValue("typed");
            dialog->accept();
        }
    });
    EXPECT_EQ(Input_box("Category to be changed?", title, "old"), "typed");
    EXPECT_GT(width, title_width);
}

// The file dialog would read quoted text as a list of names ('Mein "Buch" 2026.mdb' as "Buch"); a name typed with
// quotes is the name, for a new file and for one that is there (replaced when the user says so).
TEST(Dialogs, AFileNameTypedWithQuotesIsTakenAsTyped) {
    QTemporaryDir dir;
    const QString there = QStringLiteral("Liste \"Größe\" 2026.csv");
    {
        QFile f(QDir(dir.path()).filePath(there));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        File_dialog_kind kind;
        QString typed;
    } cases[] = {
        {File_dialog_kind::save, QStringLiteral("Mein \"Buch\" 2026.mdb")},
        {File_dialog_kind::open_or_new, QStringLiteral("Mein \"Buch\" 2026.mdb")},
        {File_dialog_kind::save, there},
        {File_dialog_kind::open, there},
        {File_dialog_kind::save, dir.path() + QStringLiteral("/\"quoted\".csv")},
    };
    for (const auto& c : cases) {
        QString asked;
        // Answers a replace question if one comes; gone with this case, so it never reaches a later dialog.
        QTimer answer_yes;
        answer_yes.setSingleShot(true);
        QObject::connect(&answer_yes, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                asked = box->text();
                box->button(QMessageBox::Yes)->click();
            }
        });
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_TRUE(edit);
            edit->setText(c.typed);
            answer_yes.start(0);
            static_cast<QDialog*>(dialog)->accept();  // as Return in the name field
        });
        const auto chosen = Show_file_dialog({c.kind, "Save as", "CSV file (*.csv)|*.csv", dir.path(), ""});
        const QString want = QFileInfo(c.typed).isAbsolute() ? c.typed : QDir(dir.path()).filePath(c.typed);
        EXPECT_EQ(chosen.value_or("(none)").toStdString(), want.toStdString());
        if (c.kind == File_dialog_kind::save && c.typed == there)
            EXPECT_TRUE(asked.contains(there)) << asked.toStdString();
        else
            EXPECT_TRUE(asked.isEmpty()) << asked.toStdString();
    }
}

// A window marked as passing (the please-wait box) or hidden on its way out never carries a dialog; a dialog built on
// the stack whose window is deleted while it waits is not deleted with it: it stands on, takes its answer, and each
// kind gives it back.
TEST(Dialogs, NoDialogStandsOverAPassingWindowNorGoesWithTheWindowItStandsOver) {
    {
        QWidget passing;
        Never_a_dialog_parent(&passing);
        passing.show();
        Set_dialog_parent(&passing);
        EXPECT_EQ(Dialog_parent(), nullptr);
        QWidget shown;
        shown.show();
        Set_dialog_parent(&shown);
        EXPECT_EQ(Dialog_parent(), &shown);
        shown.hide();
        EXPECT_EQ(Dialog_parent(), nullptr) << "a hidden window is on its way out";
        Set_dialog_parent(nullptr);
    }
    struct Kind {
        const char* name;
        std::function<void(QDialog*)> answer;  // given the dialog still standing after its window went
        std::function<bool()> ask;             // true when the answer came back
    };
    const Kind kinds[] = {
        {"input box",
         [](QDialog* d) {
             static_cast<QInputDialog*>(d)->setTextValue("typed");
             d->accept();
         },
         [] { return Input_box("Character string to search for?", "Find records", "*") == "typed"; }},
        {"message box",
         [](QDialog* d) {
             auto* box = static_cast<QMessageBox*>(d);
             box->button(QMessageBox::No)->click();
         },
         [] { return Msg_box("Save?", Mb::yes_no) == Mb::no; }},
        {"a window of the program's own", [](QDialog* d) { d->done(7); },
         [] {
             QDialog dialog(Dialog_parent());
             dialog.setWindowTitle("Own");
             return Exec_modal(dialog) == 7;
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        auto* window = new QWidget;
        window->show();
        Set_dialog_parent(window);
        QPointer<QWidget> gone(window);
        bool stood = false;
        bool parented = false;
        // Steps as the dialog comes up and its window goes, however slowly a loaded machine lets them happen; a
        // dialog still up after ten seconds is answered anyway, so that the test fails rather than waits for ever.
        QTimer watch;
        QElapsedTimer since;
        since.start();
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (since.elapsed() > 10000) {
                if (dialog) kind.answer(dialog);
                watch.stop();
                return;
            }
            if (!dialog || !dialog->isVisible()) return;
            if (gone) {
                if (gone->property("deleting").toBool()) return;
                parented = dialog->parentWidget() == window;
                gone->setProperty("deleting", true);
                window->deleteLater();
                return;
            }
            stood = true;
            kind.answer(dialog);
            watch.stop();
        });
        watch.start(5);
        EXPECT_TRUE(kind.ask());
        EXPECT_TRUE(parented);
        EXPECT_TRUE(stood);
        EXPECT_FALSE(gone);
        Set_dialog_parent(nullptr);
    }
}

// A message naming a file with a very long name, or a very long text, still fits the screen; the name keeps its start
// and end.
TEST(Dialogs, AMessageBoxFitsTheScreen) {
    const QString name = "/pictures/start" + QString(1000000, 'n') + "end.jpg";
    for (const QString& text : {"Cannot open " + name + " now.", QString("word ").repeated(200000)}) {
        int width = 0, height = 0, screen_width = 0, screen_height = 0;
        QString shown;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                width = box->width();
                height = box->height();
                screen_width = box->screen()->availableGeometry().width();
                screen_height = box->screen()->availableGeometry().height();
                shown = box->text();
                box->accept();
            }
        });
        Msg_box(text);
        EXPECT_GT(width, 0);
        EXPECT_LE(width, screen_width);
        EXPECT_LE(height, screen_height);
        if (text.contains("start")) {
            EXPECT_TRUE(shown.startsWith("Cannot open /pictures/start")) << shown.left(80).toStdString();
            EXPECT_TRUE(shown.endsWith("end.jpg now.")) << shown.right(80).toStdString();
        }
    }
}

namespace {
// Installs a handler that records the dialogs opened inside a transaction, and puts the tests' own back after.
class Recorded_dialogs_in_transactions {
public:
    Recorded_dialogs_in_transactions() {
        Set_dialog_in_transaction_handler([this](const QString& what) { seen << what; });
    }
    ~Recorded_dialogs_in_transactions() {
        Set_dialog_in_transaction_handler([](const QString& what) {
            ADD_FAILURE() << "A dialog opened while a transaction was open: " << what.toStdString();
        });
    }
    QStringList seen;
};
}  // namespace

TEST(Dialogs, EveryKindOfQuestionInsideATransactionIsCaughtAndNoneOutsideIt) {
    Temp_program_env env;
    Temp_database db;
    auto conn = db.open();
    Scripted_answerer answers;
    Recorded_dialogs_in_transactions recorded;
    const auto ask_everything = [] {
        Msg_box("Replace it?", Mb::yes_no);
        Ask_conflict("Changed elsewhere", "Saving");
        Input_box("How many?");
        EXPECT_FALSE(Show_file_dialog({File_dialog_kind::save, "Save as", "", "", ""}));
        EXPECT_FALSE(Show_folder_dialog("Folder", ""));
        EXPECT_FALSE(Show_color_dialog(Qt::white, QStringLiteral("Colour")));
    };
    ask_everything();
    EXPECT_TRUE(recorded.seen.isEmpty());
    {
        Transaction outer(*conn);
        {
            Transaction inner(*conn);
            inner.Commit();
        }
        ask_everything();
    }
    EXPECT_EQ(recorded.seen,
              QStringList({"Replace it?", "Changed elsewhere", "How many?", "Save as", "Folder", "Colour"}));
    EXPECT_FALSE(Transaction::Any_open()) << "a transaction rolled back is over";
}

// Long work writes on a thread of its own: its transaction holds off the timers that write, but a question of the
// window's thread meanwhile is not inside it (the worker neither waits for the answer nor lets it into its
// transaction).
TEST(Dialogs, ATransactionOfAWorkerThreadHoldsTheTimersButNotTheQuestionsOfTheWindowsThread) {
    Temp_program_env env;
    Temp_database db;
    Scripted_answerer answers;
    Recorded_dialogs_in_transactions recorded;
    std::mutex m;
    std::condition_variable cv;
    bool begun = false, asked = false;
    std::thread worker([&] {
        auto conn = db.open();
        Transaction t(*conn);
        conn->Execute("insert into gen_params (param, value) values ('w', '1')");
        std::unique_lock<std::mutex> lock(m);
        begun = true;
        cv.notify_all();
        cv.wait(lock, [&] { return asked; });
        t.Commit();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return begun; });
    }
    EXPECT_TRUE(Transaction::Any_open());
    EXPECT_FALSE(Transaction::Open_on_this_thread());
    EXPECT_TRUE(Timer_work_must_wait());
    Msg_box("Replace it?", Mb::yes_no);
    {
        const std::lock_guard<std::mutex> lock(m);
        asked = true;
    }
    cv.notify_all();
    worker.join();
    EXPECT_TRUE(recorded.seen.isEmpty()) << recorded.seen.join(", ").toStdString();
    EXPECT_FALSE(Transaction::Any_open());
    EXPECT_FALSE(Timer_work_must_wait());
}

TEST(Dialogs, TimersWaitWhileADialogOrATransactionIsOpenAndTheWaitPointerStepsAside) {
    Temp_program_env env;
    Temp_database db;
    auto conn = db.open();
    Scripted_answerer answers;
    QList<bool> during;
    answers.while_message_open = [&during] {
        during << Timer_work_must_wait() << Modal_dialog_open() << Wait_pointer_on();
    };
    EXPECT_FALSE(Timer_work_must_wait());
    Set_wait_pointer(true);
    Msg_box("Working...");
    EXPECT_EQ(during, QList<bool>({true, true, false}));
    EXPECT_TRUE(Wait_pointer_on()) << "the long work goes on with its pointer";
    Set_wait_pointer(false);
    EXPECT_FALSE(Timer_work_must_wait());
    {
        Transaction writing(*conn);
        EXPECT_TRUE(Timer_work_must_wait());
        writing.Commit();
        EXPECT_FALSE(Timer_work_must_wait());
    }
}
