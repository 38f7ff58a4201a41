#include "items/f_edit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>

#include "core/geometry.h"
#include "core/params.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "items/edit_window_fixture.h"
#include "shell/drag_record.h"
#include "shell/inactivity_lock.h"
#include "shell/view_frame.h"
#include "support/tab_walk.h"

namespace {

using Editor = Item_window_test;

TEST_F(Editor, ClosingAsksAboutUnsavedTextAndWritesOnlyOnYes) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    f_edit* first = Open_edit_window(nr, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Title and content of item \"Books: novels - Dune\"[*]");
    first->t_testo->setPlainText("spice");
    answers.answer_msg(Mb::no);
    Close_view(first);
    Flush();
    EXPECT_EQ(answers.messages, QStringList{"Do you want to save the changes in item \"Dune\" ?"});
    EXPECT_EQ(Field(nr, "item_content"), "sand");
    EXPECT_TRUE(Editors().empty());

    f_edit* second = Open_edit_window(nr, false);
    ASSERT_NE(second, nullptr);
    second->t_testo->setPlainText("SAND");
    answers.answer_msg(Mb::yes);
    Close_view(second);
    Flush();
    EXPECT_EQ(Field(nr, "item_content"), "SAND");
    EXPECT_FALSE(Get_gen_param("f_edit_width").isEmpty());
}

TEST_F(Editor, AFailedSaveKeepsTheWindowAndTheText) {
    db.add_item({"Books", "novels", "Dune"});
    const qint64 nr = db.add_item({"Books", "novels", "Emma"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    w->t_title->setText("Dune");
    answers.answer_msg(Mb::yes);
    Close_view(w);
    Flush();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->t_title->text(), "Dune");
    EXPECT_TRUE(answers.messages.last().startsWith("Error 3022")) << answers.messages.join("|").toStdString();
    EXPECT_EQ(Field(nr, "item_title"), "Emma");
    w->t_title->setText("Emma");
}

TEST_F(Editor, RefreshTakesOtherChangesOrAsksWhenTheUserTypedToo) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    f_edit* w = Open_edit_window(nr, false);
    ASSERT_NE(w, nullptr);
    GLB_database->Execute("update repos set item_content = 'dunes' where item_nr = ?", {nr});
    w->Rinfresca();
    EXPECT_EQ(w->t_testo->toPlainText(), "dunes");
    EXPECT_TRUE(answers.messages.isEmpty());

    // A change of letter case elsewhere is not worth a question.
    GLB_database->Execute("update repos set item_content = 'DUNES' where item_nr = ?", {nr});
    w->t_testo->setPlainText("my text");
    w->Rinfresca();
    EXPECT_TRUE(answers.messages.isEmpty());

    GLB_database->Execute("update repos set item_content = 'other' where item_nr = ?", {nr});
    answers.answer_msg(Mb::no);
    w->Rinfresca();
    ASSERT_EQ(answers.captions.size(), 1);
    EXPECT_EQ(answers.captions[0], "Item changed by another process");
    EXPECT_EQ(w->t_testo->toPlainText(), "my text");
    w->t_testo->setPlainText("dunes");
}

TEST_F(Editor, NoItemOrAMissingItemOpensNothing) {
    EXPECT_EQ(Open_edit_window(0, false), nullptr);
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(Open_edit_window(4711, true), nullptr);
    EXPECT_EQ(answers.messages, QStringList{"Item not found."});
    EXPECT_TRUE(Editors().empty());
}

