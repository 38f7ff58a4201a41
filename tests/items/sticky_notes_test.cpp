/*
 * Exercises sticky notes, which are f_edit windows opened on an item with the sticky flag set,
 * from marking and saving to placing, resizing and deleting. The tests add items to the fixture's
 * database, open them and compare the window with the stored row, which Field reads back.
 * Questions are answered through answers, which also records what was shown, so an answer has to
 * be set before the call that asks. Where a test must see that a window is gone, it holds it in a
 * QPointer, which turns null when the window is destroyed.
 */
#include "items/sticky_notes.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "core/geometry.h"
#include "core/params.h"
#include "items/edit_window_fixture.h"
#include "items/f_edit.h"
#include "support/help_pages.h"

namespace {

using Sticky_note = Item_window_test;

TEST_F(Sticky_note, StickyNoteTakesTheMarkAndSavesItsText) {
    const qint64 nr = db.add_item({"Agenda", "Sticky notes", "Buy milk", "two litres"});
    f_edit* note = Open_edit_window(nr, true);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->Get_sticky_format());
    EXPECT_EQ(note->Get_item_nr(), nr);
    // The item was added without a mark; opening it as a note writes the mark at once, before any
    // save.
    EXPECT_EQ(Field(nr, "mark"), "Sticky_Note");
    // The [*] is Qt's placeholder for the modified sign, and windowTitle() returns it unreplaced.
    EXPECT_EQ(note->windowTitle(), "Buy milk (Agenda: Sticky notes)[*]");
    EXPECT_EQ(note->t_testo->toPlainText(), "two litres");

    // Differs from the stored text in one letter's case only, which still counts as an edit.
    note->t_testo->setPlainText("Two litres");
    EXPECT_TRUE(note->lab_save->isVisibleTo(note));
    EXPECT_TRUE(note->Save_item(false));
    EXPECT_EQ(Field(nr, "item_content"), "Two litres");
    EXPECT_FALSE(note->lab_save->isVisibleTo(note));
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Sticky_note, OpenAllStickyNotesReplacesNotesAndKeepsOrdinaryEditors) {
    Test_item a{"Agenda", "Sticky notes", "A"}, b{"Agenda", "Sticky notes", "B"}, c{"Agenda", "x", "C"};
    a.mark = "Sticky_Note";
    // In other letter case than the first mark, yet it must be found as a note too. The third item
    // has no mark and must stay closed.
    b.mark = "sticky_note";
    const qint64 na = db.add_item(a), nb = db.add_item(b);
    db.add_item(c);
    // The same item is open twice, as an ordinary editor and as a note; only the note is to be
    // replaced.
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
    // The old note is gone, so this one is its replacement and not a second window beside it.
    EXPECT_EQ(notes_a, 1);
    EXPECT_EQ(notes_b, 1);
    EXPECT_EQ(others, 1);
    // An accepted mark is left in the letter case it was stored in.
    EXPECT_EQ(Field(nb, "mark"), "sticky_note");
}

TEST_F(Sticky_note, StickyNoteKeepsItsPlacePerItem) {
    const qint64 nr = db.add_item({"Agenda", "Sticky notes", "Note"});
    f_edit* note = Open_edit_window(nr, true);
    ASSERT_NE(note, nullptr);
    Close_view(note);
    Flush();
    const QString key = QString::number(nr);
    // The place is stored under the item's number, so each note has its own.
    for (const char* p : {"#sticky_note_top", "#sticky_note_left", "#sticky_note_width", "#sticky_note_height"})
        EXPECT_FALSE(Get_map_param(key, p).isEmpty()) << p;
    // The size of a note must not become the size of ordinary editors.
    EXPECT_TRUE(Get_gen_param("f_edit_width").isEmpty());
}

