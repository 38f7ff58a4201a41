#include "items/f_edit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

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

}  // namespace
