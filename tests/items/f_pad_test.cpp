/*
 * Tests the pad, a text window whose content lives in a single repos row of the collection "pad".
 * Opening makes the row if there is none, typing changes the box alone, and saving copies the box
 * into the row with CR LF line ends. The checks therefore compare the box with the row, read past
 * the window straight from the database. Answers to dialogs are queued before the command that
 * asks, because the question comes up while that command is still running.
 */
#include "items/f_pad.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/common.h"
#include "core/edition.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/utils.h"
#include "items/edit_window_fixture.h"
#include "shell/view_openers.h"
#include "support/tab_walk.h"

namespace {

class Pad : public Item_window_test {
protected:
    f_pad* Open_pad() { return qobject_cast<f_pad*>(Open_single_window(Single_kind::pad, true)); }
    qint64 Pad_rows() {
        return GLB_database->OpenRecordset("select * from repos where collection='pad'")->RecordCount();
    }
    QString Stored() {
        const auto rs = GLB_database->OpenRecordset("select item_content from repos where collection='pad'");
        // "(none)" tells a missing row from a row whose text is empty, which several tests expect.
        return rs->Eof() ? QStringLiteral("(none)") : rs->Field("item_content").toString();
    }
    static void Type(f_pad* pad, const QString& text) {
        // Key clicks type at the cursor, and setPlainText leaves it at the start; without this
        // move "!" would land before "two" instead of after "lines".
        pad->t_testo->moveCursor(QTextCursor::End);
        QTest::keyClicks(pad->t_testo, text);
    }
};

TEST_F(Pad, OpeningMakesItsRowAndClosingUntouchedAsksNothing) {
    QPointer<f_pad> pad = Open_pad();
    ASSERT_TRUE(pad);
    EXPECT_TRUE(GLB_pad_open);
    EXPECT_EQ(pad->windowTitle(), "Pad");
    EXPECT_EQ(pad->t_testo->toPlainText(), "");
    // The row is there as soon as the pad opens, with empty text, before anything is saved.
    EXPECT_EQ(Pad_rows(), 1);
    EXPECT_EQ(Stored(), "");
    pad->close();
    Flush();
    EXPECT_FALSE(pad);
    EXPECT_FALSE(GLB_pad_open);
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_FALSE(Get_gen_param("f_pad_width").isEmpty());
}

TEST_F(Pad, ClosingAChangedTextAsksAndWritesOnYesOnly) {
    // The row exists before the pad opens, so the pad starts from "abc" instead of making an empty
    // row.
    db.add_item({"pad", "pad", "pad", "abc"});
    struct Case {
        const char* how;
        int answer;
        QString stored;
    };
    // Two ways out, one question: Yes stores "ABC", No leaves "abc".
    const Case cases[] = {{"close box", Mb::yes, "ABC"}, {"Exit without saving", Mb::no, "abc"}};
    for (const Case& c : cases) {
        QPointer<f_pad> pad = Open_pad();
        ASSERT_TRUE(pad);
        EXPECT_EQ(pad->Text(), "abc");
        // Letter case alone is a change.
        pad->t_testo->setPlainText("ABC");
        // The check below compares the whole list, so the first round's question must not remain
        // in it.
        answers.messages.clear();
        answers.answer_msg(c.answer);
        if (c.answer == Mb::yes) {
            pad->close();
        } else {
            pad->b_cancel->click();
        }
        Flush();
        EXPECT_FALSE(pad) << c.how;
        EXPECT_EQ(answers.messages, QStringList{"Do you want to save the changes?"}) << c.how;
        EXPECT_EQ(answers.captions.last(), GLB_program_title + " - Pad");
        EXPECT_EQ(Stored(), c.stored) << c.how;
        // Puts the stored text back, since the Yes round left "ABC" and the next pad is expected
        // to open on "abc".
        db.execute("update repos set item_content = 'abc' where collection = 'pad'");
    }
}

TEST_F(Pad, SaveF12AndSaveAndExitWriteWithoutAQuestion) {
    QPointer<f_pad> pad = Open_pad();
    ASSERT_TRUE(pad);
    Type(pad, "first");
    pad->b_save->click();
    EXPECT_EQ(Stored(), "first");
    pad->t_testo->setPlainText("two\nlines");
    QTest::keyClick(pad->t_testo, Qt::Key_F12);
    // The box separates lines with LF alone and the row with CR LF: "two\nlines" is stored as
    // "two\r\nlines".
    EXPECT_EQ(Stored(), "two\r\nlines");
    Type(pad, "!");
    pad->b_save_and_exit->click();
    Flush();
    EXPECT_FALSE(pad);
    EXPECT_EQ(Stored(), "two\r\nlines!");
    // Each change was written by its own command, so the last close had nothing left to ask about.
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// Tab leaves the text for the buttons in their order, the text unchanged; Ctrl+Tab types a tab, which the save keeps.
TEST_F(Pad, TabWalksTheControlsInTheirOrderAndCtrlTabTypesATab) {
    db.add_item({"pad", "pad", "pad", "abc"});
    QPointer<f_pad> pad = Open_pad();
    ASSERT_TRUE(pad);
    Expect_tab_leaves_the_box(pad->t_testo, pad->b_save_and_exit);
    pad->t_testo->setFocus();
    // Five presses of Tab from the text visit the five buttons, in this order.
    EXPECT_EQ(Tab_walk(5),
              (QList<QWidget*>{pad->b_save_and_exit, pad->b_save, pad->b_save_as, pad->b_clear, pad->b_cancel}));
    pad->t_testo->setFocus();
    QTest::keyClick(pad->t_testo, Qt::Key_F12);
    // The tab comes from the helper's Ctrl+Tab, as nothing else here types into the box; exactly
    // one tab also shows that plain Tab added none.
    EXPECT_EQ(Stored(), "abc\t");
}

TEST_F(Pad, ClearEmptiesTheBoxOnlyAndTheCloseThenAsks) {
    db.add_item({"pad", "pad", "pad", "keep me"});
    QPointer<f_pad> pad = Open_pad();
    ASSERT_TRUE(pad);
    pad->b_clear->click();
    EXPECT_EQ(pad->t_testo->toPlainText(), "");
    // Clearing writes nothing. The row keeps "keep me" until the Yes to the closing question
    // stores the empty text.
    EXPECT_EQ(Stored(), "keep me");
    answers.answer_msg(Mb::yes);
    QTest::keyClick(pad->t_testo, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(pad);
    EXPECT_EQ(Stored(), "");
}

TEST_F(Pad, ARowDeletedWhileThePadIsOpenIsMadeAnewBySaving) {
    QPointer<f_pad> pad = Open_pad();
    ASSERT_TRUE(pad);
    // The row goes while the pad is open, so an update alone would touch nothing and the save has
    // to insert a row.
    GLB_database->Execute("delete from repos where collection = 'pad'");
    Type(pad, "still here");
    pad->Save_pad(false);
    EXPECT_EQ(Pad_rows(), 1);
    EXPECT_EQ(Stored(), "still here");
}

TEST_F(Pad, OpeningAgainClosesTheOpenPadFirstAndReadsTheStoredText) {
    QPointer<f_pad> first = Open_pad();
    ASSERT_TRUE(first);
    Type(first, "typed");
    // Answers the first pad's closing question, which comes up inside the second Open_pad(). The
    // first pad must be saved before the second reads the row, or the second would show the old
    // empty text.
    answers.answer_msg(Mb::yes);
    QPointer<f_pad> second = Open_pad();
    Flush();
    ASSERT_TRUE(second);
    EXPECT_FALSE(first);
    EXPECT_EQ(second->Text(), "typed");
}

TEST_F(Pad, SaveAsWritesTheTextIntoTheChosenFileAndRemembersIt) {
    QTemporaryDir dir;
    QPointer<f_pad> pad = Open_pad();
    ASSERT_TRUE(pad);
    // The two bytes C3 AF are one character in UTF-8, so the file check below also proves the
    // encoding.
    pad->t_testo->setPlainText(QString::fromUtf8("na\xC3\xAFve\nnotes"));
    // With nothing remembered the dialog proposes nothing.
    answers.answer_file(dir.filePath("notes.txt"));
    pad->b_save_as->click();
    ASSERT_EQ(answers.file_requests.size(), 1u);
    EXPECT_EQ(answers.file_requests[0].kind, File_dialog_kind::save);
    EXPECT_EQ(answers.file_requests[0].filter, "Text file (*.txt)|*.txt|All files (*.*)|*.*");
    EXPECT_EQ(answers.file_requests[0].initial_dir, "");
    EXPECT_EQ(answers.file_requests[0].file_name, "");
    QFile f(dir.filePath("notes.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file gets UTF-8 with LF line ends and one more line end after the last line. It is
    // opened without text mode, so these are the bytes on disk.
    EXPECT_EQ(f.readAll(), QByteArray("na\xC3\xAFve\nnotes\n"));
    EXPECT_EQ(Parametro_da_registro("last_saved_file"), dir.filePath("notes.txt"));
    // The pad's own text is untouched: it still counts as unsaved.
    EXPECT_TRUE(pad->Has_unsaved_changes());
    EXPECT_EQ(Stored(), "");

    // The next time the dialog starts there; a cancel writes nothing, a file that cannot be written says why.
    answers.answer_file(std::nullopt);
    pad->Save_as();
    EXPECT_EQ(answers.file_requests[1].initial_dir, dir.path());
    EXPECT_EQ(answers.file_requests[1].file_name, "notes.txt");
    EXPECT_TRUE(answers.messages.isEmpty());
    // The folder "missing" does not exist, so writing fails; the remembered file must stay the
    // last one that was written.
    answers.answer_file(dir.filePath("missing/other.txt"));
    pad->Save_as();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("Error 76 - ")) << answers.messages[0].toStdString();
    EXPECT_EQ(Parametro_da_registro("last_saved_file"), dir.filePath("notes.txt"));
    // The stored text is still empty, so emptying the box leaves nothing unsaved when the pad
    // closes.
    pad->t_testo->setPlainText("");
}

TEST_F(Pad, ThePrintCommandExportsTheShownText) {
    // The export prints the current time, so the clock is fixed. Day 13 cannot be a month, which
    // makes the day-first order of the British locale visible.
    Fake_clock clock(QDateTime(QDate(2026, 12, 13), QTime(8, 5)));
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    QPointer<f_pad> pad = Open_pad();
    ASSERT_TRUE(pad);
    pad->t_testo->setPlainText("abc");
    EXPECT_TRUE(pad->Export_to_text());
    // The date and time stand after 25 spaces on a line of their own, and the text follows with a
    // final line end.
    EXPECT_EQ(Export_text(), QString(25, ' ') + "13/12/26 08:05\nabc\n");
    ASSERT_EQ(opened.size(), 1);
    Reset_regional_locale();
    pad->t_testo->setPlainText("");
}

TEST_F(Pad, ItsPlaceIsKeptRelativeToTheMainWindow) {
    const double main_width = Form_width(Mdiform()), main_height = Form_height(Mdiform());
    // Height and top are stored out of range, width and left within it. The bad ones are
    // corrected, to at most the main height less 500 and to 0, while 6000 and 300 are used as they
    // are.
    db.add_gen_param("f_pad_height", QString::number(main_height + 1000));
    db.add_gen_param("f_pad_width", "6000");
    db.add_gen_param("f_pad_top", "45000");
    db.add_gen_param("f_pad_left", "300");
    QPointer<f_pad> pad = Open_pad();
    ASSERT_TRUE(pad);
    EXPECT_EQ(Form_width(pad), 6000);
    EXPECT_EQ(Form_left(pad), 300);
    EXPECT_EQ(Form_top(pad), 0);
    EXPECT_LE(Form_height(pad), main_height - 500);
    EXPECT_LT(Form_width(pad), main_width);
    // Inside, the buttons show their captions whole and stay inside the window.
    for (QPushButton* b : {pad->b_save_and_exit, pad->b_save, pad->b_save_as, pad->b_clear, pad->b_cancel}) {
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        EXPECT_TRUE(pad->rect().contains(b->geometry())) << b->text().toStdString();
    }
    // Moving writes nothing by itself; the place is read back after the close, with the width
    // still 6000.
    Move_form(pad, 450, 600);
    pad->close();
    Flush();
    EXPECT_EQ(Get_gen_param("f_pad_left"), "450");
    EXPECT_EQ(Get_gen_param("f_pad_top"), "600");
    EXPECT_EQ(Get_gen_param("f_pad_width"), "6000");
}

}  // namespace