// Another instance writes through a connection of its own, so no refresh tells this window; the save must find the
// change itself and let the user choose.
TEST_F(Editor, ASaveFindsAChangeByAnotherInstanceAndAsks) {
    struct Case {
        int answer;
        bool saved;
        QString stored;
        QString shown;
    };
    const Case cases[] = {
        {Mb::yes, true, "mine", "mine"},        // keep mine
        {Mb::no, true, "theirs", "theirs"},     // take theirs
        {Mb::cancel, false, "theirs", "mine"},  // go on editing
    };
    for (const Case& c : cases) {
        const qint64 nr = db.add_item({"Books", "novels", "Dune " + QString::number(c.answer), "sand"});
        QPointer<f_edit> w = Open_edit_window(nr, false);
        ASSERT_TRUE(w);
        db.open()->Execute("update repos set item_content = 'theirs' where item_nr = ?", {nr});
        w->t_testo->setPlainText("mine");
        answers.messages.clear();
        answers.captions.clear();
        answers.answer_msg(c.answer);
        EXPECT_EQ(w->Save_item(false), c.saved) << c.answer;
        ASSERT_EQ(answers.captions.size(), 1) << c.answer;
        EXPECT_EQ(answers.captions[0], "Item changed by another process");
        EXPECT_EQ(Field(nr, "item_content"), c.stored) << c.answer;
        EXPECT_EQ(w->t_testo->toPlainText(), c.shown) << c.answer;
        EXPECT_EQ(w->Has_unsaved_changes(), !c.saved) << c.answer;
        // Once settled, the next save writes without asking; after Cancel the change elsewhere still stands.
        w->t_testo->setPlainText("again");
        answers.messages.clear();
        if (!c.saved) answers.answer_msg(Mb::yes);
        EXPECT_TRUE(w->Save_item(false));
        EXPECT_EQ(answers.messages.size(), c.saved ? 0 : 1) << c.answer;
        EXPECT_EQ(Field(nr, "item_content"), "again");
        Close_view(w);
        Flush();
    }
}

TEST_F(Editor, TheClosingQuestionAlsoFindsAChangeByAnotherInstance) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    db.open()->Execute("update repos set item_title = 'Dune II' where item_nr = ?", {nr});
    w->t_testo->setPlainText("mine");
    answers.answer_msg(Mb::yes);     // save the changes
    answers.answer_msg(Mb::cancel);  // but not over the other change
    Close_view(w);
    Flush();
    ASSERT_TRUE(w) << "Cancel keeps the window and the text";
    EXPECT_EQ(Field(nr, "item_title"), "Dune II");
    EXPECT_EQ(Field(nr, "item_content"), "sand");
    answers.answer_msg(Mb::yes);
    answers.answer_msg(Mb::yes);  // keep mine: the title as this window shows it, and its content
    Close_view(w);
    Flush();
    EXPECT_FALSE(w);
    EXPECT_EQ(Field(nr, "item_title"), "Dune");
    EXPECT_EQ(Field(nr, "item_content"), "mine");
}

// Contents end their lines with CR LF wherever the program reads them; the box shows them as lines and writes them
// back the same way, with what the user typed as line breaks too.
TEST_F(Editor, SavedContentsKeepCrLfLineEnds) {
    struct Case {
        QString stored;
        QString typed;  // inserted at the end of the box
        QString saved;
    };
    const QString nbsp(QChar(0x00A0));
    const Case cases[] = {
        {"one\r\ntwo", "\nthree", "one\r\ntwo\r\nthree"},
        {"one\ntwo", "!", "one\r\ntwo!"},
        {"one\rtwo", "!", "one\r\ntwo!"},
        {"a" + nbsp + "b", "\n", "a" + nbsp + "b\r\n"},
        {"first", QString(QChar::LineSeparator) + "second", "first\r\nsecond"},
        {"", "x\n", "x\r\n"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const qint64 nr = db.add_item({"Books", "lines", "Item " + QString::number(++n), c.stored});
        QPointer<f_edit> w = Open_edit_window(nr, false);
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->Has_unsaved_changes()) << n;
        QTextCursor cursor = w->t_testo->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(c.typed);
        EXPECT_TRUE(w->Save_item(false)) << n;
        EXPECT_EQ(Field(nr, "item_content"), c.saved) << n;
        EXPECT_TRUE(answers.messages.isEmpty()) << n << answers.messages.join("|").toStdString();
        Close_view(w);
        Flush();
    }
}

// Stored CR LF against the box's own line breaks must not look like a change made elsewhere.
TEST_F(Editor, ARefreshWithNothingChangedElsewhereLeavesTheTypedTextAlone) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "line one\r\nline two"});
    f_edit* w = Open_edit_window(nr, false);
    ASSERT_NE(w, nullptr);
    w->t_title->setText("Dune (typed)");
    w->Rinfresca();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_EQ(w->t_title->text(), "Dune (typed)");
    EXPECT_TRUE(w->Save_item(false));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    EXPECT_EQ(Field(nr, "item_title"), "Dune (typed)");
    EXPECT_EQ(Field(nr, "item_content"), "line one\r\nline two");
}

