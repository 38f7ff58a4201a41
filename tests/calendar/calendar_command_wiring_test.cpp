/*
 * Drives the real calendar window inside the main window, with a clock fixed at 8 January 2005,
 * 10:00, a temporary database and scripted dialog answers. A test adds its items first, then opens
 * the window, acts through Handle_key, popup actions or simulated input, and checks the database,
 * the lists and the recorded view requests. Answers are queued before the action that asks for
 * them, because the dialog runs inside that action. The fixture registers the calendar window and
 * its commands for each test and takes them down again, since that wiring is shared by the whole
 * process.
 */
#include "calendar/calendar_command_wiring.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCharFormat>

#include "calendar/calendar_commands.h"
#include "calendar/due_check.h"
#include "calendar/f_calendar.h"
#include "calendar/f_print_calendar.h"
#include "calendar/start_day.h"
#include "calendar_fixture.h"
#include "core/params.h"
#include "core/program_state.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "shell/date_picker.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/shell_wiring.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"

namespace {

// Reads the row texts from top to bottom through the window's own static helpers, so a comparison
// covers both the order and the number of rows.
QStringList Texts(const QListView* list) {
    QStringList out;
    for (int i = 0; i < f_calendar::List_count(list); ++i) out << f_calendar::Row_text(list, i);
    return out;
}

class Calendar_commands_in_window : public Calendar_test {
protected:
    // The base SetUp comes first because it resets the window tables and opens the database;
    // registrations made before it would be lost. The fixed locale keeps date and time texts, such
    // as "09:00 Old", independent of the machine.
    void SetUp() override {
        Calendar_test::SetUp();
        Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
        Reset_calendar_state();
        GLB_screen_class = 3;
        Set_mind_management(true);
        // Announced changes reach the open views, the calendar among them.
        Install_shell_services();
        Register_calendar_window();
        Register_calendar_commands();
    }
    // Windows go first, while the database, the clock and the commands they may use still exist.
    // The base TearDown, which clears the factories, comes last.
    void TearDown() override {
        Unload_single_window(Single_kind::calendar);
        Unload_single_window(Single_kind::print_calendar);
        GLB_mdi_rebuilding = true;
        if (MDIForm1* main = Mdiform()) main->close();
        GLB_mdi_rebuilding = false;
        // processEvents called outside a running event loop does not carry out deleteLater, so the
        // deferred deletions are sent explicitly. Otherwise widgets of this test could outlive the
        // fixture's database and clock.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Set_calendar_commands({});
        Reset_regional_locale();
        Calendar_test::TearDown();
    }
    // Opens the window with a default request and shows the main window if it is not visible yet.
    // Several rounds of event processing are run because handling one posted event can post
    // another. The result can be null, so callers assert on it before use.
    f_calendar* Open() {
        Open_calendar_window(Calendar_request{});
        if (MDIForm1* main = Mdiform(); main && !main->isVisible()) main->show();
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        return Single_window_as<f_calendar>(Single_kind::calendar);
    }
};

TEST_F(Calendar_commands_in_window, ThePopupHoldsTheEntriesInTheirOrder) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    QStringList names;
    for (QAction* a : c->m_popup->actions()) names << a->objectName();
    EXPECT_EQ(names, Calendar_popup_entry_names());
    auto* sub = c->m_popup->findChild<QMenu*>("m_set_recurrence");
    ASSERT_NE(sub, nullptr);
    // A submenu is reached in its parent menu through its menuAction, so popup_action has to give
    // that action for the submenu's name.
    EXPECT_EQ(c->popup_action("m_set_recurrence"), sub->menuAction());
    EXPECT_EQ(sub->actions().size(), 6);
    EXPECT_TRUE(c->m_calendar_start_day->text().startsWith("Change calendar start"));
}

// F9 replaces the day and keeps the time: an expiry of 3 January 09:00 becomes 8 January 09:00.
// The item then belongs to the list of today, although 09:00 is already past on the 10:00 clock.
TEST_F(Calendar_commands_in_window, F9MovesTheExpiredItemsToTodayAndTheListsFollow) {
    const qint64 a = Add("Old", At(2005, 1, 3, 9), At(2005, 1, 3, 8));
    Set(a, "date_notified", At(2005, 1, 3, 8));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(Texts(c->list_expired).size(), 1);
    EXPECT_TRUE(c->Handle_key(Qt::Key_F9, Qt::NoModifier));
    EXPECT_EQ(Date(a, "date_expiry"), At(2005, 1, 8, 9));
    EXPECT_EQ(Texts(c->list_today), QStringList{"09:00 Old"});
}

