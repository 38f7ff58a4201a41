// The table window's editing: modes of the edit area, the save, the close question, in-row editing and changes
// made by another window while a record is edited.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <utility>

#include "core/collections.h"
#include "core/database.h"
#include "core/item_rules.h"
#include "platform/dialogs.h"
#include "shell/date_picker.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/view_registry.h"
#include "shell/window_manager.h"
#include "support/tab_walk.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "table/f_gentabx.h"
#include "table/table_model.h"
#include "table_window_fixture.h"

namespace {

// Builds a UTC time, midnight when the hour and minute are left out. Expected values in the tests
// are compared with stored and displayed times as instants, so a local zone here would shift them.
QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// Gives each test a fresh environment, scripted answers to message boxes and its own database. The
// tests work on the real window through its widgets and then compare three things: the mode in
// `operation`, the text shown, and the row as stored.
class Table_edit : public ::testing::Test {
protected:
    void SetUp() override { Set_up_table_windows(db); }
    void TearDown() override {
        // An edit left pending would keep its window open.
        for (int n = 1; n <= kCollection_count; ++n) {
            // Slots without a table window give null and are passed over. Ending the mode drops
            // the edit without a question, so the closing that follows in the teardown has nothing
            // to ask.
            if (f_gentabx* t = Table(n); t && t->Edit_pending()) t->End_edit_mode();
        }
        Tear_down_table_windows(db);
    }
    // Null when the slot is empty or holds a window of another class. The closing tests rely on
    // this: a null result is their proof that the window has gone.
    f_gentabx* Table(int n) { return dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, n)); }
    // Can return null when no table window came up, so callers check the pointer with ASSERT_NE
    // before using it. A test that wants the first Find prompt to stay possible has to call
    // Open_table itself.
    f_gentabx* Open(int n) {
        Open_table(n);
        f_gentabx* t = Table(n);
        // The first activation's Find prompt of some collections is not what these tests are about.
        if (t) t->Skip_first_find_prompt();
        return t;
    }
    // Leaves out the icon notices, so that "no message" and "last message" refer to what the
    // editing reported. Tests that count with answers.messages.size() see the unfiltered list and
    // therefore compare two counts taken around a step.
    QStringList Messages() const {
        QStringList out;
        for (const QString& m : answers.messages)
            if (!m.startsWith("Icon for collection")) out << m;
        return out;
    }
    // A null string when nothing was reported, so a comparison with an expected text fails cleanly
    // instead of reading past an empty list.
    QString Last_message() const { return Messages().isEmpty() ? QString() : Messages().last(); }
    // Reads one column straight from the database, bypassing the window and its model, so it shows
    // what was really written. The column name is pasted into the SQL and must be a literal column
    // name; the item number is bound.
    QVariant Stored(qint64 item_nr, const char* column) {
        Recordset_ptr rs =
            GLB_database->OpenRecordset(QString("select %1 from repos where item_nr=?").arg(column), {item_nr});
        // A row that no longer exists gives an invalid QVariant, which turns into an empty string
        // or an invalid date. A check for emptiness therefore needs another check that the row is
        // still there.
        return rs->Eof() ? QVariant() : rs->Field(0);
    }
    // The condition is pasted in as SQL text; "1=1" counts the whole table.
    qint64 Count(const QString& where) {
        return GLB_database->OpenRecordset("select count(*) from repos where " + where)->Field(0).toLongLong();
    }
    // The colour of a button is read from its dynamic property "pending". A button on which the
    // property was never set gives an invalid QVariant, which reads as false.
    static bool Pending(QPushButton* b) { return b->property("pending").toBool(); }
    // Handling one event can post further ones, hence several rounds. Deferred deletions are sent
    // explicitly because processEvents does not reliably carry them out when it is called outside
    // a running event loop.
    static void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Members are built in this order and destroyed in reverse, so the database goes first and the
    // environment last. GoogleTest runs TearDown before the destructors, which means the database
    // still exists while the windows are being closed.
    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
};