// The box lays out a whole paragraph at every change, so a line of a megabyte made the editor take seconds to open:
// long lines are shown in short paragraphs that join again, without a break, when the text is written.
TEST_F(Editor, LongLinesAreShownInShortParagraphsAndWrittenBackWhole) {
    QString words;
    while (words.size() < (1 << 20)) words += "lorem ipsum dolor sit amet ";
    const QString no_blanks = QString(30000, 'x');
    QString astral;
    while (astral.size() < 25000) astral += QString::fromUtf8("a\xF0\x9F\x98\x80");  // a pair in UTF-16
    const QString cases[] = {
        words,
        no_blanks,
        astral,
        "short\r\n" + no_blanks + "\r\n\r\nend\r\n",
    };
    int n = 0;
    for (const QString& content : cases) {
        const qint64 nr = db.add_item({"Books", "long", "Long " + QString::number(++n), content});
        QPointer<f_edit> w = Open_edit_window(nr, false);
        ASSERT_TRUE(w);
        const QTextDocument* doc = w->t_testo->document();
        EXPECT_GT(doc->blockCount(), 4) << n;
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) ASSERT_LE(b.length(), 10001) << n;
        EXPECT_EQ(w->Content_text(), content) << n;
        EXPECT_FALSE(w->Has_unsaved_changes()) << n;
        // No surrogate pair was cut in two.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const QString t = b.text();
            EXPECT_TRUE(t.isEmpty() || !t.back().isHighSurrogate()) << n;
        }
        Close_view(w);
        Flush();
    }
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

TEST_F(Editor, EditsAtTheCutsOfALongLineActOnTheLine) {
    const QString content = QString(12000, 'a') + QString(12000, 'b');
    const qint64 nr = db.add_item({"Books", "long", "Cuts", content});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    const int first_piece = w->t_testo->document()->begin().length() - 1;
    ASSERT_LT(first_piece, content.size());

    // Backspace just after the cut takes the character before it, Delete just before it the one after it.
    QTextCursor cursor(w->t_testo->document());
    cursor.setPosition(first_piece + 1);
    w->t_testo->setTextCursor(cursor);
    QTest::keyClick(w->t_testo, Qt::Key_Backspace);
    QString expected = content;
    expected.remove(first_piece - 1, 1);
    EXPECT_EQ(w->Content_text(), expected);
    QTest::keyClick(w->t_testo, Qt::Key_Delete);
    expected.remove(first_piece - 1, 1);
    EXPECT_EQ(w->Content_text(), expected);

    // Return there is a line break of the content.
    QTest::keyClick(w->t_testo, Qt::Key_Return);
    expected.insert(first_piece - 1, "\r\n");
    EXPECT_EQ(w->Content_text(), expected);
    EXPECT_TRUE(w->Save_item(false));
    EXPECT_EQ(Field(nr, "item_content"), expected);
}

TEST_F(Editor, TheSameItemAskedForTwiceBringsTheOpenEditorForward) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    const qint64 other = db.add_item({"Books", "novels", "Emma"});
    QPointer<f_edit> first = Open_edit_window(nr, false);
    ASSERT_TRUE(first);
    first->t_testo->setPlainText("typed");
    QPointer<f_edit> second = Open_edit_window(other, false);
    ASSERT_TRUE(second);
    // Every way in (the shell's opener too) finds the open one; one slot each, taken once.
    EXPECT_EQ(Open_edit_window(nr, false), first.data());
    EXPECT_EQ(Open_item_editor(nr, false), nullptr);
    EXPECT_EQ(Editors().size(), 2u);
    EXPECT_EQ(View_area()->activeSubWindow(), Frame_of(first));
    EXPECT_EQ(first->t_testo->toPlainText(), "typed");
    EXPECT_TRUE(Slot_in_use(View_kind::edit, 1));
    EXPECT_TRUE(Slot_in_use(View_kind::edit, 2));
    EXPECT_FALSE(Slot_in_use(View_kind::edit, 3));
    // A note of the same item is another window.
    QPointer<f_edit> note = Open_edit_window(nr, true);
    ASSERT_TRUE(note);
    EXPECT_NE(note.data(), first.data());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    first->t_testo->setPlainText("sand");
}

