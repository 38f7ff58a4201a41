/*
 * Checks the calendar's edit panel, first the save rules as plain functions and then the open
 * window. Typing, New or Edit moves edit_mode from empty to "ins" or "edit"; saving, cancelling,
 * deleting or a refresh then ends the entry or leaves it pending, and the tests compare recorded
 * messages, stored rows and lists. The fixture keeps one window open over a temporary database,
 * with the clock at noon on 18 January 2005. Rows written straight to the database reach the lists
 * only after a refresh, so tests call Rinfresca or Announce_items_changed before selecting.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCharFormat>

#include "calendar/calendar_saving.h"
#include "calendar/due_check.h"
#include "calendar/f_calendar.h"
#include "calendar/start_day.h"
#include "calendar_window_fixture.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/db_engine.h"
#include "shell/date_picker.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/view_frame.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return Wall_clock(QDate(y, m, d), QTime(h, min));
}

// The result says what a save does with the item's announcement time. A new item whose expiry is
// now or earlier gets Alarm::now, while a future or missing expiry gets Alarm::null. An update
// with a date still ahead gets Alarm::null even if it was announced before, so it can be announced
// again; one wholly in the past gets Alarm::now only if nothing was stored.
TEST(Calendar_saving, AlarmRuleTable) {
    const QDateTime now = At(2005, 1, 18, 12), past = At(2005, 1, 17, 9), future = At(2005, 1, 20, 9);
    // The stored announcement time as read from a row: told holds one, and untold is a null
    // QVariant.
    const QVariant told = QVariant(At(2005, 1, 17, 9)), untold;
    struct Case {
        const char* what;
        Save_kind kind;
        QDateTime expiry, remind;
        QVariant stored;
        Alarm want;
    };
    const Case cases[] = {
        {"insert, expiry past", Save_kind::insert_new, past, past, untold, Alarm::now},
        {"insert, expiry now", Save_kind::insert_new, now, now, untold, Alarm::now},
        {"insert, expiry future", Save_kind::insert_new, future, future, untold, Alarm::null},
        {"insert, same expiry as the overwritten row", Save_kind::insert_same_expiry, past, past, told,
         Alarm::unchanged},
        {"insert without dates", Save_kind::insert_new, QDateTime(), QDateTime(), untold, Alarm::null},
        {"update, expiry future", Save_kind::update, future, past, told, Alarm::null},
        {"update, reminder future", Save_kind::update, future, future, told, Alarm::null},
        {"update, past, not announced", Save_kind::update, past, past, untold, Alarm::now},
        {"update, past, announced", Save_kind::update, past, past, told, Alarm::unchanged},
        {"update without dates", Save_kind::update, QDateTime(), QDateTime(), untold, Alarm::unchanged},
    };
    // The case's text is streamed into the failure, since the line number is the same for each row
    // of the table.
    for (const Case& c : cases)
        EXPECT_EQ(Alarm_after_save(c.kind, c.expiry, c.remind, c.stored, now), c.want) << c.what;
}

// The two dates are filled together or both left empty, and the reminder may equal the expiry but
// not pass it, not even by a minute. The title is checked after trimming, so three blanks count as
// empty. An empty result means the panel can be saved.
TEST(Calendar_saving, PanelChecks) {
    const QDateTime e = At(2005, 1, 18, 12);
    EXPECT_EQ(Panel_problem(e, QDateTime(), "x"), "Reminder date must be filled.");
    EXPECT_EQ(Panel_problem(QDateTime(), e, "x"), "Expiration date must be filled.");
    EXPECT_EQ(Panel_problem(e, e.addSecs(60), "x"), "Reminder date is later than date expiry.");
    EXPECT_EQ(Panel_problem(e, e, "x"), "");
    EXPECT_EQ(Panel_problem(QDateTime(), QDateTime(), "x"), "");
    // The leading blank belongs to the message, and the window tests compare it exactly.
    EXPECT_EQ(Panel_problem(e, e, "   "), " Item title should not be empty.");
}

// A rule is a plus sign followed by a number of days or a letter for month or year, with the unit
// in the singular for one. Other texts give an empty result, among them the form with a caret,
// which marks an occurrence that has already been renewed.
TEST(Calendar_saving, RecurrenceTexts) {
    EXPECT_EQ(Recurrence_text("+7"), "7 days");
    EXPECT_EQ(Recurrence_text("+1"), "1 day");
    EXPECT_EQ(Recurrence_text("+m"), "1 month");
    EXPECT_EQ(Recurrence_text("+Y"), "1 year");
    EXPECT_EQ(Recurrence_text("^+7"), "");
    EXPECT_EQ(Recurrence_text(""), "");
    EXPECT_EQ(Recurrence_text("+x"), "");
}

class Calendar_panel : public ::testing::Test {
protected:
    void SetUp() override {
        Set_up_calendar_window(db);
        Open_calendar_window(Calendar_request{});
        c = Single_window_as<f_calendar>(Single_kind::calendar);
        ASSERT_NE(c, nullptr);
    }
    void TearDown() override {
        // A test may end with an entry still pending, as the one about an item deleted elsewhere
        // does. This No is there for a save question raised while the window closes.
        answers.answer_msg(Mb::no);
        Tear_down_calendar_window(db);
    }
    // Only the table is written here; the open window doesn't know the row until the test
    // refreshes it.
    qint64 Add(const QString& title, const QDateTime& expiry, const QDateTime& remind, const QString& cat = "Misc") {
        Test_item it{"Agenda", cat, title};
        it.date_expiry = expiry;
        it.date_remind = remind;
        return db.add_item(it);
    }
    // The column name is pasted into the statement, so pass only names of repos columns. The row
    // has to exist when its field is read.
    QVariant Field(qint64 nr, const char* field) {
        return GLB_database->OpenRecordset(QString("select %1 from repos where item_nr=?").arg(field), {nr})->Field(0);
    }
    qint64 Count() { return GLB_database->OpenRecordset("select count(*) from repos")->Field(0).toLongLong(); }
    void Show(QListView* list, int row) {
        f_calendar::Select_row(list, row);
        // Lets work queued by the selection finish, so that the panel holds the selected item
        // before the test reads it.
        QCoreApplication::processEvents();
    }

    Temp_program_env env;
    Fake_clock clock{QDateTime(QDate(2005, 1, 18), QTime(12, 0))};
    Scripted_answerer answers;
    Temp_database db;
    // Looked up, not owned, by the fixture. It must not be used after a test has closed the
    // window, as the last step of CancelLevels does.
    f_calendar* c = nullptr;
};

TEST_F(Calendar_panel, ANewItemIsSavedIntoTheFirstCollectionAndSelected) {
    c->New_item();
    EXPECT_EQ(c->edit_mode, "ins");
    EXPECT_TRUE(f_calendar::Button_highlighted(c->b_add));
    EXPECT_EQ(c->t_cat->text(), "Misc");
    // A new entry starts at midnight of the clock's day.
    EXPECT_EQ(c->t_date_exp->value(), At(2005, 1, 18));
    // The blanks around the title are trimmed on saving, and the emptied category below falls back
    // to "Misc".
    c->t_item_title->setText("  Dentist  ");
    c->t_cat->setText("");
    c->t_date_exp->set_value(At(2005, 1, 20, 9));
    // Setting the expiry carried the reminder along, so a user who types one date gets a valid
    // pair.
    EXPECT_EQ(c->t_date_rem->value(), At(2005, 1, 20, 9));
    ASSERT_TRUE(c->b_save->isEnabled());
    c->b_save_Click();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    const auto rs = GLB_database->OpenRecordset("select * from repos");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->Field("collection").toString(), "Agenda");
    EXPECT_EQ(rs->Field("cat").toString(), "Misc");
    EXPECT_EQ(rs->Field("item_title").toString(), "Dentist");
    // The expiry lies two days ahead, so the item is stored as not yet announced.
    EXPECT_TRUE(rs->Field("date_notified").isNull());
    EXPECT_EQ(c->edit_mode, "");
    EXPECT_FALSE(c->b_save->isEnabled());
    // The panel now refers to the stored row, no longer to a new entry.
    EXPECT_EQ(c->edit_item_nr, rs->Field("item_nr").toLongLong());
}

TEST_F(Calendar_panel, ADuplicateOnTheSameDayAsksBeforeReplacing) {
    // The stored item is at midnight and the new one at 09:00 on the same day, so the clash is
    // found by day and not by exact time.
    const qint64 old = Add("Dentist", At(2005, 1, 20), At(2005, 1, 20));
    c->New_item();
    c->t_item_title->setText("Dentist");
    c->t_date_exp->set_value(At(2005, 1, 20, 9));
    c->t_date_rem->set_value(At(2005, 1, 20, 8));
    answers.answer_msg(Mb::no);
    c->b_save_Click();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "Item Dentist already exists. Replace it?");
    EXPECT_EQ(answers.captions[0], "Saving last changes");
    // After No nothing is written and the entry stays in insert mode, so the same save can be
    // tried again.
    EXPECT_EQ(c->edit_mode, "ins");
    EXPECT_EQ(c->t_item_title->text(), "Dentist");
    answers.answer_msg(Mb::yes);
    c->b_save_Click();
    // Yes writes over the old row: there is still one item, and its old number now has the new
    // expiry.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Field(old, "date_expiry").toDateTime(), At(2005, 1, 20, 9));
    EXPECT_EQ(c->edit_mode, "");
}

TEST_F(Calendar_panel, ChecksRefuseTheSaveAndKeepWhatWasTyped) {
    c->New_item();
    c->t_item_title->setText("Trip");
    c->t_date_rem->set_value(At(2005, 1, 21, 9));
    c->t_date_exp->edit()->setDateTime(At(2005, 1, 20, 9));
    // Set last, because a change of the expiry can carry the reminder along. At 10:00 it is an
    // hour past the 09:00 expiry, so the save is refused.
    c->t_date_rem->set_value(At(2005, 1, 20, 10));
    c->b_save_Click();
    EXPECT_EQ(answers.messages.value(0), "Reminder date is later than date expiry.");
    EXPECT_EQ(Count(), 0);
    // An empty title gives a message, also when the panel is asked to save, and nothing is dropped.
    c->t_date_rem->set_value(At(2005, 1, 20, 8));
    c->t_item_title->setText("   ");
    c->t_item_content->setPlainText("call first");
    // Starts as true, so the false checked below can only have come from Check_save.
    bool ok = true;
    c->Check_save(true, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(answers.messages.value(1), " Item title should not be empty.");
    EXPECT_EQ(c->t_item_content->toPlainText(), "call first");
    EXPECT_EQ(c->edit_mode, "ins");
    // A very long title is stored whole.
    c->t_item_title->setText(QString(10000, 'x'));
    c->b_save_Click();
    EXPECT_EQ(Count(), 1);
}

TEST_F(Calendar_panel, EditingAShownItemMovesItsDayAndReArmsTheAlarm) {
    Test_item it{"Agenda", "work", "Report"};
    it.date_expiry = At(2005, 1, 18, 9);
    it.date_remind = At(2005, 1, 18, 8);
    it.date_notified = At(2005, 1, 18, 8);
    const qint64 nr = db.add_item(it);
    c->Rinfresca();
    ASSERT_EQ(f_calendar::List_count(c->list_today), 1);
    Show(c->list_today, 0);
    EXPECT_EQ(c->Get_item_nr(), nr);
    EXPECT_EQ(c->t_item_title->text(), "Report");
    // Changing a field of a shown item is enough to enter edit mode; the Edit button need not be
    // pressed first.
    c->t_date_exp->set_value(At(2005, 1, 25, 15));
    EXPECT_EQ(c->edit_mode, "edit");
    EXPECT_TRUE(f_calendar::Button_highlighted(c->b_edit));
    c->b_save_Click();
    // The item had been announced at 08:00. Its new expiry is ahead of the clock, so the
    // announcement time is cleared and the alarm can go off again.
    EXPECT_TRUE(Field(nr, "date_notified").isNull());
    EXPECT_EQ(Field(nr, "date_remind").toDateTime(), At(2005, 1, 25, 15));
    // The month view follows the item from the 18th to the 25th, and the day list there shows it
    // under the same number, so the row was updated and not copied.
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 25));
    ASSERT_EQ(f_calendar::List_count(c->List_calendar), 1);
    EXPECT_EQ(f_calendar::Row_item_nr(c->List_calendar, 0), nr);
}

TEST_F(Calendar_panel, AnItemDeletedElsewhereWhileEditedIsReportedAndNothingIsWritten) {
    const qint64 nr = Add("Report", At(2005, 1, 18, 14), At(2005, 1, 18, 13));
    c->Rinfresca();
    Show(c->list_today, 0);
    c->t_item_title->setText("Report v2");
    // Deleted behind the window's back and without an announcement, so the panel still holds the
    // number of a row that is gone.
    GLB_database->Execute("delete from repos where item_nr=?", {nr});
    c->b_save_Click();
    EXPECT_EQ(answers.messages, QStringList{"Item not found"});
    // The update finds no row and must not turn into an insert. The typed title stays and Save
    // remains enabled, so the user's work is not lost.
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(c->t_item_title->text(), "Report v2");
    EXPECT_TRUE(c->b_save->isEnabled());
}

TEST_F(Calendar_panel, DeleteAsksAndSelectsTheNextItem) {
    // A expires an hour before B, so A is row 0 and B is the item to be selected once A is gone.
    const qint64 a = Add("A", At(2005, 1, 18, 14), At(2005, 1, 18, 13));
    const qint64 b = Add("B", At(2005, 1, 18, 15), At(2005, 1, 18, 14));
    c->Rinfresca();
    Show(c->list_today, 0);
    ASSERT_EQ(c->Get_item_nr(), a);
    answers.answer_msg(Mb::no);
    c->Delete_item();
    EXPECT_EQ(answers.messages.value(0), "Do you really want to delete this item?\r\n\r\n   \"A\"");
    EXPECT_EQ(Count(), 2);
    answers.answer_msg(Mb::yes);
    c->Delete_item();
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(c->Get_item_nr(), b);
    // With an empty panel there is nothing to confirm: Delete gives a notice, the third message
    // after the two questions above.
    c->Clear_edit_panel();
    c->Delete_item();
    EXPECT_EQ(answers.messages.value(2), "No item selected");
}

// Each cancel undoes one level. An edit without changes ends silently, a changed one asks first
// and No brings the stored title back, and with nothing pending the window itself closes.
TEST_F(Calendar_panel, CancelLevels) {
    Add("A", At(2005, 1, 18, 14), At(2005, 1, 18, 13));
    c->Rinfresca();
    Show(c->list_today, 0);
    c->b_edit_Click();
    EXPECT_EQ(c->edit_mode, "edit");
    c->Cancel_edit();
    EXPECT_EQ(c->edit_mode, "");
    c->t_item_title->setText("A2");
    answers.answer_msg(Mb::no);
    c->Cancel_edit();
    EXPECT_EQ(answers.messages.value(0), "Do you want to save record \"A2\"?");
    EXPECT_EQ(c->t_item_title->text(), "A");
    EXPECT_EQ(c->edit_mode, "");
    c->Cancel_edit();
    // Events have to run for the close to finish before the window is looked up again.
    QCoreApplication::processEvents();
    EXPECT_EQ(Single_window(Single_kind::calendar), nullptr);
}

// A refresh (the minute tick, a reminder, another window's write) while an entry is pending asks once, keeps what the
// user did not choose to drop, and never turns the entry into a copy of the item the lists select.
TEST_F(Calendar_panel, ARefreshDuringAPendingEntryAsksOnceAndNeverCopies) {
    struct Case {
        const char* what;
        bool type_title;    // a title typed after New
        bool bad_reminder;  // the entry fails its check
        int answer;         // to "Do you want to save record"
        QStringList want_messages;
        QString want_mode;   // edit_mode after the refresh
        QString want_title;  // the panel's title after the refresh
        qint64 want_count;   // items after the refresh
    };
    const QString ask = "Do you want to save record \"Dentist\"?";
    const Case cases[] = {
        {"typed, Yes", true, false, Mb::yes, {ask}, "", "Dentist", 2},
        {"typed, fails its check, Yes",
         true,
         true,
         Mb::yes,
         {ask, "Reminder date is later than date expiry."},
         "ins",
         "Dentist",
         1},
        {"typed, No", true, false, Mb::no, {ask}, "", "Report", 1},
        // New fills in the category: an entry that cannot be saved without a title, said once.
        {"New, nothing typed", false, false, Mb::yes, {" Item title should not be empty."}, "ins", "", 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The window is kept from case to case, so each one starts again from an emptied table
        // with "Report" as its only item.
        GLB_database->Execute("delete from repos");
        const qint64 report = Add("Report", At(2005, 1, 18, 14), At(2005, 1, 18, 13));
        Announce_items_changed();
        Show(c->list_today, 0);
        ASSERT_EQ(c->Get_item_nr(), report);
        c->list_today->setFocus();
        c->New_item();
        if (k.type_title) c->t_item_title->setText("Dentist");
        if (k.bad_reminder) {
            // An expiry at 09:00 with a reminder at 10:00 fails the panel's check; the reminder
            // comes second so that the expiry can't move it.
            c->t_date_exp->edit()->setDateTime(At(2005, 1, 18, 9));
            c->t_date_rem->set_value(At(2005, 1, 18, 10));
        }
        // Dropping the earlier messages lets the exact comparison below prove that the question
        // came once: a second one would make the list longer.
        answers.messages.clear();
        answers.answer_msg(k.answer);
        Announce_items_changed();
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.messages, k.want_messages);
        EXPECT_EQ(c->edit_mode, k.want_mode);
        EXPECT_EQ(c->t_item_title->text(), k.want_title);
        EXPECT_EQ(Count(), k.want_count);
        // Whatever the panel holds now is saved as what it is: a pending entry as one new item, a shown item in
        // place; the item the lists selected is never written again as a new row.
        if (c->edit_mode.isEmpty() && c->Get_item_nr() == report) {
            c->t_item_title->setText("Report 2");
            EXPECT_EQ(c->edit_mode, "edit");
        } else if (k.bad_reminder) {
            c->t_date_rem->set_value(At(2005, 1, 18, 8));
        } else if (!k.type_title) {
            c->t_item_title->setText("Walk");
        }
        answers.messages.clear();
        if (c->b_save->isEnabled()) c->b_save_Click();
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
        // The pattern matches both "Report" and "Report 2", so the count is one whether or not the
        // item was renamed, and two if it had been copied.
        EXPECT_EQ(GLB_database->OpenRecordset("select count(*) from repos where item_title like 'Report*'")
                      ->Field(0)
                      .toLongLong(),
                  1);
        EXPECT_FALSE(c->b_save->isEnabled());
    }
}

// The due check's pass may refresh the calendar twice (a renewal's broadcast, then the opening after its message),
// and closing a message activates the calendar again: an entry begun with New whose check fails is told once in
// all, keeps its text and its insert mode, and is told again only once the user has changed it.
TEST_F(Calendar_panel, ADueCheckDuringAFailingEntryTellsOnce) {
    struct Case {
        const char* what;
        QString item_id;  // "+7": renewed as well as announced
    };
    const QString empty_title = " Item title should not be empty.";
    // Both items are due for a message, their reminder at 11:00 being an hour past. Only the
    // second also repeats, which adds the renewal's own refresh.
    for (const Case& k : {Case{"a reminder", ""}, Case{"a recurring item renewed", "+7"}}) {
        SCOPED_TRACE(k.what);
        GLB_database->Execute("delete from repos");
        Test_item due{"Agenda", "Misc", "Call Bob"};
        due.item_id = k.item_id;
        due.date_expiry = At(2005, 1, 18, 14);
        due.date_remind = At(2005, 1, 18, 11);
        db.add_item(due);
        Add("Report", At(2005, 1, 18, 15), At(2005, 1, 18, 15));
        Announce_items_changed();
        // "Call Bob" at 14:00 is row 0, so row 1 is "Report", an item the due check has nothing to
        // say about.
        Show(c->list_today, 1);
        c->list_today->setFocus();
        c->New_item();
        // Content without a title: the entry has something to lose but can't be saved, so a
        // refresh can neither store it nor drop it.
        c->t_item_content->setPlainText("call first");
        answers.messages.clear();
        Check_expired_items(false);
        // What closing each message does in the program: the calendar's frame is activated again.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(Frame_of(c), &activate);
        QCoreApplication::processEvents();
        ASSERT_EQ(answers.messages.size(), 2) << answers.messages.join("|").toStdString();
        // One message is the reminder and the other the refused save. filter looks for the heading
        // inside a message, while count needs the whole text to match.
        EXPECT_EQ(answers.messages.filter(kExpired_heading).size(), 1);
        EXPECT_EQ(answers.messages.count(empty_title), 1);
        EXPECT_EQ(c->edit_mode, "ins");
        EXPECT_EQ(c->t_item_content->toPlainText(), "call first");
        EXPECT_TRUE(c->t_item_title->text().isEmpty());
        // Another refresh a minute later leaves the unchanged entry alone; once changed, it is told again.
        Announce_items_changed();
        EXPECT_EQ(answers.messages.size(), 2);
        c->t_item_content->setPlainText("call Bob first");
        Announce_items_changed();
        EXPECT_EQ(answers.messages.size(), 3);
        EXPECT_EQ(c->t_item_content->toPlainText(), "call Bob first");
        // With a title it is saved as one new item.
        c->t_item_title->setText("Dentist");
        answers.messages.clear();
        c->b_save_Click();
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
        // The content is part of the condition, so the row counts only if the text typed last
        // survived the refreshes.
        EXPECT_EQ(GLB_database
                      ->OpenRecordset("select count(*) from repos where item_title='Dentist' and item_content=?",
                                      {"call Bob first"})
                      ->Field(0)
                      .toLongLong(),
                  1);
        EXPECT_TRUE(c->edit_mode.isEmpty());
    }
}

// A recurring item whose expiry passes while the calendar is open, already announced at its reminder: the minute's
// due check renews it without a message, and the open calendar, showing the day of the next occurrence, lists it
// there, counts it on the strip and shows that day in bold; today keeps the past occurrence.
TEST_F(Calendar_panel, ARenewalWhileTheCalendarIsOpenShowsTheNextOccurrence) {
    Test_item weekly{"Agenda", "Misc", "Weekly"};
    weekly.item_id = "+7";
    weekly.date_expiry = At(2005, 1, 18, 12, 30);
    weekly.date_remind = At(2005, 1, 18, 12, 0);
    // Announced at its 12:00 reminder, so when the expiry passes at 12:30 there is nothing left to
    // tell.
    weekly.date_notified = At(2005, 1, 18, 12, 0);
    db.add_item(weekly);
    Announce_items_changed();
    // Seven days after the 18th. The day is opened before the renewal, so the list has to pick up
    // the new occurrence by itself.
    c->Set_month_value(QDate(2005, 1, 25));
    c->Fill_list(QDate(2005, 1, 25), List_kind::calendar);
    ASSERT_EQ(f_calendar::List_count(c->List_calendar), 0);
    ASSERT_EQ(f_calendar::List_count(c->list_today), 1);
    ASSERT_TRUE(c->Wait_for_strip());
    // Position 1 on the strip is the clock's day, the 18th, so position 8 is the 25th. An empty
    // label means no items on that day.
    ASSERT_TRUE(c->Lab_histo[8]->text().isEmpty());

    // From 12:00 to 12:31, one minute past the expiry.
    clock.advance_ms(31 * 60 * 1000);
    Check_expired_items(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    // A renewal adds a row for the next occurrence and keeps the past one.
    ASSERT_EQ(Count(), 2);
    ASSERT_EQ(f_calendar::List_count(c->List_calendar), 1);
    EXPECT_TRUE(f_calendar::Row_text(c->List_calendar, 0).endsWith("[+7] Weekly"))
        << f_calendar::Row_text(c->List_calendar, 0).toStdString();
    ASSERT_TRUE(c->Wait_for_strip());
    EXPECT_EQ(c->Lab_histo[8]->text(), "1") << "the strip counts the 25th";
    EXPECT_EQ(c->monthview->dateTextFormat(QDate(2005, 1, 25)).fontWeight(), QFont::Bold);
    ASSERT_EQ(f_calendar::List_count(c->list_today), 1);
    // The past occurrence carries a caret before its rule, while the new row keeps the plain "+7".
    EXPECT_TRUE(f_calendar::Row_text(c->list_today, 0).contains("[^+7]"))
        << f_calendar::Row_text(c->list_today, 0).toStdString();
}

// A recurring item that renews at its expiry, with nothing to announce, shows its next occurrence in the open
// calendar: on the strip, in bold in the month view, and in the list of its day.
TEST_F(Calendar_panel, ARenewalWithoutAMessageShowsTheNextOccurrence) {
    Test_item weekly{"Agenda", "Misc", "Weekly"};
    weekly.item_id = "+7";
    // Already an hour past when the test starts and announced at 10:00, so the clock doesn't have
    // to move.
    weekly.date_expiry = At(2005, 1, 18, 11);
    weekly.date_remind = At(2005, 1, 18, 10);
    weekly.date_notified = At(2005, 1, 18, 10);
    db.add_item(weekly);
    c->Rinfresca();
    ASSERT_TRUE(c->Wait_for_strip());
    ASSERT_TRUE(c->Lab_histo[8]->text().isEmpty());
    Check_expired_items(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
    ASSERT_EQ(Count(), 2);
    ASSERT_TRUE(c->Wait_for_strip());
    EXPECT_EQ(c->Lab_histo[8]->text(), "1") << "the strip counts the 25th";
    EXPECT_EQ(c->monthview->dateTextFormat(QDate(2005, 1, 25)).fontWeight(), QFont::Bold);
    // The 25th is opened only after the renewal, so this list is filled afresh; the strip and the
    // bold day above had to change through the renewal's own refresh.
    c->Set_month_value(QDate(2005, 1, 25));
    c->Fill_list(QDate(2005, 1, 25), List_kind::calendar);
    EXPECT_EQ(f_calendar::List_count(c->List_calendar), 1);
}

}  // namespace
