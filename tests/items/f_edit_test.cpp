#include "items/f_edit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "core/database.h"
#include "core/params.h"
#include "shell/mdiform.h"
#include "shell/shell_wiring.h"
#include "shell/start.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

class Editor : public ::testing::Test {
protected:
    void SetUp() override {
        Set_program_end_handler([](int) {});
        Install_shell_services();
        Register_item_windows();
        db.open_as_glb();
    }
    void TearDown() override {
        answers.answer_msg(Mb::no);
        Close_all_windows();
        Close_all_windows();
        GLB_mdi_rebuilding = true;
        if (MDIForm1* main = Mdiform()) main->close();
        Flush();
        GLB_mdi_rebuilding = false;
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
    }
    static void Flush() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString Field(qint64 nr, const QString& name) {
        const auto rs = GLB_database->OpenRecordset("select " + name + " from repos where item_nr = ?", {nr});
        return rs->Field(name).toString();
    }
    std::vector<f_edit*> Editors() {
        std::vector<f_edit*> found;
        for (int slot = 1; slot <= kEdit_slots; ++slot)
            if (auto* e = qobject_cast<f_edit*>(Slot_window(View_kind::edit, slot))) found.push_back(e);
        return found;
    }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
};

TEST_F(Editor, StickyNoteTakesTheMarkAndSavesItsText) {
    const qint64 nr = db.add_item({"Agenda", "Sticky notes", "Buy milk", "two litres"});
    f_edit* note = Open_edit_window(nr, true);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->Get_sticky_format());
    EXPECT_EQ(note->Get_item_nr(), nr);
    EXPECT_EQ(Field(nr, "mark"), "Sticky_Note");
    EXPECT_EQ(note->windowTitle(), "Buy milk (Agenda: Sticky notes)");
    EXPECT_EQ(note->t_testo->toPlainText(), "two litres");

    note->t_testo->setPlainText("Two litres");
    EXPECT_TRUE(note->lab_save->isVisibleTo(note));
    EXPECT_TRUE(note->Save_item(false));
    EXPECT_EQ(Field(nr, "item_content"), "Two litres");
    EXPECT_FALSE(note->lab_save->isVisibleTo(note));
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Editor, ClosingAsksAboutUnsavedTextAndWritesOnlyOnYes) {
    const qint64 nr = db.add_item({"Books", "novels", "Dune", "sand"});
    f_edit* first = Open_edit_window(nr, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Title and content of item \"Books: novels - Dune\"");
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

TEST_F(Editor, OpenAllStickyNotesReplacesNotesAndKeepsOrdinaryEditors) {
    Test_item a{"Agenda", "Sticky notes", "A"}, b{"Agenda", "Sticky notes", "B"}, c{"Agenda", "x", "C"};
    a.mark = "Sticky_Note";
    b.mark = "sticky_note";
    const qint64 na = db.add_item(a), nb = db.add_item(b);
    db.add_item(c);
    QPointer<f_edit> ordinary = Open_edit_window(na, false);
    QPointer<f_edit> old_note = Open_edit_window(na, true);
    ASSERT_TRUE(ordinary && old_note);

    Open_all_sticky_notes();
    Flush();
    EXPECT_TRUE(ordinary);
    EXPECT_FALSE(old_note);
    int notes_a = 0, notes_b = 0, others = 0;
    for (f_edit* e : Editors()) {
        if (!e->Get_sticky_format()) {
            ++others;
        } else if (e->Get_item_nr() == na) {
            ++notes_a;
        } else if (e->Get_item_nr() == nb) {
            ++notes_b;
        }
    }
    EXPECT_EQ(notes_a, 1);
    EXPECT_EQ(notes_b, 1);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(Field(nb, "mark"), "sticky_note");
}

TEST_F(Editor, StickyNoteKeepsItsPlacePerItem) {
    const qint64 nr = db.add_item({"Agenda", "Sticky notes", "Note"});
    f_edit* note = Open_edit_window(nr, true);
    ASSERT_NE(note, nullptr);
    Close_view(note);
    Flush();
    const QString key = QString::number(nr);
    for (const char* p : {"#sticky_note_top", "#sticky_note_left", "#sticky_note_width", "#sticky_note_height"})
        EXPECT_FALSE(Get_map_param(key, p).isEmpty()) << p;
    EXPECT_TRUE(Get_gen_param("f_edit_width").isEmpty());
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

}  // namespace