TEST_F(Editor, SaveAndExitWritesWithoutAQuestionAndExitWithoutSavingWritesNothing) {
    const qint64 nr = db.add_item({"Books", "novels", "abc", "text"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    w->t_title->setText("ABC");
    w->b_save_and_exit->click();
    Flush();
    EXPECT_FALSE(w);
    EXPECT_EQ(Field(nr, "item_title"), "ABC");

    w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    w->t_testo->setPlainText("dropped");
    w->b_cancel->click();
    Flush();
    EXPECT_FALSE(w);
    EXPECT_EQ(Field(nr, "item_content"), "text");
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

// Tab goes from the title through the content to the buttons in their order, the texts unchanged; Ctrl+Tab types a
// tab into the content, and the save keeps it.
TEST_F(Editor, TabWalksTheControlsInTheirOrderAndCtrlTabTypesATab) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    Expect_tab_leaves_the_box(w->t_testo, w->b_save_and_exit, w->t_title);
    w->t_title->setFocus();
    EXPECT_EQ(Tab_walk(6),
              (QList<QWidget*>{w->t_testo, w->b_save_and_exit, w->b_save, w->b_find, w->b_print, w->b_cancel}));
    EXPECT_EQ(w->t_title->text(), "Dune");
    w->t_testo->setFocus();
    QTest::keyClick(w->t_testo, Qt::Key_F12);
    Flush();
    EXPECT_EQ(Field(nr, "item_content"), "sand\t");
}

// The unsaved marks: the Save button's colour (a note: its "Save (F12)" label) and the caption's mark; a save
// without edits writes nothing but still clears them and refreshes the other views.
TEST_F(Editor, TheUnsavedMarksComeWithAnEditAndGoWithTheSave) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    const QColor plain = w->b_save->palette().color(QPalette::Button);
    EXPECT_FALSE(Frame_of(w)->isWindowModified());
    w->t_testo->setPlainText("sand and spice");
    EXPECT_TRUE(Frame_of(w)->isWindowModified());
    EXPECT_EQ(w->b_save->palette().color(QPalette::Button), QColor(0xC0, 0xFF, 0xFF));
    QTest::keyClick(w->t_testo, Qt::Key_F12);
    EXPECT_EQ(Field(nr, "item_content"), "sand and spice");
    EXPECT_FALSE(Frame_of(w)->isWindowModified());
    EXPECT_EQ(w->b_save->palette().color(QPalette::Button), plain);

    int refreshes = 0;
    QObject::connect(&View_events::instance(), &View_events::items_changed, w, [&refreshes] { ++refreshes; });
    EXPECT_TRUE(w->Save_item(false));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Editor, TypingInTheContentCountsAsActivityTypingInTheTitleDoesNot) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    // Every key counts as activity anyway; a change without one (a paste of a dropped item) shows the difference.
    GLB_idle_seconds = 50;
    w->t_title->setText("x");
    EXPECT_EQ(GLB_idle_seconds, 50);
    w->t_testo->setPlainText("x");
    EXPECT_EQ(GLB_idle_seconds, 0);
    w->Exit_without_saving();
}

// The item deleted in another window: a save or the closing says so and nothing typed is lost. No keeps the window
// and its texts; Yes makes them a new item in the same collection and category, which the window edits from then
// on.
TEST_F(Editor, AnItemDeletedElsewhereKeepsItsTextsOrBecomesANewItemAtTheUsersWord) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    w->t_testo->setPlainText("typed");
    GLB_database->Execute("delete from repos where item_nr = ?", {nr});
    Announce_items_changed();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->t_testo->toPlainText(), "typed");
    EXPECT_TRUE(answers.messages.isEmpty());
    const QString made =
        "select item_nr from repos where collection = 'Books' and cat = 'novels' and "
        "item_title = 'Dune' and item_content = 'typed'";
    const struct {
        const char* what;
        std::function<void()> command;
    } refusals[] = {{"save", [&w] { w->Save(); }}, {"close", [&w] { Close_view(w); }}};
    for (const auto& c : refusals) {
        answers.messages.clear();
        answers.answer_msg(Mb::no);
        c.command();
        Flush();
        ASSERT_TRUE(w) << c.what;
        ASSERT_EQ(answers.messages.size(), 1) << c.what;
        EXPECT_TRUE(answers.messages[0].startsWith("Item not found: \"Dune\" has been deleted")) << c.what;
        EXPECT_EQ(w->t_testo->toPlainText(), "typed") << c.what;
        EXPECT_TRUE(w->isWindowModified()) << c.what;
        EXPECT_EQ(GLB_database->OpenRecordset(made)->RecordCount(), 0) << c.what;
    }
    answers.answer_msg(Mb::yes);
    w->Save();
    Flush();
    ASSERT_TRUE(w);
    const auto rs = GLB_database->OpenRecordset(made);
    ASSERT_EQ(rs->RecordCount(), 1);
    const qint64 new_nr = rs->Field("item_nr").toLongLong();
    EXPECT_EQ(w->Get_item_nr(), new_nr);
    EXPECT_FALSE(w->isWindowModified());
    // The window edits the new item from then on.
    w->t_testo->setPlainText("typed again");
    w->Save();
    EXPECT_EQ(Field(new_nr, "item_content"), "typed again");
    Close_view(w);
    Flush();
    EXPECT_FALSE(w);
}