TEST_F(Table_edit, TypingIntoAShownRowStartsEditModeAndLightsSave) {
    db.add_items({Test_item("Contacts", "Friends", "Bob"), Test_item("Contacts", "Friends", "Eve")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->In_edit_mode());
    EXPECT_FALSE(t->b_save->isEnabled());
    // setText raises textChanged but not textEdited, and that is enough to start the mode; no
    // click on the edit button comes before it.
    t->t_item_title->setText("Bobby");
    EXPECT_EQ(t->operation, "edit");
    EXPECT_TRUE(Pending(t->b_edit));
    EXPECT_FALSE(t->grid->isEnabled());
    // isHidden asks whether the frame itself was hidden, and so does not depend on whether the
    // window is on the screen, as isVisible would.
    EXPECT_TRUE(t->fra_filters->isHidden());
    EXPECT_TRUE(t->b_save->isEnabled());
    EXPECT_TRUE(Pending(t->b_save));
    for (QPushButton* b : {t->b_add, t->b_edit, t->b_delete, t->b_find}) EXPECT_FALSE(b->isEnabled());
    // A refresh while the record is edited keeps the user's text.
    t->Refresh_table();
    EXPECT_EQ(t->t_item_title->text(), "Bobby");
    EXPECT_TRUE(t->b_save->isEnabled());
}

TEST_F(Table_edit, AChangedCategoryEnablesSaveWithoutItsColourAndAnEmptiedInsertDisablesIt) {
    db.add_items({Test_item("Contacts", "Friends", "Bob")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    // The category differs from the title here: Save becomes available, but its "pending" property
    // stays false.
    t->t_cat->setText("Family");
    EXPECT_EQ(t->operation, "edit");
    EXPECT_TRUE(t->b_save->isEnabled());
    EXPECT_FALSE(Pending(t->b_save));
    // The answer is queued before the call because the question is asked and answered inside
    // Escape_pressed. No restores the stored category, "Friends".
    answers.answer_msg(Mb::no);
    t->Escape_pressed();
    EXPECT_FALSE(t->In_edit_mode());
    EXPECT_EQ(t->t_cat->text(), "Friends");

    t->b_add_Click();
    EXPECT_EQ(t->operation, "ins");
    t->t_item_title->setText("Ann");
    EXPECT_TRUE(t->b_save->isEnabled());
    // The title typed above had enabled Save. With title, category, Id and mark all emptied and no
    // content typed, the insert holds nothing worth saving and the button goes off again.
    for (QLineEdit* e : {t->t_item_title, t->t_cat, t->t_item_id, t->t_mark}) e->clear();
    EXPECT_FALSE(t->b_save->isEnabled());
}

TEST_F(Table_edit, TheReminderFollowsTheExpiryAndAJournalItemKeepsItsDate) {
    Fake_clock clock(At(2005, 1, 1, 12, 0));
    db.add_items({Test_item("Agenda", "Work", "Meeting")});
    f_gentabx* t = Open(1);
    ASSERT_NE(t, nullptr);
    // Setting the expiry copies it, time included, into the reminder: 5 May 2005 10:30 appears in
    // both. Clearing the expiry below clears the reminder too.
    t->t_date_exp->set_value(At(2005, 5, 5, 10, 30));
    EXPECT_EQ(t->t_date_rem->value(), At(2005, 5, 5, 10, 30));
    EXPECT_TRUE(t->b_save->isEnabled());
    t->t_date_exp->set_value({});
    EXPECT_FALSE(t->t_date_rem->value().isValid());

    Test_item entry("Journal", "Days", "A walk");
    entry.date_ref = At(2004, 5, 1);
    const qint64 walk = db.add_item(entry);
    // Table 45 lists items of several collections together, so a Journal entry can be edited there
    // as well as in its own table.
    f_gentabx* all = Open(45);
    ASSERT_NE(all, nullptr);
    all->Set_current_row(all->model()->Row_of(walk));
    ASSERT_EQ(all->t_collection->text(), "Journal");
    // The emptied date is replaced at once by the clock's now, 1 January 2005 12:00, and not by
    // the stored 1 May 2004. Edit mode does not start from this, as the check after it shows.
    all->t_date_ref->set_value({});
    EXPECT_EQ(all->t_date_ref->value(), At(2005, 1, 1, 12, 0));
    EXPECT_FALSE(all->In_edit_mode());
    // The Journal's own table offers no empty date at all.
    f_gentabx* journal = Open(6);
    ASSERT_NE(journal, nullptr);
    EXPECT_FALSE(journal->t_date_ref->offers_empty());
    // The check box is what lets a user empty a date, so hiding it removes that possibility at the
    // source instead of correcting the value afterwards.
    EXPECT_TRUE(journal->t_date_ref->check_box()->isHidden());
}

TEST_F(Table_edit, ADateTickedInANewItemStartsFromNow) {
    Fake_clock clock(At(2005, 3, 4, 9, 15));
    db.add_items({Test_item("Agenda", "Work", "Meeting")});
    f_gentabx* t = Open(1);
    ASSERT_NE(t, nullptr);
    t->b_add_Click();
    EXPECT_FALSE(t->t_date_exp->value().isValid());
    EXPECT_FALSE(t->t_date_ref->value().isValid());
    // Ticking the box supplies the value: the frozen clock's 09:15. The reminder follows the
    // expiry in an insert as it does in an edit, and the date alone is enough to enable Save.
    t->t_date_exp->check_box()->setChecked(true);
    EXPECT_EQ(t->t_date_exp->value(), At(2005, 3, 4, 9, 15));
    EXPECT_EQ(t->t_date_rem->value(), At(2005, 3, 4, 9, 15));
    EXPECT_TRUE(t->b_save->isEnabled());
}

TEST_F(Table_edit, NewProposesTheNextIdAndTheCategory) {
    std::vector<Test_item> items;
    // The mix tells a numeric comparison from a textual one: as text "x" would be the largest.
    // "99999999999" does not fit in 32 bits, and "1e20" is a number only to a parser that accepts
    // exponents.
    for (const char* id : {"2", "10", "x", "99999999999", "1e20"}) {
        Test_item c("Contacts", "Work", QString("C") + id);
        c.item_id = id;
        items.push_back(c);
    }
    db.add_items(items);
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    t->b_add_Click();
    // The largest Id made of plain digits plus one: 99999999999 + 1. "x" and "1e20" are passed
    // over; had "1e20" counted, the proposal would be far larger.
    EXPECT_EQ(t->t_item_id->text(), "100000000000");
    EXPECT_EQ(t->t_cat->text(), "Work");
    EXPECT_EQ(t->t_collection->text(), "Contacts");
    EXPECT_TRUE(Pending(t->b_add));
    // Proposed values are not the user's input: with the Id and category filled in but nothing
    // typed, there is still nothing to save.
    EXPECT_FALSE(t->b_save->isEnabled());
    // New while inserting changes nothing.
    t->t_item_title->setText("Typed");
    t->b_add_Click();
    EXPECT_EQ(t->t_item_title->text(), "Typed");
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();

    f_gentabx* all = Open(45);
    ASSERT_NE(all, nullptr);
    // Both the fields and the remembered category have to go, or New would take its proposal from
    // them. With neither left, collection and category fall back to "Misc" and no Id is proposed.
    all->Clear_edit_area();
    all->Forget_current_category();
    all->b_add_Click();
    EXPECT_EQ(all->t_collection->text(), "Misc");
    EXPECT_EQ(all->t_cat->text(), "Misc");
    EXPECT_EQ(all->t_item_id->text(), "");
}

TEST_F(Table_edit, ANewItemIsSavedBehindTheSelectedRowAndBecomesCurrent) {
    Test_item a("Books", "Novels", "A"), b("Books", "Novels", "B"), c("Books", "Novels", "C");
    a.seq = "001";
    b.seq = "002";
    c.seq = "003";
    a.item_id = "1";
    b.item_id = "2";
    c.item_id = "3";
    // The item numbers come back in the order of the items given, so nr[0], nr[1] and nr[2] stand
    // for A, B and C from here on.
    const std::vector<qint64> nr = db.add_items({a, b, c});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    // The selected row decides where the insert goes. B is in the middle, so a new row put at the
    // top or at the end would be noticed.
    t->Set_current_row(t->model()->Row_of(nr[1]));
    t->b_add_Click();
    EXPECT_EQ(t->t_item_id->text(), "4");
    t->t_item_title->setText("  New book  ");
    // The edit box separates lines with a bare line feed, while the stored content uses carriage
    // return and line feed; the save converts, as the check on item_content shows.
    t->t_item_content->setPlainText("line 1\nline 2");
    QTest::keyClick(t->t_item_title, Qt::Key_F12);
    EXPECT_FALSE(t->In_edit_mode());
    EXPECT_TRUE(Messages().isEmpty()) << Messages().join(" | ").toStdString();
    // The search uses the title without its outer blanks, so it finds the row only if the save
    // trimmed it.
    const qint64 added =
        GLB_database->OpenRecordset("select item_nr from repos where item_title='New book'")->Field(0).toLongLong();
    ASSERT_NE(added, 0);
    EXPECT_EQ(t->current_item_nr, added);
    EXPECT_EQ(t->t_item_title->text(), "New book");
    EXPECT_EQ(Stored(added, "item_content").toString(), "line 1\r\nline 2");
    EXPECT_EQ(Stored(added, "item_id").toString(), "4");
    // Renumbered in the same save: the new row sits right after the selected one.
    EXPECT_EQ(Stored(nr[0], "seq").toString(), "002");
    EXPECT_EQ(Stored(nr[1], "seq").toString(), "003");
    EXPECT_EQ(Stored(added, "seq").toString(), "004");
    EXPECT_EQ(Stored(nr[2], "seq").toString(), "005");
    EXPECT_EQ(t->windowTitle(), "Books (items found: 4)");
}

TEST_F(Table_edit, AnEditIsWrittenToItsOwnRowAndContentIsKeptWhole) {
    const std::vector<qint64> nr =
        db.add_items({Test_item("Contacts", "Work", "Ann"), Test_item("Contacts", "Work", "Bob")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    t->Set_current_row(t->model()->Row_of(nr[1]));
    // Large enough to reveal a length limit anywhere on the way from the box to the database and
    // back. The same 100000 characters are checked both in the row and in the box after the save.
    const QString big(100000, 'z');
    t->t_item_content->setPlainText(big);
    EXPECT_TRUE(t->Check_save(false));
    EXPECT_EQ(Stored(nr[1], "item_content").toString(), big);
    // The neighbouring row is checked as well, because an update that missed its item number would
    // still pass the check on the edited row.
    EXPECT_EQ(Stored(nr[0], "item_content").toString(), "");
    EXPECT_EQ(t->current_item_nr, nr[1]);
    EXPECT_EQ(t->t_item_content->toPlainText().size(), 100000);
}

TEST_F(Table_edit, ChangingTheMarkAloneKeepsTheContentsLineEnds) {
    // Contains everything a careless round trip through the edit box could damage: leading blanks,
    // a tab that starts a line, two-character line ends and a final line end.
    const QString script = "  cd /tmp\r\n\tls\r\n";
    const qint64 nr = db.add_item(Test_item("Contacts", "Work", "Ann", script));
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    t->Set_current_row(t->model()->Row_of(nr));
    // Only the mark is typed, yet the save may write the content too, so the content must survive
    // having been loaded into the box. The blanks around the mark are trimmed.
    t->t_mark->setText(" urgent ");
    EXPECT_TRUE(t->Check_save(false));
    EXPECT_EQ(Stored(nr, "mark").toString(), "urgent");
    // Only the leading blanks go; the tab and the last line end stay.
    EXPECT_EQ(Stored(nr, "item_content").toString(), "cd /tmp\r\n\tls\r\n");
}

TEST_F(Table_edit, ARefusedSaveKeepsTheModeTheFieldsAndTheDatabase) {
    const qint64 bob = db.add_item(Test_item("Contacts", "Work", "Bob"));
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    // Blanks alone count as an empty title, since the check works on the trimmed text. The message
    // names the field as this collection calls it, "Contact".
    t->t_item_title->setText("   ");
    // The content is valid and changed, which makes a partial save or a cleared form visible after
    // the refusal.
    t->t_item_content->setPlainText("kept text");
    EXPECT_FALSE(t->Check_save(false));
    EXPECT_EQ(Last_message(), "\"Contact\" should not be empty.");
    EXPECT_EQ(t->operation, "edit");
    EXPECT_TRUE(t->b_save->isEnabled());
    EXPECT_EQ(t->t_item_content->toPlainText(), "kept text");
    EXPECT_EQ(Stored(bob, "item_title").toString(), "Bob");
}

TEST_F(Table_edit, ADuplicateAsksWhetherToReplaceIt) {
    Test_item old("Books", "Novels", "Dune", "old text");
    old.item_id = "7";
    // A notification date on the old item lets the test see that a replacement resets it and does
    // not carry it over to the new text.
    old.date_notified = At(2004, 1, 1);
    const qint64 dune = db.add_item(old);
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->b_add_Click();
    // Typed in lower case on purpose: "dune" with Id 7 still matches the stored "Dune" with Id 7,
    // so the comparison ignores case.
    t->t_item_title->setText("dune");
    t->t_item_id->setText("7");
    t->t_item_content->setPlainText("new text");
    answers.answer_msg(Mb::no);
    EXPECT_FALSE(t->Check_save(false));
    EXPECT_EQ(Last_message(), "Item dune already exists with same id. Replace it?");
    EXPECT_EQ(t->operation, "ins");
    // After No there is still one row, so the refused insert has added nothing, and the mode stays
    // "ins" so the user can change the fields or try again.
    EXPECT_EQ(Count("1=1"), 1);
    EXPECT_EQ(Stored(dune, "item_content").toString(), "old text");
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(t->Check_save(false));
    EXPECT_EQ(Count("1=1"), 1);
    // Yes overwrites the existing row under its old item number: the count stays at one and the
    // new text is found under the number of the first item.
    EXPECT_EQ(Stored(dune, "item_content").toString(), "new text");
    EXPECT_FALSE(Stored(dune, "date_notified").isValid());
}

TEST_F(Table_edit, ABookIdThatIsTakenIsNamedInTheMessage) {
    // Two books may share a title as long as their Ids differ, so the clash arises only when the
    // second one takes Id 1.
    Test_item one("Books", "Novels", "Dune"), two("Books", "Novels", "Dune");
    one.item_id = "1";
    two.item_id = "2";
    const std::vector<qint64> nr = db.add_items({one, two});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->Set_current_row(t->model()->Row_of(nr[1]));
    t->t_item_id->setText("1");
    // No answer is scripted: an edit that runs into another item's Id is refused outright, with no
    // offer to replace that item.
    EXPECT_FALSE(t->Check_save(false));
    EXPECT_EQ(Last_message(), "Id 1 is already used.");
    EXPECT_EQ(t->operation, "edit");
    EXPECT_EQ(Stored(nr[1], "item_id").toString(), "2");
}

TEST_F(Table_edit, AnEditedRowThatLeavesTheFilterIsShownInTheWholeTable) {
    const std::vector<qint64> nr = db.add_items(
        {Test_item("Books", "Novels", "Dune"), Test_item("Books", "Novels", "Dusk"), Test_item("Books", "X", "Emma")});
    Table_request handed;
    handed.collection_idx = 7;
    // The filter ignores case and matches "Dune" and "Dusk" but not "Emma", which explains the two
    // rows checked below.
    handed.filter_title = "du";
    Open_table(handed);
    f_gentabx* t = Table(7);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->model()->rowCount(), 2);
    t->Set_current_row(t->model()->Row_of(nr[0]));
    t->t_item_title->setText("Arrakis");
    // The save of the edit area checks the Id as well as the title, so one is typed along with the
    // new title.
    t->t_item_id->setText("1");
    EXPECT_TRUE(t->Check_save(false)) << Messages().join(" | ").toStdString();
    // "Arrakis" no longer matches "du", and keeping the filter would hide the row just saved. The
    // filter is dropped, all three rows return, and the edited row stays current.
    EXPECT_EQ(t->t_filter_title->text(), "");
    EXPECT_EQ(t->model()->rowCount(), 3);
    EXPECT_EQ(t->current_item_nr, nr[0]);
}

TEST_F(Table_edit, EscapeStepsBackOneLevelAtATime) {
    db.add_items({Test_item("Contacts", "Work", "Bob")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    // The lookup list closes first.
    t->List1->addItem("x");
    t->List1->show();
    t->t_item_title->setText("Bobby");
    t->Escape_pressed();
    EXPECT_TRUE(t->List1->isHidden());
    // Closing the list also empties it and leaves the edit alone; the change is asked about at the
    // next Esc, not at this one.
    EXPECT_EQ(t->List1->count(), 0);
    EXPECT_EQ(t->operation, "edit");
    // A change asks; Yes with a refused check stays in the mode with the text.
    t->t_item_title->setText("");
    answers.answer_msg(Mb::yes);
    t->Escape_pressed();
    EXPECT_EQ(Messages().last(), "\"Contact\" should not be empty.");
    EXPECT_EQ(t->operation, "edit");
    // No drops the change and leaves the mode.
    t->t_item_title->setText("Bobby");
    answers.answer_msg(Mb::no);
    t->Escape_pressed();
    EXPECT_FALSE(t->In_edit_mode());
    EXPECT_EQ(t->t_item_title->text(), "Bob");
    EXPECT_TRUE(t->grid->isEnabled());
    // Edit without a change: Esc leaves the mode without a question.
    const int asked = answers.messages.size();
    t->b_edit_Click();
    EXPECT_EQ(t->operation, "edit");
    t->Escape_pressed();
    EXPECT_FALSE(t->In_edit_mode());
    EXPECT_EQ(answers.messages.size(), asked);
    // Browsing: Esc closes the window.
    t->Escape_pressed();
    // The window is deleted through a posted event, which is carried out here so that the look at
    // the slot sees the result of the close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Table(2), nullptr);
}

TEST_F(Table_edit, ClosingWithAnEditThatCannotBeSavedKeepsTheWindow) {
    const qint64 bob = db.add_item(Test_item("Contacts", "Work", "Bob"));
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    // An empty category makes the edit impossible to save, so a Yes to the close question leads to
    // a refusal and the close has to be given up.
    t->t_cat->setText("");
    answers.answer_msg(Mb::yes);
    Close_view(t);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The same window must still be there, not a reopened one, since the user's unsaved text lives
    // in its fields.
    ASSERT_EQ(Table(2), t);
    EXPECT_EQ(Last_message(), "Category should not be empty.");
    EXPECT_EQ(t->operation, "edit");
    // No drops the change and closes.
    answers.answer_msg(Mb::no);
    Close_view(t);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Table(2), nullptr);
    EXPECT_EQ(Stored(bob, "cat").toString(), "Work");
    // Yes with a valid edit saves, then closes.
    t = Open(2);
    ASSERT_NE(t, nullptr);
    t->t_mark->setText("m");
    answers.answer_msg(Mb::yes);
    Close_view(t);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Table(2), nullptr);
    EXPECT_EQ(Stored(bob, "mark").toString(), "m");
}

TEST_F(Table_edit, AChangeByAnotherWindowIsNeitherOverwrittenUnseenNorLost) {
    const std::vector<qint64> nr =
        db.add_items({Test_item("Contacts", "Work", "Ann", "first"), Test_item("Contacts", "Work", "Bob", "mine")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    t->Set_current_row(t->model()->Row_of(nr[1]));
    t->t_item_content->setPlainText("my text");
    // Written directly to the database, so the window gets no notice of it. The save has to
    // discover by itself that the stored row differs from the one the edit started with.
    GLB_database->Execute("update repos set item_content='theirs' where item_nr=?", {nr[1]});
    // Another window's refresh moves nothing in the edit area.
    t->Refresh_table();
    EXPECT_EQ(t->t_item_content->toPlainText(), "my text");
    // Cancel: nothing written, still editing.
    answers.answer_msg(Mb::cancel);
    EXPECT_FALSE(t->Check_save(false));
    EXPECT_TRUE(Last_message().contains("has been changed by another window"));
    EXPECT_EQ(Stored(nr[1], "item_content").toString(), "theirs");
    EXPECT_EQ(t->operation, "edit");
    // Keep mine: written over it, to that row only.
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(t->Check_save(false));
    EXPECT_EQ(Stored(nr[1], "item_content").toString(), "my text");
    EXPECT_EQ(Stored(nr[0], "item_content").toString(), "first");

    // Take theirs: the stored row is shown, the edit ends.
    t->t_item_content->setPlainText("again mine");
    GLB_database->Execute("update repos set item_content='theirs again' where item_nr=?", {nr[1]});
    answers.answer_msg(Mb::no);
    t->Check_save(false);
    EXPECT_FALSE(t->In_edit_mode());
    EXPECT_EQ(t->t_item_content->toPlainText(), "theirs again");
    EXPECT_EQ(Stored(nr[1], "item_content").toString(), "theirs again");
}

TEST_F(Table_edit, ARowDeletedElsewhereWhileEditedIsSavedAsNewOnlyWhenAsked) {
    const std::vector<qint64> nr =
        db.add_items({Test_item("Contacts", "Work", "Ann"), Test_item("Contacts", "Work", "Bob")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    t->Set_current_row(t->model()->Row_of(nr[1]));
    t->t_item_title->setText("Bobby");
    GLB_database->Execute("delete from repos where item_nr=?", {nr[1]});
    // The refresh drops Bob from the table while he is being edited. The edit area must not move
    // on to Ann, or the next save would write Bob's fields into her row.
    t->Refresh_table();
    EXPECT_EQ(t->t_item_title->text(), "Bobby");
    answers.answer_msg(Mb::no);
    EXPECT_FALSE(t->Check_save(false));
    EXPECT_TRUE(Last_message().contains("has been deleted by another window"));
    EXPECT_EQ(t->operation, "edit");
    // No adds nothing: Ann is the one row left, and the typed text stays in edit mode for another
    // decision.
    EXPECT_EQ(Count("1=1"), 1);
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), "Ann");
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(t->Check_save(false));
    // Yes stores the text as a new row. Looking it up by title is necessary, since the old item
    // number was deleted with its row.
    EXPECT_EQ(Count("item_title='Bobby'"), 1);
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), "Ann");
}

TEST_F(Table_edit, InsertContentStartsANewItemOnlyWhenNewIsAvailable) {
    db.add_items({Test_item("File links", "Docs", "Old")});
    f_gentabx* t = Open(3);
    ASSERT_NE(t, nullptr);
    t->insert_content("LINK=/tmp/a.txt");
    EXPECT_EQ(t->operation, "ins");
    EXPECT_EQ(t->t_item_content->toPlainText(), "LINK=/tmp/a.txt");
    EXPECT_TRUE(t->b_save->isEnabled());
    // An insert is already running, so the second text is turned away with a message. Accepting it
    // would replace content the user has not saved yet.
    t->insert_content("LINK=/tmp/b.txt");
    EXPECT_EQ(Last_message(), "Content cannot be inserted now.");
    EXPECT_EQ(t->t_item_content->toPlainText(), "LINK=/tmp/a.txt");
}

TEST_F(Table_edit, OpeningWithANewItemRequestStartsInsertModeWithoutTheFindPrompt) {
    db.add_items({Test_item("Contacts", "Work", "Bob")});
    Table_request request;
    request.collection_idx = 2;
    request.add_on_open = true;
    // Opened directly and not through Open, which would suppress the first Find prompt itself and
    // leave the test proving nothing.
    Open_table(request);
    f_gentabx* t = Table(2);
    ASSERT_NE(t, nullptr);
    // The activation is called by hand, since that is the point where the prompt would appear; the
    // list of prompts must stay empty.
    t->Form_Activate();
    EXPECT_EQ(t->operation, "ins");
    EXPECT_TRUE(answers.prompts.isEmpty());
}

// F2, Tab from the title into the content, Tab again leaves it: the content is saved as it was.
TEST_F(Table_edit, TabLeavesTheContentOfTheEditAreaAndCtrlTabTypesATab) {
    const std::vector<qint64> nr = db.add_items({Test_item("Contacts", "Work", "ann", "phone 111")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    // Keyboard focus works only in a window that is shown, and this test follows the focus from
    // field to field.
    t->show();
    Settle();
    QTest::keyClick(t->grid, Qt::Key_F2);
    ASSERT_EQ(t->operation, "edit");
    Expect_tab_leaves_the_box(t->t_item_content);
    t->t_item_title->setFocus();
    QTest::keyClick(t->t_item_title, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), t->t_item_content);
    // The cursor goes to the end first, so a Tab wrongly typed into the text would show up there
    // as a second tab: "phone 111" followed by two instead of one.
    QTest::keyClick(t->t_item_content, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(t->t_item_content, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), t->t_item_content);
    // F12 goes to whichever widget received the focus, which also shows that the save key works
    // outside the content box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    Settle();
    // The one tab is the one Ctrl+Tab typed.
    EXPECT_EQ(Stored(nr[0], "item_content").toString(), "phone 111\t");
}

TEST_F(Table_edit, KeysOfTheEditArea) {
    db.add_items({Test_item("Contacts", "Work", "Bob"), Test_item("Contacts", "Work", "Eve")});
    f_gentabx* t = Open(2);
    ASSERT_NE(t, nullptr);
    QTest::keyClick(t->grid, Qt::Key_F2);
    EXPECT_EQ(t->operation, "edit");
    // Enter in the category moves to the title; Enter in the title saves.
    t->t_cat->setText("Home");
    QTest::keyClick(t->t_cat, Qt::Key_Return);
    QTest::keyClick(t->t_item_title, Qt::Key_Return);
    EXPECT_FALSE(t->In_edit_mode());
    EXPECT_EQ(Count("cat='Home'"), 1);
    // Ins starts a new item from the grid; Del while inserting edits the field.
    QTest::keyClick(t->grid, Qt::Key_Insert);
    EXPECT_EQ(t->operation, "ins");
    t->t_item_title->setText("Zed");
    // setText leaves the cursor at the end, where Delete has nothing to remove. From the start it
    // takes the "Z" of "Zed", which proves that the key reached the field.
    t->t_item_title->setCursorPosition(0);
    QTest::keyClick(t->t_item_title, Qt::Key_Delete);
    EXPECT_EQ(t->t_item_title->text(), "ed");
}

TEST_F(Table_edit, InRowEditsRefuseTheDateColumns) {
    const std::vector<qint64> nr = db.add_items({Test_item("Agenda", "Work", "Meeting")});
    f_gentabx* t = Open(45);
    ASSERT_NE(t, nullptr);
    t->show();
    Settle();
    t->grid->edit(t->model()->index(t->model()->Row_of(nr[0]), col_date_expiry));
    EXPECT_EQ(Last_message(),
              "This column cannot be edited directly on the row. You should use the \"edit\" function.");
    // An item view creates its cell editors as children of the viewport, so finding no line edit
    // there means the cell was not opened.
    EXPECT_EQ(t->grid->viewport()->findChild<QLineEdit*>(), nullptr);
}

// A cell typed into in the row is written as typed: the checks of the edit area's save (a title, an Id) are not
// the cell's. What the database refuses stays in the cell, reported once, also when the message takes the focus.
TEST_F(Table_edit, InRowEditsAreWrittenAsTypedAndARefusalKeepsTheText) {
    // Emma has no Id, which the save of the edit area would object to; the cell has to accept a
    // new title all the same.
    Test_item emma("Books", "Novels", "Emma");
    emma.item_id = "";
    const std::vector<qint64> nr = db.add_items({emma, Test_item("Books", "Novels", "Persuasion")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->show();
    Settle();
    const int row = t->model()->Row_of(nr[0]);
    // Looks up the open cell's editor anew at each call, because it is destroyed on commit and a
    // kept pointer would dangle. Null means that no cell is open.
    const auto editor = [&] { return t->grid->viewport()->findChild<QLineEdit*>(); };
    // Opens a cell and replaces its text by real key presses. Typing an empty string would send no
    // keys and leave the old text, so a blank is typed and deleted instead. Failure is returned
    // because ASSERT macros cannot be used in a function that returns a value.
    const auto type_into = [&](int column, const QString& text) {
        t->grid->setCurrentIndex(t->model()->index(row, column));
        t->grid->edit(t->model()->index(row, column));
        if (!editor()) return false;
        editor()->selectAll();
        QTest::keyClicks(editor(), text.isEmpty() ? QString(" ") : text);
        if (text.isEmpty()) QTest::keyClick(editor(), Qt::Key_Backspace);
        return true;
    };
    // Needs an open cell. Settle lets the editor's closing and deletion finish, so the next lookup
    // does not find the old one.
    const auto commit = [&] {
        QTest::keyClick(editor(), Qt::Key_Return, Qt::ShiftModifier);
        Settle();
    };
    // The message box of a refusal takes the focus from the cell, as a real one does.
    answers.while_message_open = [t] { t->b_find->setFocus(); };

    // The row without an Id takes a new title; an empty title is written too.
    qsizetype shown = answers.messages.size();
    ASSERT_TRUE(type_into(col_item_title, "Emma2"));
    commit();
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), "Emma2");
    EXPECT_EQ(t->t_item_title->text(), "Emma2");
    ASSERT_TRUE(type_into(col_item_title, ""));
    commit();
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), "");
    ASSERT_TRUE(type_into(col_item_title, " Emma "));
    commit();
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), " Emma ");
    // The three writes, among them an empty title and one with outer blanks, gave no message.
    // Blanks are kept in a cell, whereas the edit area's save trims them.
    EXPECT_EQ(answers.messages.size(), shown) << Messages().join("|").toStdString();
    EXPECT_FALSE(t->Editing_cell());

    // A title that duplicates another item's is refused by the database: one message, the text stays in the cell.
    ASSERT_TRUE(type_into(col_item_title, "Persuasion"));
    commit();
    EXPECT_EQ(answers.messages.size(), shown + 1) << Messages().join("|").toStdString();
    EXPECT_TRUE(Last_message().contains("exists already")) << Last_message().toStdString();
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), " Emma ");
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "Persuasion");
    // Mended, it is written.
    editor()->setText("Emma");
    QTest::keyClick(editor(), Qt::Key_A);
    commit();
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), "Emmaa");

    // Longer than the field holds: refused, the text kept.
    shown = answers.messages.size();
    // One character over the limit: 256 where 255 are allowed. The editor must afterwards still
    // hold all 256, since silent shortening would lose text.
    ASSERT_TRUE(type_into(col_mark, QString(kShort_field_chars + 1, 'm')));
    commit();
    EXPECT_EQ(answers.messages.size(), shown + 1);
    EXPECT_TRUE(Last_message().endsWith("is longer than 255 characters.")) << Last_message().toStdString();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text().size(), kShort_field_chars + 1);
    // Escape gives up the refused text, so the cell closes without another attempt to write, and
    // the stored mark stays empty.
    QTest::keyClick(editor(), Qt::Key_Escape);
    Settle();
    answers.while_message_open = nullptr;
    EXPECT_EQ(Stored(nr[0], "mark").toString(), "");
}

