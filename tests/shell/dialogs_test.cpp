/*
 * Drives the password dialog, the please-wait box, the folder picker, the stored window positions
 * and the text window as real widgets, then checks what they leave in the global variables and in
 * gen_params. Messages and folder questions go to a scripted answerer in place of real boxes. The
 * fixtures set the program's global state before a test and clear up after it; those for positions
 * and the text window share one that opens a temporary database. Lengths are handled in twips and
 * reach the screen in whole pixels, so many expected values are rounded first or compared with a
 * small tolerance.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <functional>

#include "core/database.h"
#include "core/edition.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/params.h"
#include "core/window_frame.h"
#include "platform/twips.h"
#include "shell/f_msgbox.h"
#include "shell/f_password.h"
#include "shell/f_please_wait.h"
#include "shell/folder_picker.h"
#include "shell/mdiform.h"
#include "shell/window_positions.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// What a length in twips becomes on the screen, to the pixel.
int On_screen(int twips) {
    // The way to pixels rounds, so a length between two pixels comes back changed: at 15 twips to
    // the pixel, 2000 twips become 133 pixels and return as 1995. Expected sizes take the same way
    // as the real ones and can then be compared exactly.
    return Px_to_twips(Twips_to_px(twips));
}

// Objects handed to deleteLater wait for an event loop, to which a test body does not return. The
// null receiver delivers the waiting deletions of all objects, and no other kind of event.
void Flush_deletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads from the data folder fixed at build time, not from the temporary one. A file that cannot
// be opened gives an empty array and no test failure here.
QByteArray Shipped(const QString& name) {
    QFile f(QStringLiteral(ORVANE_DATA_DIR) + "/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The dialog's answer is read from GLB_password_entered: a text for a password, kChange_database
// for the wish to open another one, and nullopt for cancelling. SetUp fills the globals before any
// test builds its dialog, because the dialog takes its caption and path from them.
class Password_dialog : public ::testing::Test {
protected:
    void SetUp() override {
        GLB_program_title = "QVL";
        GLB_db_path = "/data/home.mdb";
        GLB_password_entered = QString("old");
    }
    void TearDown() override {
        Reset_opening_state();
        // Asked for afresh, since a help window owned by a dialog has already gone with that
        // dialog. Deleting the top-level window takes the browser inside it along.
        if (QTextBrowser* b = Help_browser()) delete b->window();
    }

    // Shows the dialog modally, as the callers do, while act works it.
    int Run(f_password& dlg, const std::function<void()>& act) {
        // Queued before exec, so act runs inside the modal loop with the dialog already shown. An
        // act that does not close the dialog leaves the ending to the next timer.
        QTimer::singleShot(0, &dlg, act);
        // Turns a dialog that stays open into a failure after five seconds instead of a test run
        // that hangs. With dlg as its context the timer dies with the dialog, so one closed in
        // time never sees it.
        QTimer::singleShot(5000, &dlg, [&dlg] {
            ADD_FAILURE() << "the dialog did not close";
            dlg.done(99);
        });
        return dlg.exec();
    }

    Temp_program_env env;
    Scripted_answerer answers;
};

// The dialog is never shown here, so all these texts and states must be in place once the
// constructor returns.
TEST_F(Password_dialog, LoadSetsCaptionPathAndMaskedBox) {
    f_password dlg;
    EXPECT_EQ(dlg.windowTitle(), "QVL - Enter the database password or select another database");
    EXPECT_EQ(dlg.lab_database->text(), "/data/home.mdb");
    EXPECT_EQ(dlg.b_enter->text(), "&Enter");
    EXPECT_EQ(dlg.b_change_db->text(), "Change &Database");
    EXPECT_EQ(dlg.b_cancel->text(), "&Cancel");
    EXPECT_EQ(dlg.t_password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.t_password->text().isEmpty());
    EXPECT_TRUE(dlg.b_enter->isDefault());
}

TEST_F(Password_dialog, TextsFitLabelsStandOnTheirFieldsAndItIsADialog) {
    GLB_db_path = "/home/someone/a rather long folder name/and a database with a long name.mdb";
    f_password dlg;
    // sizeHint is the room a button needs for its text in the present font, so this holds
    // whichever font the platform brings.
    for (QPushButton* b : {dlg.b_enter, dlg.b_change_db, dlg.b_cancel, dlg.Command1}) {
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        EXPECT_TRUE(dlg.rect().contains(b->geometry())) << b->text().toStdString();
        EXPECT_EQ(b->y(), dlg.b_enter->y());
    }
    EXPECT_FALSE(dlg.b_change_db->geometry().intersects(dlg.Command1->geometry()));
    const std::pair<QWidget*, QWidget*> rows[] = {{dlg.Label3, dlg.lab_database}, {dlg.Label1, dlg.t_password}};
    for (const auto& [label, field] : rows) {
        EXPECT_EQ(label->geometry().center().y(), field->geometry().center().y());
        EXPECT_LE(label->geometry().right(), field->x());
    }
    EXPECT_EQ(dlg.Label3->x(), dlg.Label1->x());
    EXPECT_EQ(dlg.lab_database->x(), dlg.t_password->x());
    // Qt does not size a window by its title, so the dialog itself has to make room for the
    // caption.
    EXPECT_GE(dlg.width(), Caption_bar_text_px(dlg.windowTitle()) + Caption_allowance_px());
    const Qt::WindowFlags flags = dlg.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);

    // A longer caption set by a caller widens the dialog again.
    dlg.setWindowTitle(dlg.windowTitle() + " and a good deal more text in the title bar than before");
    // No events are processed after the caption changes, so the widening has to happen within the
    // setWindowTitle call.
    EXPECT_GE(dlg.width(), Caption_bar_text_px(dlg.windowTitle()) + Caption_allowance_px());
}

TEST_F(Password_dialog, EachWayOfClosingGivesItsAnswer) {
    struct Case {
        const char* name;
        std::function<void(f_password&)> act;
        std::optional<QString> expected;
    };
    // An empty password and a cancelled dialog are different answers: the first is an empty
    // string, the second nullopt. That is why the expected value is optional.
    const std::vector<Case> cases = {
        {"Enter with blanks around and inside",
         [](f_password& d) {
             // The text arrives in one piece, so the outer blanks go and the one between b and c
             // stays.
             d.t_password->setText("  ab c ");
             QTest::keyClick(d.t_password, Qt::Key_Return);
         },
         QString("ab c")},
        {"Enter on an empty box", [](f_password& d) { QTest::keyClick(d.t_password, Qt::Key_Return); }, QString("")},
        {"Enter button",
         [](f_password& d) {
             // Typed key by key, the blank after Se stands at the end for a moment and is dropped
             // before c arrives, which gives Secr without a blank.
             QTest::keyClicks(d.t_password, "Se cr");
             d.b_enter->click();
         },
         QString("Secr")},
        {"Esc in the box",
         [](f_password& d) {
             QTest::keyClicks(d.t_password, "abc");
             QTest::keyClick(d.t_password, Qt::Key_Escape);
         },
         std::nullopt},
        {"Cancel button", [](f_password& d) { d.b_cancel->click(); }, std::nullopt},
        {"window close command", [](f_password& d) { d.close(); }, std::nullopt},
        {"Change Database", [](f_password& d) { d.b_change_db->click(); }, kChange_database},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back a value that no case expects, so a way of closing that writes no answer fails
        // instead of passing on the answer of the case before.
        GLB_password_entered = QString("old");
        f_password dlg;
        Run(dlg, [&] { c.act(dlg); });
        EXPECT_EQ(GLB_password_entered, c.expected);
    }
}

TEST_F(Password_dialog, FocusStartsInThePasswordBox) {
    f_password dlg;
    QWidget* focused = nullptr;
    Run(dlg, [&] {
        // Asks the dialog for its own focus child, which is known even if the window system has
        // not made the dialog the active window.
        focused = dlg.focusWidget();
        dlg.b_cancel->click();
    });
    EXPECT_EQ(focused, dlg.t_password);
}

TEST_F(Password_dialog, TenthCharacterIsCutWithOneMessage) {
    f_password dlg;
    // The first nine characters stay without a message; the tenth, j, is cut and brings it.
    QTest::keyClicks(dlg.t_password, "abcdefghij");
    EXPECT_EQ(dlg.t_password->text(), "abcdefghi");
    EXPECT_EQ(answers.messages, QStringList{"Password should not be longer than 9 characters"});

    // A long paste gives one message as well.
    dlg.t_password->clear();
    // Twenty characters in one insertion are cut to nine and raise the count from 1 to 2, not by
    // one message for each character lost.
    dlg.t_password->insert("0123456789abcdefghij");
    EXPECT_EQ(dlg.t_password->text(), "012345678");
    EXPECT_EQ(answers.messages.size(), 2);
}

TEST_F(Password_dialog, BlanksTypedAtEitherEndHaveNoEffect) {
    f_password dlg;
    QTest::keyClicks(dlg.t_password, " a ");
    EXPECT_EQ(dlg.t_password->text(), "a");
    dlg.t_password->setText("x y");
    EXPECT_EQ(dlg.t_password->text(), "x y");
    // Dropping a blank is silent, unlike cutting a text that is too long.
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Password_dialog, HelpLeavesTheDialogOpenAndTheAnswerAlone) {
    env.write_file("help/orvane_help.html", Shipped("help/orvane_help.html"));
    env.write_file("help/brdc_help.html", Shipped("help/brdc_help.html"));
    Set_help_file(env.file("ORVANE_HELP.HLP"));
    f_password dlg;
    // These are taken while the dialog is still running, because the Cancel click that ends it
    // hides the dialog and replaces the answer with nullopt.
    bool still_open = false;
    std::optional<QString> during;
    QWidget* help_owner = nullptr;
    QString fragment;
    Run(dlg, [&] {
        dlg.Command1->click();
        still_open = dlg.isVisible();
        during = GLB_password_entered;
        if (QTextBrowser* b = Help_browser()) {
            // Owned by the waiting dialog, so that it takes input while the dialog is modal.
            help_owner = b->window()->parentWidget();
            fragment = b->source().fragment();
        }
        dlg.b_cancel->click();
    });
    // The help file is a program-wide setting, so it is taken back before the temporary folder it
    // points into disappears.
    Set_help_file(QString());
    EXPECT_TRUE(still_open);
    EXPECT_EQ(during, QString("old"));
    EXPECT_EQ(help_owner, &dlg);
    EXPECT_EQ(fragment, "topic68");
}

class Please_wait : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a box left open by one test does not reach the next.
    void TearDown() override {
        Unload_please_wait();
        Flush_deletes();
        Reset_dialog_state();
    }
};

TEST_F(Please_wait, LayoutFollowsTheMessageAndTheCancelRequest) {
    struct Case {
        const char* name;
        QString message;
        QString mode;
    };
    const Case cases[] = {
        {"short message", "Please wait...", ""},
        {"long message", QString(150, 'W'), ""},
        {"with Cancel", "Compacting the database", kPlease_wait_show_cancel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the box is shown, because the showing decides whether the Cancel button
        // appears.
        Set_please_wait_mode(c.mode);
        f_please_wait* box = Show_please_wait(c.message);
        ASSERT_NE(box, nullptr);
        const int label_width = Px_to_twips(box->Label1->width());
        // Counted from the nominal 400 twips and not from the rounded position, which is one
        // reason why the height below gets a tolerance.
        const int label_bottom = 400 + Px_to_twips(box->Label1->height());
        const bool with_cancel = c.mode == kPlease_wait_show_cancel;
        // The box is 6000 twips wide until the label needs more: a label of 3000 leaves it at
        // 6000, one of 7500 makes it 8100.
        EXPECT_NEAR(Form_width(box), std::max(6000, label_width + 600), 15);
        EXPECT_EQ(Px_to_twips(box->Label1->y()), 405);  // 400 twips, to the nearest pixel
        EXPECT_EQ(box->b_cancel->isVisible(), with_cancel);
        // With the button the box reaches 880 twips below the label, without it 500. A label 300
        // high ends at 700, so the box is 1580 or 1200 high.
        EXPECT_NEAR(Form_height(box), with_cancel ? label_bottom + 200 + 360 + 320 : label_bottom + 500, 30);
        // Each round gets a new box, so neither the width of the long message nor the button of an
        // earlier round can carry over.
        Unload_please_wait();
        Flush_deletes();
    }
}

TEST_F(Please_wait, MessageLinesSplitAtCarriageReturnLineFeed) {
    f_please_wait* box = Show_please_wait("one line");
    const int one_line = box->Label1->height();
    // The text goes straight to the label, past Show_please_wait, so set_layout has to remove the
    // carriage return and measure the label again.
    box->Label1->setText("first line\r\nsecond line");
    box->set_layout();
    EXPECT_FALSE(box->Label1->text().contains('\r'));
    EXPECT_GT(box->Label1->height(), one_line);
}

TEST_F(Please_wait, CancelButtonReportsAndCloses) {
    Set_please_wait_mode(kPlease_wait_show_cancel);
    f_please_wait* box = Show_please_wait("Working");
    ASSERT_TRUE(box->b_cancel->isVisible());
    QTest::mouseClick(box->b_cancel, Qt::LeftButton);
    // The report stands in a global and not in the box, so it can still be read after the press
    // has closed the box.
    EXPECT_EQ(GLB_please_wait_mode, kPlease_wait_cancel_pressed);
    EXPECT_FALSE(Please_wait_loaded());
}

TEST_F(Please_wait, TheBoxTakesTheKeyboardSoThatEscReachesIt) {
    GLB_please_wait_closable = true;
    f_please_wait* box = Show_please_wait("Click here to stop");
    ASSERT_NE(box, nullptr);
    // Activation comes from the window system some time after showing, and a widget has the
    // keyboard focus only while its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    EXPECT_EQ(QApplication::focusWidget(), box);
    // The key goes to whichever widget holds the focus, as a real key would, and not to the box by
    // name.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(Please_wait_loaded());
    EXPECT_FALSE(GLB_please_wait_closable);
}

TEST_F(Please_wait, ClickOrEscAbortsOnlyWhileClosable) {
    struct Case {
        const char* name;
        std::function<void(f_please_wait*)> act;
    };
    const Case cases[] = {
        {"click on the box", [](f_please_wait* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(2, 2)); }},
        {"click on the text", [](f_please_wait* b) { QTest::mouseClick(b->Label1, Qt::LeftButton); }},
        {"Esc", [](f_please_wait* b) { QTest::keyClick(b, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first half must leave the box open, because the second half works on that same box
        // once the flag is set.
        GLB_please_wait_closable = false;
        c.act(Show_please_wait("Click here to stop"));
        EXPECT_TRUE(Please_wait_loaded());

        GLB_please_wait_closable = true;
        c.act(Please_wait_box());
        EXPECT_FALSE(Please_wait_loaded());
        EXPECT_FALSE(GLB_please_wait_closable);
        // Stopping by click or Esc leaves the mode empty, unlike the Cancel button, so it shows
        // only in the cleared flag and the missing box.
        EXPECT_EQ(GLB_please_wait_mode, "");
        Flush_deletes();
    }
}

// Notes the title and start folder of each question before passing it on to the base class, which
// gives the scripted answer.
class Folder_answerer : public Scripted_answerer {
public:
    std::optional<QString> folder_dialog(const QString& title, const QString& initial_dir) override {
        titles << title;
        initial_dirs << initial_dir;
        return Scripted_answerer::folder_dialog(title, initial_dir);
    }
    QStringList titles, initial_dirs;
};

TEST(Folder_picker, StartsAtTheHandedFolderAndReturnsTheAnswer) {
    Temp_program_env env;
    // Only this folder is made; the path "gone" in the table therefore names one that does not
    // exist.
    QDir(env.folder()).mkdir("pictures");
    const QString pictures = env.file("pictures");
    struct Case {
        const char* name;
        QString handed;
        std::optional<QString> answer;
        QString expected_start;
        QString expected_result;
    };
    const Case cases[] = {
        {"existing folder, OK", pictures, QString("/chosen"), pictures, "/chosen"},
        {"vanished folder opens at home", env.file("gone"), QString("/x"), QDir::homePath(), "/x"},
        {"empty: the current folder", "", QString("/y"), QDir::currentPath(), "/y"},
        {"Cancel gives nothing", pictures, std::nullopt, pictures, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new answerer for each case keeps the lists to one entry, so the comparisons below also
        // show that the question was asked just once.
        Folder_answerer answers;
        answers.answer_folder(c.answer);
        // Read before the picker runs, for the Cancel case: the case before it leaves /y, and that
        // must still be there after an empty result.
        const QString kept = Selected_dir();
        EXPECT_EQ(Show_folder_picker(c.handed), c.expected_result);
        EXPECT_EQ(answers.titles, QStringList{"Select directory"});
        EXPECT_EQ(answers.initial_dirs, QStringList{c.expected_start});
        // A folder chosen is kept for the next picker; Cancel keeps the one before.
        EXPECT_EQ(Selected_dir(), c.answer ? *c.answer : kept);
    }
    Reset_dialog_state();
}

// Window geometry lives in gen_params, so these tests open a database.
class With_database : public ::testing::Test {
protected:
    // open_as_glb makes the temporary database the shared one, which Set_gen_param and
    // Get_gen_param work on.
    void SetUp() override {
        Reset_program_state();
        db.open_as_glb();
    }
    // Runs before the members are destroyed, so a window left open goes while its database still
    // exists. A plain delete removes it at once, with nothing left in the event queue.
    void TearDown() override {
        if (f_msgbox* w = Text_window()) delete w;
    }
    Temp_program_env env;
    Temp_database db;
};

class Window_positions : public With_database {};

TEST_F(Window_positions, RestoreReadsTheStoredValuesWithTheirLimits) {
    const int sw = Screen_width_twips();
    const int sh = Screen_height_twips();
    ASSERT_GT(sw, 6000);
    ASSERT_GT(sh, 6000);
    struct Case {
        const char* name;
        QStringList stored;  // top, left, width, height; "" for missing
        QRect expected;      // left, top, width, height in twips
    };
    // Positions from 45000 up become 0, while sizes are cut to the screen less 1000 and 900 twips.
    // Numbers are read as far as they make sense: " 120abc" gives 120, "x" gives 0 and "2e3" gives
    // 2000.
    const Case cases[] = {
        {"plain values", {"1830", "-60", "4500", "3000"}, {-60, 1830, 4500, 3000}},
        {"45000 and more read as 0", {"45000", "52000", "4500", "3000"}, {0, 0, 4500, 3000}},
        {"just below 45000 stays", {"44985", "44985", "4500", "3000"}, {44985, 44985, 4500, 3000}},
        {"sizes cut to the screen", {"0", "0", "40000", "40000"}, {0, 0, sw - 1000, sh - 900}},
        {"sizes just inside the screen",
         {"0", "0", QString::number(sw - 1005), QString::number(sh - 915)},
         {0, 0, sw - 1005, sh - 915}},
        {"lenient numbers", {" 120abc", "x", "3000.4", "2e3"}, {0, 120, 3000, 2000}},
        // Centred for the window's size then (3000 x 1500), then sized by default.
        {"nothing stored", {"", "", "", ""}, {(sw - 3000) / 2, (sh - 1500) / 2, 5000, 6000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList keys = {"w_top", "w_left", "w_width", "w_height"};
        for (int i = 0; i < 4; ++i) Set_gen_param(keys[i], c.stored[i]);
        QWidget w;
        // The size must be set before restoring, since a window without a stored position is
        // centred by the size it has at that moment.
        Resize_form(&w, 3000, 1500);
        Restore_window_position(&w, "w", false);
        // Half a pixel is 7.5 twips at 15 to the pixel, so 7 allows for the rounding of a position
        // and no more.
        EXPECT_NEAR(Form_left(&w), c.expected.x(), 7);
        EXPECT_NEAR(Form_top(&w), c.expected.y(), 7);
        EXPECT_EQ(Form_width(&w), On_screen(c.expected.width()));
        EXPECT_EQ(Form_height(&w), On_screen(c.expected.height()));
    }
}

TEST_F(Window_positions, PositionOnlyLeavesTheSizeAlone) {
    Set_gen_param("w_top", "300");
    Set_gen_param("w_left", "600");
    // Stored only to be ignored: if the size were restored too, the width would be 9000 and not
    // 3000.
    Set_gen_param("w_width", "9000");
    QWidget w;
    Resize_form(&w, 3000, 1500);
    Restore_window_position(&w, "w", true);
    EXPECT_EQ(Form_top(&w), 300);
    EXPECT_EQ(Form_left(&w), 600);
    EXPECT_EQ(Form_width(&w), 3000);
}

TEST_F(Window_positions, SaveWritesPlainNumbersAndSkipsMinimisedWindows) {
    QWidget w;
    w.show();
    // These lengths are whole pixels at 15 twips each (1830 is 122), so they are saved without a
    // rounding difference. Move_form takes left before top.
    Move_form(&w, 1830, 900);
    Resize_form(&w, 4500, 3000);
    Save_window_position(&w, "w", false);
    EXPECT_EQ(Get_gen_param("w_top"), "900");
    EXPECT_EQ(Get_gen_param("w_left"), "1830");
    EXPECT_EQ(Get_gen_param("w_width"), "4500");
    EXPECT_EQ(Get_gen_param("w_height"), "3000");

    // Moved while still normal, so a save that ignored the minimised state would write 3000 over
    // the 900.
    Move_form(&w, 3000, 3000);
    w.showMinimized();
    Save_window_position(&w, "w", false);
    EXPECT_EQ(Get_gen_param("w_top"), "900");

    w.showNormal();
    // The other prefix starts with nothing stored, so the empty width shows that a position-only
    // save does not write the size.
    Save_window_position(&w, "p", true);
    EXPECT_EQ(Get_gen_param("p_top"), "3000");
    EXPECT_EQ(Get_gen_param("p_width"), "");
}

TEST_F(Window_positions, WithoutDatabaseTheDefaultsApplyAndNothingIsSaved) {
    Set_gen_param("w_top", "300");
    // The stored 300 is now out of reach, so restoring has to centre the window and use the
    // default size, and saving has to pass without a connection.
    db.close_glb();
    QWidget w;
    Resize_form(&w, 3000, 1500);
    Restore_window_position(&w, "w", false);
    EXPECT_NEAR(Form_top(&w), (Screen_height_twips() - 1500) / 2, 7);
    EXPECT_EQ(Form_width(&w), On_screen(5000));
    Save_window_position(&w, "w", false);
    db.open_as_glb();
    EXPECT_EQ(Get_gen_param("w_top"), "300");
}

TEST_F(Window_positions, MainWindowIsSavedOnlyWhileLoaded) {
    MDIForm1* main_window = Load_mdiform();
    main_window->show();
    Move_form(main_window, 600, 450);
    Resize_form(main_window, 9000, 6000);
    Save_mdiform_position();
    EXPECT_EQ(Get_gen_param("mdiform_top"), "450");
    EXPECT_EQ(Get_gen_param("mdiform_width"), "9000");

    delete main_window;
    ASSERT_FALSE(GLB_mdiform_open);
    // Written after the window is gone, so it replaces whatever was stored before; 15 then
    // survives only if the save does nothing.
    Set_gen_param("mdiform_top", "15");
    Save_mdiform_position();
    EXPECT_EQ(Get_gen_param("mdiform_top"), "15");
}

class Text_window_test : public With_database {
protected:
    void SetUp() override {
        // The base must run first, as it resets the program state and opens the database the text
        // window reads its geometry from.
        With_database::SetUp();
        GLB_program_title = "QVL";
    }
};

TEST_F(Text_window_test, SecondShowReplacesCaptionAndText) {
    Show_text_window("Version 4.0.20\r\n- first line", "Version history");
    f_msgbox* w = Text_window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Version history");
    EXPECT_EQ(w->Text1->toPlainText(), "Version 4.0.20\n- first line");

    Show_text_window("F2  find", "Hot keys");
    // The same pointer shows that the open window is reused and no second one is made.
    EXPECT_EQ(Text_window(), w);
    EXPECT_EQ(w->windowTitle(), "Hot keys");
    EXPECT_EQ(w->Text1->toPlainText(), "F2  find");
    EXPECT_EQ(GLB_msgbox_text, "F2  find");
}

TEST_F(Text_window_test, OpensWideEnoughForItsLongestLineAndKeepsKeysApart) {
    // A window remembered narrow is widened for the text; keys longer than a default tab stop stay in a column.
    Set_gen_param("f_msgbox_width", "3000");
    const QString long_line = QString(80, 'x');
    Show_text_window("CTL+SHIFT+T\t\tInsert date\r\nF2\t\tRename tag\r\n" + long_line, "Hot keys");
    f_msgbox* w = Text_window();
    ASSERT_NE(w, nullptr);
    const QFontMetricsF fm(w->Text1->font());
    // With a stop wider than the longest key, the first tab of each line ends at the same stop,
    // and so does the second. With a narrower one the long key would run past the first stop and
    // its explanation would stand further right.
    EXPECT_GT(w->Text1->tabStopDistance(), fm.horizontalAdvance("CTL+SHIFT+T"));
    // The viewport is measured because the frame and a scroll bar take their room from the
    // widget's full width.
    EXPECT_GE(w->Text1->viewport()->width(), fm.horizontalAdvance(long_line));
    EXPECT_GE(w->width(), w->Width_for_lines());
}

TEST_F(Text_window_test, TypingOrInsertingChangesNothing) {
    Show_text_window("line one\r\nline two", "About");
    f_msgbox* w = Text_window();
    QTest::keyClicks(w->Text1, "xyz");
    QTest::keyClick(w->Text1, Qt::Key_Delete);
    // A read-only text edit in Qt refuses keys but still accepts insertPlainText from code, so
    // being read-only is not enough to pass this.
    w->Text1->insertPlainText("inserted");
    EXPECT_EQ(w->Text1->toPlainText(), "line one\nline two");
}

TEST_F(Text_window_test, EscClosesAndSavesTheGeometry) {
    Show_text_window("text", "About");
    f_msgbox* w = Text_window();
    Move_form(w, 1500, 750);
    Resize_form(w, 6000, 4500);
    // Sent to the text and not to the window, since the text is where the keyboard focus lies
    // while reading.
    QTest::keyClick(w->Text1, Qt::Key_Escape);
    Flush_deletes();
    EXPECT_EQ(Text_window(), nullptr);
    EXPECT_EQ(Get_gen_param("f_msgbox_top"), "750");
    EXPECT_EQ(Get_gen_param("f_msgbox_left"), "1500");
    EXPECT_EQ(Get_gen_param("f_msgbox_width"), "6000");
    EXPECT_EQ(Get_gen_param("f_msgbox_height"), "4500");
}

TEST_F(Text_window_test, RestoresStoredGeometryAndArrangesTheControls) {
    Set_gen_param("f_msgbox_top", "45000");
    Set_gen_param("f_msgbox_left", "300");
    Set_gen_param("f_msgbox_width", "6000");
    Set_gen_param("f_msgbox_height", "4500");
    Show_text_window("text", "About");
    f_msgbox* w = Text_window();
    EXPECT_EQ(Form_top(w), 0);
    EXPECT_EQ(Form_left(w), 300);
    EXPECT_EQ(Form_width(w), 6000);
    EXPECT_EQ(Form_height(w), 4500);
    const int w_twips = Form_width(w), h_twips = Form_height(w);
    EXPECT_EQ(Px_to_twips(w->Text1->y()), On_screen(90));
    EXPECT_EQ(w->Text1->width(), Twips_to_px(w_twips - 300));
    // Traced for this form: the text is 6000 - 300 = 5700 twips wide and 4500 - 950 = 3550 high,
    // and the button starts at (6000 - 1590) / 2 = 2205.
    EXPECT_EQ(w->Text1->height(), Twips_to_px(h_twips - 300 - 650));
    EXPECT_EQ(w->b_ok->width(), Twips_to_px(1500));
    EXPECT_NEAR(w->b_ok->y(), w->Text1->y() + w->Text1->height() + Twips_to_px(120), 1);
    EXPECT_NEAR(w->b_ok->x(), Twips_to_px((w_twips - 90 - 1500) / 2), 1);
}

TEST_F(Text_window_test, ReopeningKeepsTheStoredGeometry) {
    const QStringList keys = {"f_msgbox_top", "f_msgbox_left", "f_msgbox_width", "f_msgbox_height"};
    const QStringList values = {"600", "900", "6000", "4500"};
    for (int i = 0; i < 4; ++i) Set_gen_param(keys[i], values[i]);
    // In the second round the window opens from what the first one saved, so a shift added by
    // saving or restoring would show. The deletion in between makes sure that a new window is
    // built.
    for (int round = 0; round < 2; ++round) {
        Show_text_window("text", "About");
        Text_window()->close();
        Flush_deletes();
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Get_gen_param(keys[i]), values[i]) << keys[i].toStdString();
}

TEST_F(Text_window_test, CannotBeMadeLowerThan2000Twips) {
    Show_text_window("text", "About");
    f_msgbox* w = Text_window();
    Resize_form(w, 6000, 900);
    // Lets any correction of the size that waits in the event queue take place before the height
    // is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(Form_height(w), On_screen(2000));
}

}  // namespace