// A note whose item went keeps its mark in the new item; a title taken meanwhile is said and the texts stay.
TEST_F(Editor, ANoteOfADeletedItemBecomesANewNoteOrStaysWhenItsTitleIsTaken) {
    Test_item note{"Books", "novels", "Buy milk", "two litres"};
    note.mark = "Sticky_Note";
    const qint64 nr = db.add_item(note);
    QPointer<f_edit> w = Open_edit_window(nr, true);
    ASSERT_TRUE(w);
    w->t_testo->setPlainText("three litres");
    GLB_database->Execute("delete from repos where item_nr = ?", {nr});
    db.add_item({"Books", "novels", "Buy milk", "someone else's"});
    answers.answer_msg(Mb::yes);
    w->Save();
    Flush();
    ASSERT_TRUE(w);
    EXPECT_TRUE(answers.messages.last().startsWith("Error 3022")) << answers.messages.join("|").toStdString();
    EXPECT_EQ(w->t_testo->toPlainText(), "three litres");
    EXPECT_TRUE(w->isWindowModified());
    GLB_database->Execute("delete from repos where item_title = 'Buy milk'");
    answers.answer_msg(Mb::yes);
    w->Save();
    EXPECT_EQ(Field(w->Get_item_nr(), "mark"), "Sticky_Note");
    EXPECT_EQ(Field(w->Get_item_nr(), "item_content"), "three litres");
    w->Exit_without_saving();
}

// Even an edit of letter case only is the user's: a change elsewhere asks before it replaces it.
TEST_F(Editor, ARefreshAsksBeforeItReplacesAnEditOfLetterCase) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    w->t_testo->setPlainText("SAND");
    GLB_database->Execute("update repos set item_content = 'dunes' where item_nr = ?", {nr});
    answers.answer_msg(Mb::no);
    Announce_items_changed();
    EXPECT_EQ(answers.captions, QStringList{"Item changed by another process"});
    EXPECT_EQ(w->t_testo->toPlainText(), "SAND");
    // The next save asks too, so the other change is never overwritten unseen.
    answers.answer_msg(Mb::no);  // take theirs
    EXPECT_TRUE(w->Save_item(false));
    EXPECT_EQ(Field(nr, "item_content"), "dunes");
    EXPECT_EQ(w->t_testo->toPlainText(), "dunes");
}

TEST_F(Editor, FindSelectsEachHitIgnoringCaseAndWrapsOnce) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "xabxab"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    const auto selection = [&w] {
        const QTextCursor c = w->t_testo->textCursor();
        return std::pair(c.selectionStart(), c.selectedText());
    };
    answers.answer_input("AB");
    QTest::keyClick(w->t_testo, Qt::Key_F3);
    EXPECT_EQ(selection(), std::pair(1, QString("ab")));
    answers.answer_input("AB");
    w->b_find->click();
    EXPECT_EQ(selection(), std::pair(4, QString("ab")));
    answers.answer_input("AB");
    w->Find_text();
    EXPECT_EQ(selection(), std::pair(1, QString("ab")));
    answers.answer_input("zz");
    w->Find_text();
    EXPECT_EQ(answers.messages, QStringList{"String not found"});
    // A cancelled box searches nothing and forgets the text.
    answers.answer_input(std::nullopt);
    w->Find_text();
    EXPECT_EQ(answers.messages.size(), 1);
}