// A cell refused by the database (its title another item's) is reported once however it is left: Enter,
// Shift+Enter, Up or Down to another row, a click on another row, Tab or Shift+Tab. The typed text stays in the open
// cell of its row, current; mended, it is written.
TEST_F(Table_edit, ARefusedCellKeepsTheTypedTextHoweverItIsLeft) {
    const std::vector<qint64> nr =
        db.add_items({Test_item("Books", "Novels", "Dune"), Test_item("Books", "Novels", "Emma"),
                      Test_item("Books", "Novels", "Persuasion")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->show();
    // Leaving a cell by click or Tab depends on focus changes, and those are delivered properly
    // only in an active window, so the test waits until it is active.
    t->window()->show();
    t->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(t->window()));
    Settle();
    // The row is looked up by item number each time, since a changed title may move the item
    // within the table.
    const auto cell = [&](qint64 item_nr) { return t->model()->index(t->model()->Row_of(item_nr), col_item_title); };
    const auto editor = [&] { return t->grid->viewport()->findChild<QLineEdit*>(); };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [k, m](f_gentabx*, QLineEdit* e) { QTest::keyClick(e, k, m); };
    };
    // Each entry pairs a name for the failure trace with the action that leaves the cell.
    // Shift+Tab is sent as Key_Backtab, the key code Qt reports for it.
    const struct {
        const char* way;
        std::function<void(f_gentabx*, QLineEdit*)> leave;
    } ways[] = {
        {"Enter", key(Qt::Key_Return)},
        {"Shift+Enter", key(Qt::Key_Return, Qt::ShiftModifier)},
        {"Up", key(Qt::Key_Up)},
        {"Down", key(Qt::Key_Down)},
        {"Tab", key(Qt::Key_Tab)},
        {"Shift+Tab", key(Qt::Key_Backtab, Qt::ShiftModifier)},
        {"a click on another row",
         [&](f_gentabx* w, QLineEdit*) {
             // Clicks the title cell of "Dune", another row than the edited one, so the grid would
             // normally move its current cell there.
             QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {}, w->grid->visualRect(cell(nr[0])).center());
         }},
    };
    // The message box of the refusal takes the focus from the cell, as a real one does.
    answers.while_message_open = [t] { t->b_find->setFocus(); };
    int mended = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        const QModelIndex emma = cell(nr[1]);
        t->grid->setFocus();
        t->grid->setCurrentIndex(emma);
        t->grid->edit(emma);
        ASSERT_NE(editor(), nullptr);
        editor()->selectAll();
        QTest::keyClicks(editor(), "Persuasion");
        // The stored title changes with each round: "Emma" at first, then "Emma 1" and so on. It
        // is read here, so the refusal is compared with the current state.
        const QString before = Stored(nr[1], "item_title").toString();
        const qsizetype shown = answers.messages.size();
        w.leave(t, editor());
        Settle();
        EXPECT_EQ(answers.messages.size(), shown + 1) << Messages().join("|").toStdString();
        EXPECT_TRUE(Last_message().contains("exists already")) << Last_message().toStdString();
        EXPECT_EQ(Stored(nr[1], "item_title").toString(), before);
        EXPECT_EQ(t->grid->currentIndex(), cell(nr[1]));
        EXPECT_NE(editor(), nullptr);
        // Goes on with the next way of leaving instead of ending the test, so that one run reports
        // every way that loses the editor.
        if (!editor()) continue;
        EXPECT_EQ(editor()->text(), "Persuasion");
        EXPECT_TRUE(t->Editing_cell());

        // A different title each round, "Emma 1" to "Emma 7", makes each write visible. The text
        // is set without its last character, which is then typed, so the editor counts as changed
        // by the user.
        const QString title = QString("Emma %1").arg(++mended);
        editor()->setText(title.chopped(1));
        QTest::keyClick(editor(), title.back().toLatin1());
        QTest::keyClick(editor(), Qt::Key_Return, Qt::ShiftModifier);
        Settle();
        EXPECT_EQ(Stored(nr[1], "item_title").toString(), title);
        EXPECT_EQ(editor(), nullptr);
    }
    answers.while_message_open = nullptr;
    // The two neighbours are checked at the end, because Up, Down and the click could have put the
    // text into the wrong row.
    EXPECT_EQ(Stored(nr[2], "item_title").toString(), "Persuasion");
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), "Dune");
}