TEST_F(Calendar_commands_in_window, F5GoesBackToTodayAndHideTickRenewsTheCaption) {
    Add("Today", At(2005, 1, 8, 14), At(2005, 1, 8, 13));
    Add("Elsewhere", At(2005, 2, 1, 14), At(2005, 2, 1, 13));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    c->monthview->setSelectedDate(QDate(2005, 2, 1));
    // The list is filled directly for 1 February, so the starting state does not depend on when
    // the selection change is handled.
    c->Fill_list(QDate(2005, 2, 1), List_kind::calendar);
    ASSERT_EQ(Texts(c->List_calendar).size(), 1);
    // Only the end of the row is compared, because the title is preceded by other text.
    EXPECT_TRUE(Texts(c->List_calendar)[0].endsWith("Elsewhere"));
    EXPECT_TRUE(c->Handle_key(Qt::Key_F5, Qt::NoModifier));
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 8));
    ASSERT_EQ(Texts(c->List_calendar).size(), 1);
    EXPECT_TRUE(Texts(c->List_calendar)[0].endsWith("Today"));

    c->popup_action("m_hide_expired_today")->trigger();
    // The tick is stored as text, "-1" when set and "0" when cleared. The second trigger must also
    // restore the caption to its plain form.
    EXPECT_EQ(Get_gen_param("hide_expired_today"), "-1");
    EXPECT_TRUE(c->hide_expired_today());
    EXPECT_TRUE(c->Lab_exp->text().endsWith(" (except today)"));
    c->popup_action("m_hide_expired_today")->trigger();
    EXPECT_EQ(Get_gen_param("hide_expired_today"), "0");
    EXPECT_EQ(c->Lab_exp->text(), "Expired / Reminded (R)");
}

// F3 continues from the last hit: the first search stops at the item of 8 January, the second goes
// on to that of 20 January. "rent" finds both "Pay rent" and "Rent meeting", so upper and lower
// case do not matter.
TEST_F(Calendar_commands_in_window, F8SetsTheShownItemDoneAndF3FindsAnItemOnItsDay) {
    const qint64 item = Add("Pay rent", At(2005, 1, 8, 18), At(2005, 1, 8, 17));
    const qint64 later = Add("Rent meeting", At(2005, 1, 20, 10), At(2005, 1, 20, 9));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);

    answers.answer_input("rent");
    EXPECT_TRUE(c->Handle_key(Qt::Key_F3, Qt::NoModifier));
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 8));
    // The day alone would not prove the hit, so the item number of the current row is compared as
    // well.
    EXPECT_EQ(f_calendar::Row_item_nr(c->List_calendar, f_calendar::Current_row(c->List_calendar)), item);
    answers.answer_input("rent");
    c->Handle_key(Qt::Key_F3, Qt::NoModifier);
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 20));
    EXPECT_EQ(f_calendar::Row_item_nr(c->List_calendar, f_calendar::Current_row(c->List_calendar)), later);
    EXPECT_EQ(c->Find_memory().find_text, "rent");
    // The expiry of the last hit is kept beside the text, so that repeating the same search can
    // move on instead of finding the same item again.
    EXPECT_EQ(Wall_clock(c->Find_memory().find_last_expiry), At(2005, 1, 20, 10));

    // The search left the later item current; F8 acts on the item in the panel, so the first one
    // is put there explicitly.
    c->Show_item_in_panel(item);
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(c->Handle_key(Qt::Key_F8, Qt::NoModifier));
    EXPECT_EQ(Field(item, "collection").toString(), "Journal");
    // The factory only records the request, so this checks that one table was asked for, with the
    // finished item to be selected in it.
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].collection_idx, 6);
    EXPECT_EQ(tables[0].item_to_select, item);
}

TEST_F(Calendar_commands_in_window, RecurrenceEntriesReachTheWindowAndRemoveClearsIt) {
    const qint64 item = Add("Weekly", At(2005, 1, 10, 9), At(2005, 1, 10, 8));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    c->Show_item_in_panel(item);
    // The expiry picker is given the item's own expiry before the recurrence is chosen.
    c->t_date_exp->set_value(At(2005, 1, 10, 9));
    c->popup_action("m_recurrence_1_week")->trigger();
    EXPECT_EQ(Field(item, "item_id").toString(), "+7");
    // The refresh after the change emptied the panel; the item is shown again.
    c->Show_item_in_panel(item);
    c->popup_action("m_remove_recurrence")->trigger();
    EXPECT_EQ(Text_or_empty(Field(item, "item_id")), "");
}