// Hits are counted in the content as the item keeps it (CR LF) and found across the cuts of a long line.
TEST_F(Editor, FindSelectsTheHitInLinesAndLongLines) {
    // The long line is cut into pieces every 2000 characters: the second needle lies across a cut.
    const QString longline = QString(15997, 'a') + "needle" + QString(15000, 'b');
    const qint64 nr = db.add_item({"Books", "long", "Long", "one\r\ntwo needle\r\n" + longline});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    answers.answer_input("NEEDLE");
    w->Find_text();
    EXPECT_EQ(w->t_testo->textCursor().selectedText(), "needle");
    EXPECT_EQ(w->t_testo->textCursor().block().text(), "two needle");
    answers.answer_input("NEEDLE");
    w->Find_text();
    EXPECT_EQ(w->t_testo->textCursor().selectedText().remove(QChar::ParagraphSeparator), "needle");
    // Cut across pieces of the long line: "ab" occurs once, at the seam between the a's and the b's.
    answers.answer_input("eb");
    w->Find_text();
    EXPECT_EQ(w->t_testo->textCursor().selectedText().remove(QChar::ParagraphSeparator), "eb");
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Editor, PrintWritesTheStoredTitleAndTheShownContentToAPrivateFile) {
    Fake_clock clock(QDateTime(QDate(2026, 12, 13), QTime(8, 5, 0)));
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    w->t_title->setText("Unsaved title");
    w->t_testo->setPlainText("line one\nline two");
    w->b_print->click();
    const QString text = Export_text();
    EXPECT_TRUE(text.endsWith("  novels: Dune\n\nline one\nline two\n")) << text.toStdString();
    EXPECT_TRUE(text.startsWith(General_date_time(clock.now()))) << text.toStdString();
    EXPECT_EQ(QFileInfo(Export_file_path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(Export_file_path()));
    w->Exit_without_saving();
}

TEST_F(Editor, ADroppedItemIsAppendedAfterAQuestion) {
    Test_item friend_item{"Contacts", "Friends", "Bob", "phone 123"};
    const qint64 bob = db.add_item(friend_item), misc = db.add_item({"Misc", "Misc", "Loose", ""});
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    answers.answer_msg(Mb::yes);
    w->Paste_dropped_item(bob);
    EXPECT_EQ(answers.messages.last(), "Do you want to paste item \"Bob\" into content of item \"Dune\"?");
    EXPECT_EQ(w->Content_text(), "sand\r\n\r\nFriends: Bob\r\nphone 123");
    answers.answer_msg(Mb::no);
    w->Paste_dropped_item(misc);
    EXPECT_EQ(w->Content_text(), "sand\r\n\r\nFriends: Bob\r\nphone 123");
    answers.answer_msg(Mb::yes);
    w->Paste_dropped_item(misc);
    EXPECT_EQ(w->Content_text(), "sand\r\n\r\nFriends: Bob\r\nphone 123\r\n\r\nLoose");
    // Nothing is written until the user saves.
    EXPECT_EQ(Field(nr, "item_content"), "sand");
    EXPECT_TRUE(w->Has_unsaved_changes());
    // A dropped item that went meanwhile is no reason to end anything.
    GLB_database->Execute("delete from repos where item_nr = ?", {bob});
    answers.messages.clear();
    w->Paste_dropped_item(bob);
    EXPECT_EQ(answers.messages, QStringList{"Item not found."});
    ASSERT_TRUE(w);
    w->Exit_without_saving();
}

// The drop takes only what its own drag carries: a calendar item is pasted (after the drag is over), a tag of a map
// is not, and text from elsewhere drops as text.
TEST_F(Editor, TheContentBoxTakesTheItemItsDragCarries) {
    const qint64 dropped = db.add_item({"Agenda", "Today", "Dentist", ""});
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    QWidget* viewport = w->t_testo->viewport();
    const auto drop = [&](QMimeData* mime) {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &enter);
        const bool accepted = enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction;
        // Dropped all the same: a drop the box does not take must not reach the windows below it either.
        QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
        EXPECT_TRUE(event.isAccepted());
        delete mime;
        return accepted;
    };
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(drop(Calendar_item_mime(dropped)));
    EXPECT_TRUE(answers.messages.isEmpty()) << "asked inside the drop";
    Flush();
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(w->Content_text(), "sand\r\n\r\nToday: Dentist");

    Drag_record tag;
    tag.drag_item_nr = dropped;
    tag.drag_title = "Dentist";
    EXPECT_FALSE(drop(Drag_record_mime(tag)));
    Flush();
    EXPECT_EQ(answers.messages.size(), 1);
    w->Exit_without_saving();
}