// The grid selects whole rows; the current cell is framed so that the user sees where typing goes.
TEST_F(Table_edit, TheGridFramesTheCurrentCell) {
    db.add_items({Test_item("Books", "Novels", "Emma"), Test_item("Books", "Novels", "Persuasion")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    t->show();
    Settle();
    const QModelIndex title = t->model()->index(0, col_item_title);
    const QModelIndex cat = t->model()->index(0, col_cat);
    // Takes the colour one pixel inside the cell's left edge at half height, where the frame runs
    // and the text does not get in the way.
    const auto edge = [&](const QModelIndex& cell) {
        const QImage shot = t->grid->viewport()->grab().toImage();
        const QRect r = t->grid->visualRect(cell);
        return shot.pixelColor(r.left() + 1, r.center().y());
    };
    t->grid->setCurrentIndex(title);
    Settle();
    const QColor framed = edge(title);
    // Both cells are in the same row and share its selection colour, so a difference between them
    // can come only from the frame. Moving the current cell must then swap the two colours
    // exactly.
    const QColor plain = edge(cat);
    EXPECT_NE(framed, plain);
    t->grid->setCurrentIndex(cat);
    Settle();
    EXPECT_EQ(edge(cat), framed);
    EXPECT_EQ(edge(title), plain);
}

TEST_F(Table_edit, AnOldJournalIsConvertedOnlyWhenTheUserAgrees) {
    Test_item old_form("Journal", "Days", "2004/05/12 10:30", "A walk by the river");
    // Starts with a date but goes on with other text, so it does not count as the old form and
    // must come through the conversion unchanged.
    Test_item mixed("Journal", "Days", "2004/05/13 11:00 and more", "Kept as it is");
    Test_item plain("Journal", "Days", "Plain");
    plain.date_ref = At(2005, 1, 1);
    const std::vector<qint64> nr = db.add_items({old_form, mixed, plain});
    f_gentabx* t = Open(6);
    ASSERT_NE(t, nullptr);
    Settle();
    // The plain entry is current after opening, so the test moves to an old-form entry itself
    // before it activates the window.
    ASSERT_EQ(t->current_item_nr, nr[2]);
    t->Set_current_row(t->model()->Row_of(nr[0]));
    answers.answer_msg(Mb::no);
    t->Form_Activate();
    EXPECT_TRUE(Last_message().startsWith("Your data are stored in the old Journal format."));
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), "2004/05/12 10:30");
    // The window is activated again once the question has closed: the conversion is not offered a second time.
    answers.answer_msg(Mb::yes);
    answers.answer_msg(Mb::yes);
    bool reactivated = false;
    answers.while_message_open = [t, &reactivated] {
        // The exchange lets this happen once. The timer delays the activation until events are
        // processed again, as with a real window that becomes active after its message box closes.
        if (!std::exchange(reactivated, true)) QTimer::singleShot(0, t, [t] { t->Form_Activate(); });
    };
    const qsizetype asked = answers.messages.size();
    t->Form_Activate();
    Settle();
    // The callback refers to a local variable and to the window, so it is removed before either
    // can go out of use.
    answers.while_message_open = nullptr;
    EXPECT_EQ(answers.messages.size(), asked + 1) << answers.messages.join("|").toStdString();
    // The conversion moves the parts: the date in the title becomes date_ref, the content becomes
    // the title, and the content is left empty.
    EXPECT_EQ(Stored(nr[0], "item_title").toString(), "A walk by the river");
    EXPECT_EQ(Stored(nr[0], "item_content").toString(), "");
    EXPECT_EQ(Stored(nr[0], "date_ref").toDateTime(), At(2004, 5, 12, 10, 30));
    EXPECT_EQ(Stored(nr[1], "item_title").toString(), "2004/05/13 11:00 and more");
}