// Bold marks days that hold items. The view is moved to March first so that F5 has to bring back
// the marking of January as well as the selected day.
TEST_F(Calendar_commands_in_window, F5FromAnotherMonthShowsTheBoldDaysOfToday) {
    Add("Today", At(2005, 1, 8, 14), At(2005, 1, 8, 13));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    c->monthview->setSelectedDate(QDate(2005, 3, 1));
    // Waiting with a running event loop lets delayed updates of the month view happen before the
    // format is read.
    QTest::qWait(300);
    // This is a precondition: if 8 January were still bold from the opening, the last check would
    // pass without F5 doing anything.
    ASSERT_NE(c->monthview->dateTextFormat(QDate(2005, 1, 8)).fontWeight(), QFont::Bold);
    EXPECT_TRUE(c->Handle_key(Qt::Key_F5, Qt::NoModifier));
    QTest::qWait(300);
    EXPECT_EQ(c->monthview->dateTextFormat(QDate(2005, 1, 8)).fontWeight(), QFont::Bold);
}

// Set done moves a task into the Journal's "Done" also when the same task was done on another day before.
TEST_F(Calendar_commands_in_window, SetDoneBesideTheSameTaskDoneBefore) {
    // The earlier entry has the same collection, category and title that the task will get, and
    // differs in its reference date, 8 December against 8 January.
    Test_item before{"Journal", "Done", "Pay rent"};
    before.date_ref = At(2004, 12, 8);
    db.add_item(before);
    const qint64 item = Add("Pay rent", At(2005, 1, 8, 18), At(2005, 1, 8, 17));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    c->Show_item_in_panel(item);
    answers.answer_msg(Mb::yes);
    EXPECT_TRUE(c->Handle_key(Qt::Key_F8, Qt::NoModifier));
    // One message means that just the confirmation question was asked and no refusal followed it.
    EXPECT_EQ(answers.messages.size(), 1) << answers.messages.join("|").toStdString();
    EXPECT_EQ(Field(item, "collection").toString(), "Journal");
    // The reference date is the day of completion at midnight, not the 10:00 of the clock or the
    // 18:00 of the expiry.
    EXPECT_EQ(Date(item, "date_ref"), At(2005, 1, 8));
    // Done twice on one day is one entry of the Journal: the second stays where it is, and the user is told.
    const qint64 again = Add("Pay rent", At(2005, 1, 8, 19), At(2005, 1, 8, 17));
    c->Show_item_in_panel(again);
    answers.answer_msg(Mb::yes);
    c->Handle_key(Qt::Key_F8, Qt::NoModifier);
    EXPECT_EQ(Field(again, "collection").toString(), "Agenda");
    EXPECT_TRUE(answers.messages.last().contains("already done")) << answers.messages.last().toStdString();
}

// The Journal that Set done opens is the view in use: it stands in front of the calendar with the keys, also once
// the main window is activated again after the question.
class Set_done_in_window : public Calendar_commands_in_window, public ::testing::WithParamInterface<bool> {};

TEST_P(Set_done_in_window, OpensTheJournalInFrontOfTheCalendar) {
    const bool by_key = GetParam();
    // A QPointer turns null when its widget is destroyed, so the later assertion shows both that
    // the factory ran and that the view still lives.
    QPointer<QLineEdit> journal;
    // Focus and stacking can only be checked on a real widget, so this factory creates one instead
    // of recording the request. It holds a reference to a local variable and must not be called
    // after the test body ends.
    Register_view_factory<Table_request>([&journal](const Table_request&) -> QWidget* {
        journal = new QLineEdit;
        return journal;
    });
    const qint64 item = Add("Pay rent", At(2005, 1, 8, 18), At(2005, 1, 8, 17));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    QMdiArea* area = Mdiform()->mdi_area();
    c->Show_item_in_panel(item);
    // The focus starts in the calendar, so finding it in the journal afterwards proves that it was
    // moved.
    c->List_calendar->setFocus();
    answers.answer_msg(Mb::yes);
    if (by_key) {
        EXPECT_TRUE(c->Handle_key(Qt::Key_F8, Qt::NoModifier));
    } else {
        QTest::mouseClick(static_cast<QWidget*>(c->b_done), Qt::LeftButton);
    }
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(journal);
    EXPECT_EQ(Field(item, "collection").toString(), "Journal");
    // This imitates the main window becoming active again after the question. The calendar must
    // not take back the front or the focus at that moment.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(Mdiform(), &activate);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(area->activeSubWindow(), Frame_of(journal));
    // In stacking order QMdiArea lists the topmost window last.
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), Frame_of(journal));
    EXPECT_EQ(QApplication::focusWidget(), journal.data());
    Close_view(journal);
}

INSTANTIATE_TEST_SUITE_P(ButtonAndKey, Set_done_in_window, ::testing::Bool());