TEST_F(Editor, KeysOfTheWindow) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    // Ctrl+Shift+T: the date and time in the content box only.
    QTest::keyClick(w->t_title, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w->t_title->text(), "Dune");
    QTextCursor start(w->t_testo->document());
    w->t_testo->setTextCursor(start);
    QTest::keyClick(w->t_testo, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w->t_testo->toPlainText().endsWith(" sand"));
    EXPECT_GT(w->t_testo->toPlainText().size(), QString("sand").size() + 8);
    // Esc closes, asking about the edit.
    answers.answer_msg(Mb::no);
    QTest::keyClick(w->t_title, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(w);
    EXPECT_EQ(answers.messages, QStringList{"Do you want to save the changes in item \"Dune\" ?"});
    EXPECT_EQ(Field(nr, "item_content"), "sand");
}

// At the default font every button shows its caption whole, the boxes and buttons stay inside the window, and the
// buttons keep their order; in a note only the boxes and the label show.
TEST_F(Editor, BothModesLayOutInsideTheirWindows) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    for (const bool sticky : {false, true}) {
        QPointer<f_edit> w = Open_edit_window(nr, sticky);
        ASSERT_TRUE(w);
        QMdiSubWindow* frame = Frame_of(w);
        frame->resize(1, 1);  // springs back to the least size
        Flush();
        const QRect inside = w->rect();
        EXPECT_GE(frame->width(), sticky ? 2000 / 15 : 6000 / 15) << sticky;
        for (QWidget* c : std::initializer_list<QWidget*>{w->t_title, w->t_testo, w->lab_do, w->b_save_and_exit,
                                                          w->b_save, w->b_find, w->b_print, w->b_cancel}) {
            if (c->isHidden()) continue;
            EXPECT_TRUE(inside.contains(c->geometry())) << sticky << " " << c->metaObject()->className();
            if (auto* b = qobject_cast<QPushButton*>(c)) {
                EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
            }
        }
        EXPECT_EQ(w->b_save->isHidden(), sticky);
        EXPECT_EQ(w->lab_do->isHidden(), !sticky);
        if (!sticky) {
            EXPECT_LT(w->b_save_and_exit->x(), w->b_save->x());
            EXPECT_LT(w->b_save->x(), w->b_find->x());
            EXPECT_LT(w->b_find->x(), w->b_print->x());
            EXPECT_LT(w->b_print->x(), w->b_cancel->x());
        }
        w->Exit_without_saving();
        Flush();
    }
}

TEST_F(Editor, TheOrdinaryGeometryIsKeptForTheNextEditor) {
    db.add_gen_param("f_edit_top", "45000");
    db.add_gen_param("f_edit_left", "150");
    db.add_gen_param("f_edit_width", "10995");
    db.add_gen_param("f_edit_height", "4500");
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    EXPECT_EQ(Form_top(w), 0);
    EXPECT_EQ(Form_left(w), 150);
    EXPECT_EQ(Form_width(w), 10995);
    EXPECT_EQ(Form_height(w), 4500);
    Move_form(w, 300, 450);
    Close_view(w);
    Flush();
    EXPECT_EQ(Get_gen_param("f_edit_top"), "450");
    EXPECT_EQ(Get_gen_param("f_edit_left"), "300");
    EXPECT_EQ(Get_gen_param("f_edit_width"), "10995");
}

// The place is read once while the database stays open: an editor closed where it opened writes nothing, a moved
// one writes its place, and the next editor opens there.
TEST_F(Editor, AnEditorClosedWhereItOpenedWritesNothingAndAMovedOneWritesItsPlace) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    const auto changes = [] {
        return GLB_database->OpenRecordset("select total_changes() as n")->Field("n").toLongLong();
    };
    QPointer<f_edit> w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    Close_view(w);
    Flush();
    const qint64 before = changes();
    w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    Close_view(w);
    Flush();
    EXPECT_EQ(changes(), before);
    w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    Move_form(w, 300, 450);
    Close_view(w);
    Flush();
    EXPECT_EQ(Get_gen_param("f_edit_left"), "300");
    EXPECT_EQ(Get_gen_param("f_edit_top"), "450");
    w = Open_edit_window(nr, false);
    ASSERT_TRUE(w);
    EXPECT_EQ(Form_left(w), 300);
    EXPECT_EQ(Form_top(w), 450);
    Close_view(w);
    Flush();
}

}  // namespace