// The end of a session writes the edit area's pending record without a question: into its row, or where that was
// deleted or changed elsewhere meanwhile, or its new title is another item's, as a new item beside the other row,
// which stays as it was.
TEST_F(Table_edit, TheEndOfASessionKeepsThePendingRecordInItsRowOrANewOne) {
    // One round: what happens to Bob's row during the edit, the title typed, and the rows expected
    // afterwards. An empty `meanwhile` means that nothing happens; otherwise it is a statement
    // with one placeholder for the item number.
    struct Case {
        const char* meanwhile;
        const char* title;     // the title typed over "Bob"
        QStringList expected;  // "title=content" of the category, by title
    };
    const char* deleted = "delete from repos where item_nr=?";
    const char* changed = "update repos set item_content='theirs' where item_nr=?";
    // A suffix appears only when the title is taken. With Bob's row deleted, "Bob" is free and
    // used as it is; with the row changed, it keeps "theirs" and the pending text becomes "Bob
    // (2)". Typing "Ann" gives "Ann (2)" in each case.
    const QList<Case> cases = {
        {"", "Bob", {"Ann=first", "Bob=my text"}},
        {deleted, "Bob", {"Ann=first", "Bob=my text"}},
        {changed, "Bob", {"Ann=first", "Bob=theirs", "Bob (2)=my text"}},
        // The title taken by another item.
        {"", "Ann", {"Ann=first", "Ann (2)=my text", "Bob=mine"}},
        {deleted, "Ann", {"Ann=first", "Ann (2)=my text"}},
        {changed, "Ann", {"Ann=first", "Ann (2)=my text", "Bob=theirs"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 / %2").arg(c.meanwhile, c.title).toStdString());
        db.execute("delete from repos");
        const std::vector<qint64> nr =
            db.add_items({Test_item("Contacts", "Work", "Ann", "first"), Test_item("Contacts", "Work", "Bob", "mine")});
        f_gentabx* t = Open(2);
        ASSERT_NE(t, nullptr);
        t->Set_current_row(t->model()->Row_of(nr[1]));
        t->t_item_title->setText(c.title);
        // In the rounds that type "Bob" the title does not change and raises no signal, so it is
        // the content that starts the edit.
        t->t_item_content->setPlainText("my text");
        ASSERT_TRUE(t->Edit_pending());
        if (*c.meanwhile) GLB_database->Execute(c.meanwhile, {nr[1]});

        t->Save_at_session_end();
        // No answers are scripted, and none may be needed: at the end of a session nobody can be
        // relied on to reply.
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
        EXPECT_FALSE(t->Edit_pending());
        QStringList stored;
        // Sorted by title, so the list can be compared as a whole; a lost row, an extra row or
        // text in the wrong row all show up in one check.
        const Recordset_ptr rs = GLB_database->OpenRecordset(
            "select item_title, item_content from repos where cat='Work' order by item_title");
        for (; !rs->Eof(); rs->MoveNext())
            stored << rs->Field("item_title").toString() + "=" + rs->Field("item_content").toString();
        EXPECT_EQ(stored, c.expected);
        // With nothing pending the window closes without a question. It must be gone before the
        // next round empties the table and opens a new one.
        Close_view(t);
        Settle();
        EXPECT_EQ(Table(2), nullptr);
        EXPECT_TRUE(Messages().isEmpty()) << Messages().join("|").toStdString();
    }
}

}  // namespace