TEST_F(Sticky_note, ANewNoteStandsAtTheMainWindowsRightSideAndKeepsItsPlacePerItem) {
    const qint64 first = db.add_item({"Agenda", "Sticky notes", "First"});
    const qint64 second = db.add_item({"Agenda", "Sticky notes", "Second"});
    QPointer<f_edit> note = Open_edit_window(first, true);
    ASSERT_TRUE(note);
    EXPECT_EQ(Form_width(note), 3000);
    EXPECT_EQ(Form_height(note), 3000);
    // A note without a stored place is 3000 wide and leaves 120 free at the main window's right
    // side.
    EXPECT_EQ(Form_left(note), Form_width(Mdiform()) - 3000 - 120);
    Move_form(note, 600, 300);
    Resize_form(note, 4500, 2400);
    Close_view(note);
    Flush();
    // The second note gets the default size although the first was just closed at 4500 by 2400.
    QPointer<f_edit> other = Open_edit_window(second, true);
    ASSERT_TRUE(other);
    EXPECT_EQ(Form_width(other), 3000);
    Close_view(other);
    Flush();
    note = Open_edit_window(first, true);
    ASSERT_TRUE(note);
    EXPECT_EQ(Form_rect_twips(note), QRectF(600, 300, 4500, 2400));
    EXPECT_EQ(Get_map_param(QString::number(first), "#sticky_note_width"), "4500");
}

TEST_F(Sticky_note, ANoteSpringsBackToItsLeastSize) {
    const qint64 nr = db.add_item({"Agenda", "Sticky notes", "Note"});
    QPointer<f_edit> note = Open_edit_window(nr, true);
    ASSERT_TRUE(note);
    // Both measures are below the least size of 2000 by 1500, so both spring back.
    Resize_form(note, 1000, 900);
    Flush();
    // Within a pixel: sizes are whole pixels.
    EXPECT_NEAR(Form_width(note), 2000, 15);
    EXPECT_NEAR(Form_height(note), 1500, 15);
    // Each measure is held on its own: the width of 2500 stays, while the height of 1200 goes up
    // to 1500.
    Resize_form(note, 2500, 1200);
    Flush();
    EXPECT_NEAR(Form_width(note), 2500, 15);
    EXPECT_NEAR(Form_height(note), 1500, 15);
}

// An item has one mark; a note replaces another only when the user agrees, and the mark in other letter case is the
// note's own.
TEST_F(Sticky_note, ANoteNeverReplacesAnotherMarkWithoutAsking) {
    Test_item done{"Agenda", "x", "Done item"}, lower{"Agenda", "x", "Lower"};
    done.mark = "Done";
    lower.mark = "sticky_NOTE";
    const qint64 nr = db.add_item(done), nl = db.add_item(lower);
    // Refusing keeps the mark but does not stop the window from opening.
    answers.answer_msg(Mb::no);
    QPointer<f_edit> note = Open_edit_window(nr, true);
    ASSERT_TRUE(note);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("\"Done\"")) << answers.messages[0].toStdString();
    EXPECT_EQ(Field(nr, "mark"), "Done");
    Close_view(note);
    Flush();
    answers.answer_msg(Mb::yes);
    note = Open_edit_window(nr, true);
    EXPECT_EQ(Field(nr, "mark"), "Sticky_Note");
    // The earlier questions are still recorded and would hide whether the next opening asks one.
    answers.messages.clear();
    ASSERT_TRUE(Open_edit_window(nl, true));
    EXPECT_TRUE(answers.messages.isEmpty());
    // Not only is nothing asked, the mark is not rewritten in the usual letter case either.
    EXPECT_EQ(Field(nl, "mark"), "sticky_NOTE");
}

// The note's menu makes it a normal item again, as the help of sticky notes says in both editions (the delete entry
// is the next test).
TEST_F(Sticky_note, KeepAsNormalItemTakesOnlyTheNotesMarkAndClosesAfterAskingAboutEdits) {
    const QStringList topics = Help_topic_in_pages("topic69");
    ASSERT_EQ(topics.size(), 2);
    for (const QString& topic : topics)
        EXPECT_TRUE(topic.contains("Its popup menu makes it a normal item again or deletes it."))
            << topic.toStdString();
    Test_item note_item{"Agenda", "Sticky notes", "Note", "text"}, done{"Agenda", "x", "Done item"};
    note_item.mark = "Sticky_Note";
    done.mark = "Done";
    const qint64 nr = db.add_item(note_item), nd = db.add_item(done);
    QPointer<f_edit> note = Open_edit_window(nr, true);
    ASSERT_TRUE(note);
    note->t_testo->setPlainText("edited");
    // Answers the question about the unsaved text; the yes is why "edited" is found in the row
    // below.
    answers.answer_msg(Mb::yes);
    note->n_no_sticky_note->trigger();
    Flush();
    EXPECT_FALSE(note);
    EXPECT_EQ(Field(nr, "mark"), "");
    EXPECT_EQ(Field(nr, "item_content"), "edited");
    // The note's place stays stored although the item is no longer a note.
    EXPECT_FALSE(Get_map_param(QString::number(nr), "#sticky_note_top").isEmpty());
    // In an ordinary editor the entry acts on the item too, but another mark is no note's to take.
    QPointer<f_edit> editor = Open_edit_window(nd, false);
    ASSERT_TRUE(editor);
    editor->Keep_as_normal_item();
    Flush();
    EXPECT_FALSE(editor);
    EXPECT_EQ(Field(nd, "mark"), "Done");
}