TEST_F(Calendar_commands_in_window, CtrlShiftTStampsTheTitleAndTheContent) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    // The fake clock stands still, so a stamp computed beforehand equals the ones that the key
    // inserts. The trailing space separates the stamp from text typed after it.
    const QString stamp = General_date_time(Now()) + " ";
    // The two boxes have different classes; the casts give the initializer list one element type.
    for (QWidget* box : {static_cast<QWidget*>(c->t_item_title), static_cast<QWidget*>(c->t_item_content)}) {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(c->t_item_title->text(), stamp);
    EXPECT_EQ(c->t_item_content->toPlainText(), stamp);
}

// Both items are due on 8 January and are listed by time, so row 0 is "Plain" at 14:00 without
// content and row 1 is "Site" at 15:00, whose content is a web address.
TEST_F(Calendar_commands_in_window, RunIsEnabledOnlyForAnItemThatRuns) {
    Add("Plain", At(2005, 1, 8, 14), At(2005, 1, 8, 13));
    Add("Site", At(2005, 1, 8, 15), At(2005, 1, 8, 14), {}, "work", "https://example.org");
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(f_calendar::List_count(c->list_today), 2);
    const bool want[] = {false, true};
    for (int row = 0; row < 2; ++row) {
        f_calendar::Select_row(c->list_today, row);
        // Events are processed after each selection so that the panel and the popup can follow the
        // new row before the entry is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(c->popup_action("m_run")->isEnabled(), want[row]) << c->t_item_title->text().toStdString();
    }
}

// The printable calendar prints the calendar's items: it closes with the calendar.
TEST_F(Calendar_commands_in_window, ThePrintableCalendarClosesWithTheCalendar) {
    // SetUp does not register the print window, so this has to precede the popup entry that opens
    // it.
    Register_print_calendar_window();
    // The second round shows that the tie between the two windows is made again for a newly opened
    // calendar.
    for (int opening = 0; opening < 2; ++opening) {
        f_calendar* c = Open();
        ASSERT_NE(c, nullptr);
        c->popup_action("m_print_calendar")->trigger();
        ASSERT_TRUE(Single_window_loaded(Single_kind::print_calendar));
        Close_view(c);
        QCoreApplication::processEvents();
        ASSERT_FALSE(Single_window_loaded(Single_kind::calendar));
        EXPECT_FALSE(Single_window_loaded(Single_kind::print_calendar)) << "opening " << opening;
    }
}

// The size kept at a close is the one given back at the next opening: the window neither shrinks nor grows by a
// frame, however often it is opened, also where the window manager's frames are thinner than the reference one.
TEST_F(Calendar_commands_in_window, TheWindowKeepsItsSizeFromOneOpeningToTheNext) {
    struct Frame_extras {
        int width, height;
    };
    // The frame measures are global to the process, so they are put back at the end for the tests
    // that follow.
    const Frame_extras saved{GLB_extra_width, GLB_extra_height};
    const QString name = Single_window_name(Single_kind::calendar);
    Load_mdiform()->show();
    // The three cases are no difference from the reference frame, thinner frames and thicker
    // frames.
    for (const Frame_extras wm : {Frame_extras{0, 0}, Frame_extras{-90, -30}, Frame_extras{60, 345}}) {
        SCOPED_TRACE(testing::Message() << "window manager frame extras " << wm.width << " x " << wm.height);
        Set_frame_measures(wm.width, wm.height, GLB_nonclient_width, GLB_nonclient_height);
        // A size the main window holds, kept from an earlier session.
        Set_gen_param(name + "_width", "12000");
        Set_gen_param(name + "_height", "9990");
        QSize first;
        QString kept;
        for (int opening = 0; opening < 3; ++opening) {
            f_calendar* c = Open();
            ASSERT_NE(c, nullptr);
            QMdiSubWindow* frame = Frame_of(c);
            ASSERT_NE(frame, nullptr);
            // The first opening sets the measure for the next two. A frame counted twice or left
            // out would add up from one opening to the next and show at the second.
            if (opening == 0) first = frame->size();
            EXPECT_EQ(frame->size(), first) << "opening " << opening;
            Close_view(c);
            QCoreApplication::processEvents();
            ASSERT_FALSE(Single_window_loaded(Single_kind::calendar));
            // The stored size is read after the close, because closing is what writes it.
            // Comparing it too catches a drift in the saved values that the visible size might
            // hide.
            const QString size = Get_gen_param(name + "_width") + " x " + Get_gen_param(name + "_height");
            if (opening == 0) kept = size;
            EXPECT_EQ(size.toStdString(), kept.toStdString()) << "opening " << opening;
        }
    }
    Set_frame_measures(saved.width, saved.height, GLB_nonclient_width, GLB_nonclient_height);
}

}  // namespace