TEST_F(Sticky_note, DeleteAsksFirstAndThenAsksNothingMore) {
    Test_item note_item{"Agenda", "Sticky notes", "Note", "text"};
    note_item.mark = "Sticky_Note";
    const qint64 nr = db.add_item(note_item);
    QPointer<f_edit> note = Open_edit_window(nr, true);
    ASSERT_TRUE(note);
    // Left unsaved, so the window and the row now disagree: the question names the title in the
    // window, while the row still holds "Note".
    note->t_title->setText("Note (edited)");
    answers.answer_msg(Mb::no);
    note->m_delete_this_note->trigger();
    ASSERT_TRUE(note);
    EXPECT_EQ(answers.captions, QStringList{"Deleting sticky note"});
    EXPECT_EQ(answers.messages, QStringList{"Do you really want to delete record \"Note (edited)\"?"});
    EXPECT_EQ(Field(nr, "item_title"), "Note");
    answers.answer_msg(Mb::yes);
    // The first attempt went through the menu entry, this one calls the method directly.
    note->Delete_this_note();
    Flush();
    EXPECT_FALSE(note);
    // This is the text Field gives when the item no longer exists.
    EXPECT_EQ(Field(nr, "item_title"), "(gone)");
    // One question for each attempt: the unsaved title brought no further one about saving.
    EXPECT_EQ(answers.messages.size(), 2);
}

TEST_F(Sticky_note, ANoteShowsItsSaveLabelFromTheFirstEditAndSavesOnAClickOnIt) {
    const qint64 nr = db.add_item({"Agenda", "Sticky notes", "Note", "text"});
    QPointer<f_edit> note = Open_edit_window(nr, true);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->lab_do->text(), "Commands");
    EXPECT_FALSE(note->lab_save->isVisibleTo(note));
    QTest::keyClicks(note->t_testo, "!");
    EXPECT_TRUE(note->lab_save->isVisibleTo(note));
    // QRect::right() is the last pixel inside the label, so one is added to get past it; the other
    // 6 are the gap.
    EXPECT_EQ(note->lab_save->x(), note->lab_do->geometry().right() + 1 + 6);
    QTest::mouseClick(note->lab_save, Qt::LeftButton);
    EXPECT_FALSE(note->lab_save->isVisibleTo(note));
    // Where the typed character lands depends on the cursor, so only its presence is checked.
    EXPECT_TRUE(Field(nr, "item_content").contains("!"));
    // Both popups have all seven entries, in order.
    QStringList entries;
    // A separator would add an empty text here, so the comparison also shows that the menu has
    // none.
    for (QAction* a : note->m_do->actions()) entries << a->text();
    EXPECT_EQ(entries, (QStringList{"Save and exit", "Save (F12)", "Keep as normal item (not as sticky note)", "Delete",
                                    "Exit without saving", "Print", "Find (F3)"}));
}

TEST_F(Sticky_note, NoItemOpensNoNoteAndLeavesNothingArmed) {
    // Zero stands for no item: no window opens, and the wish for a note must not linger and turn
    // the next editor into one, which the ordinary opening below would reveal.
    Open_sticky_note(0);
    EXPECT_TRUE(Editors().empty());
    const qint64 nr = db.add_item({"Books", "x", "Plain"});
    Open_item_editor(nr, false);
    ASSERT_EQ(Editors().size(), 1u);
    EXPECT_FALSE(Editors()[0]->Get_sticky_format());
    EXPECT_EQ(Field(nr, "mark"), "");
}

}  // namespace
