#include "calendar/f_calendar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "calendar/calendar_commands.h"
#include "calendar/day_list_model.h"
#include "calendar/due_check.h"
#include "calendar/start_day.h"
#include "calendar_window_fixture.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/utils.h"
#include "core/view_events.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "shell/active_view.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/view_frame.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

QStringList Texts(const QListView* list) {
    QStringList out;
    for (int i = 0; i < f_calendar::List_count(list); ++i) out << f_calendar::Row_text(list, i);
    return out;
}

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class Calendar_window : public ::testing::Test {
protected:
    void SetUp() override { Set_up_calendar_window(db); }
    void TearDown() override { Tear_down_calendar_window(db); }

    qint64 Add(const QString& title, const QDateTime& expiry, const QDateTime& remind, const QString& mark = {},
               const QString& cat = "work") {
        Test_item it{"Agenda", cat, title};
        it.date_expiry = expiry;
        it.date_remind = remind;
        it.mark = mark;
        // Announced already: the due check of a test does not stop at a message.
        it.date_notified = expiry.isValid() && expiry < clock.now() ? expiry : QDateTime();
        return db.add_item(it);
    }
    // n items due one after the other from first, titled "Due <i>" with width digits, announced already.
    std::vector<qint64> Add_due(int n, int width, const QDateTime& first, int seconds_apart,
                                const std::function<QString(int)>& content) {
        std::vector<qint64> items;
        for (int i = 0; i < n; ++i) {
            Test_item it{"Agenda", "work", QStringLiteral("Due %1").arg(i, width, 10, QChar('0'))};
            it.date_expiry = first.addSecs(static_cast<qint64>(seconds_apart) * i);
            it.date_notified = it.date_expiry;
            it.item_content = content(i);
            items.push_back(db.add_item(it));
        }
        return items;
    }
    f_calendar* Open(qint64 item_to_select = 0) {
        Calendar_request r;
        r.item_to_select = item_to_select;
        Open_calendar_window(r);
        // Resize events reach only windows on the screen.
        if (MDIForm1* main = Mdiform(); main && !main->isVisible()) main->show();
        Settle();
        return Calendar();
    }
    static f_calendar* Calendar() { return Single_window_as<f_calendar>(Single_kind::calendar); }

    Temp_program_env env;
    Fake_clock clock{At(2005, 1, 18, 12, 30)};
    Scripted_answerer answers;
    Temp_database db;
};

// The lists read contents only for the rows on view; rows further down still show what their content makes of
// their caption, read when they are reached, and as it is then.
TEST_F(Calendar_window, RowsFarDownAListShowTheirContentsMarks) {
    const std::vector<qint64> items = Add_due(300, 3, At(2005, 1, 1), 60, [](int i) {
        return i % 3 == 0 ? QString() : i % 3 == 1 ? QStringLiteral("notes") : "LINK=/tmp/x";
    });
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(f_calendar::List_count(c->list_expired), 300);
    // Changed after the list was read but before its row was shown.
    GLB_database->Execute("update repos set item_content = 'later' where item_nr = ?", {items[201]});
    for (int i : {0, 1, 2, 150, 151, 152, 201, 297, 298, 299}) {
        const QString want = i == 201 ? "~" : i % 3 == 0 ? "" : i % 3 == 1 ? "~" : "^";
        const QString text = f_calendar::Row_text(c->list_expired, i);
        EXPECT_TRUE(text.endsWith(QStringLiteral("Due %1").arg(i, 3, 10, QChar('0')) + want)) << text.toStdString();
    }
}

// A long due list shows its first screen having read only its first rows: its length comes from a count, and its
// later rows are read, in order, as the view comes to them.
TEST_F(Calendar_window, ALongListIsReadAsItIsShown) {
    const std::vector<qint64> items = Add_due(1500, 4, At(2004, 1, 1), 600, [](int) { return QString(); });
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    c->repaint();
    const Day_list_model* m = Day_list_of(c->list_expired);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(f_calendar::List_count(c->list_expired), 1500);
    EXPECT_TRUE(m->is_read(0));
    EXPECT_FALSE(m->is_read(1499));
    // The view lays out the rows it is given: its first pages, and more as it scrolls to their end.
    const int given = m->rowCount();
    EXPECT_LT(given, 1500);
    c->list_expired->doItemsLayout();
    QScrollBar* bar = c->list_expired->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    EXPECT_GT(m->rowCount(), given);
    EXPECT_TRUE(f_calendar::Row_text(c->list_expired, 1499).endsWith("Due 1499"));
    f_calendar::Select_row(c->list_expired, 1400);
    EXPECT_EQ(f_calendar::Row_item_nr(c->list_expired, f_calendar::Current_row(c->list_expired)), items[1400]);
    EXPECT_GE(m->rowCount(), 1401);
    QStringList numbers;
    for (qint64 n : items) numbers << QString::number(n).rightJustified(8, '0');
    EXPECT_EQ(c->Get_items_listed("expired"), numbers.join(' '));
}

// On a large file with thousands of due items, the counts and first rows of the lists take long to read as the window
// opens: they are read on a thread that holds the connection meanwhile, and the window answers.
TEST_F(Calendar_window, OpeningReadsItsListsOffTheWindowsThread) {
    db.execute(
        "with recursive n(i) as (select 0 union all select i + 1 from n where i < 9999) insert into repos "
        "(collection, cat, item_title, date_expiry, date_notified) select 'Agenda', 'work', printf('Due %05d', i), "
        "? + i / 1440.0, ? + i / 1440.0 from n",
        {Db_date_value(At(2004, 1, 1)), Db_date_value(At(2004, 1, 1))});
    const std::thread::id window = std::this_thread::get_id();
    std::atomic<int> on_window{0}, elsewhere{0};
    // Asked every few thousand steps of a statement, on the thread that runs it.
    GLB_database->SetCancelCheck([&] {
        ++(std::this_thread::get_id() == window ? on_window : elsewhere);
        return false;
    });
    f_calendar* c = Open();
    GLB_database->SetCancelCheck({});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(f_calendar::List_count(c->list_expired), 10000);
    EXPECT_TRUE(f_calendar::Row_text(c->list_expired, 0).endsWith("Due 00000"));
    EXPECT_TRUE(f_calendar::Row_text(c->list_expired, 600).endsWith("Due 00600"));
    EXPECT_GT(elsewhere.load(), 0);
    EXPECT_EQ(on_window.load(), 0);
}

// A clock whose first reading is a moment before midnight and every later one a moment after.
class Midnight_clock : public Clock {
public:
    explicit Midnight_clock(const QDate& day) : before_(day, QTime(23, 59, 59, 900)), after_(before_.addMSecs(200)) {}
    QDateTime now() const override { return read_++ == 0 ? before_ : after_; }
    qint64 elapsed_ms() const override { return 0; }

private:
    QDateTime before_, after_;
    mutable std::atomic<int> read_{0};
};

// The lists are read as the window is built. A window that finds itself on another day as it loads (midnight came
// meanwhile) shows that day's lists, not what was read for the day before.
TEST_F(Calendar_window, ListsReadWhileTheWindowWasBuiltForAnotherDayAreReadAgain) {
    Add("Dinner", At(2005, 1, 18, 19), At(2005, 1, 18, 18));
    Add("Breakfast", At(2005, 1, 19, 8), At(2005, 1, 19, 7));
    Midnight_clock midnight(QDate(2005, 1, 18));
    Set_clock(&midnight);
    f_calendar* c = Open();
    Set_clock(&clock);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 19));
    EXPECT_EQ(Texts(c->list_today), (QStringList{"08:00 Breakfast"}));
    EXPECT_EQ(Texts(c->List_calendar), Texts(c->list_today));
    EXPECT_EQ(Texts(c->list_expired), (QStringList{"18/01/2005 19:00 Dinner"}));
}

// A file that could not be given the narrow expiry index (read-only, or held by an instance of an earlier version)
// still has its due items counted and listed.
TEST_F(Calendar_window, CountsTheDueItemsOfAFileWithoutTheNarrowExpiryIndex) {
    const std::vector<qint64> items = Add_due(40, 2, At(2004, 1, 1), 600, [](int) { return QString(); });
    GLB_database->Execute("DROP INDEX repos_expiry");
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    const Day_list_model* m = Day_list_of(c->list_expired);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->rowCount(), 40);
    QStringList numbers;
    for (qint64 n : items) numbers << QString::number(n).rightJustified(8, '0');
    EXPECT_EQ(c->Get_items_listed("expired"), numbers.join(' '));
}

TEST_F(Calendar_window, OpensWithTheDueItemsTodaysItemsAndTheItemsOfTheSelectedDay) {
    const qint64 old = Add("Old", At(2005, 1, 10, 9), At(2005, 1, 10, 8));
    const qint64 now_due = Add("Lunch", At(2005, 1, 18, 12), At(2005, 1, 18, 11));
    const qint64 later = Add("Dinner", At(2005, 1, 18, 19), At(2005, 1, 18, 18));
    Add("Next week", At(2005, 1, 25, 9), At(2005, 1, 25, 8));
    Add("Undated", QDateTime(), QDateTime());

    Open_calendar();
    f_calendar* c = Calendar();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(GLB_calendar_open);
    EXPECT_EQ(c->windowTitle(), "Calendar");
    EXPECT_EQ(Texts(c->list_expired), (QStringList{"10/01/2005 09:00 Old", "18/01/2005 12:00 Lunch"}));
    EXPECT_EQ(Texts(c->list_today), (QStringList{"12:00 Lunch", "19:00 Dinner"}));
    EXPECT_EQ(Texts(c->List_calendar), Texts(c->list_today));
    EXPECT_EQ(c->Get_items_listed("expired"),
              QString("%1 %2").arg(old, 8, 10, QChar('0')).arg(now_due, 8, 10, QChar('0')));
    EXPECT_EQ(f_calendar::Row_item_nr(c->list_today, 1), later);
    EXPECT_EQ(c->Get_item_nr(), 0);
    EXPECT_EQ(c->Lab_exp->text(), "Expired / Reminded (R)");
    // The first list with rows has the focus and no row is selected.
    EXPECT_EQ(f_calendar::Current_row(c->list_expired), -1);
}

TEST_F(Calendar_window, MarkAndCategoryFiltersNarrowEveryList) {
    Add("One", At(2005, 1, 18, 14), At(2005, 1, 18, 13), "1");
    Add("Two", At(2005, 1, 18, 15), At(2005, 1, 18, 14), "2", "home");
    Add("None", At(2005, 1, 18, 16), At(2005, 1, 18, 15));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(f_calendar::List_count(c->list_today), 3);
    c->t_mark_filter->setText("not 1");
    c->Refresh_lists();
    EXPECT_EQ(Texts(c->list_today), (QStringList{"15:00 [2] Two", "16:00 None"}));
    c->t_mark_filter->clear();
    c->t_cat_filter->setText("HOM");
    c->Refresh_lists();
    EXPECT_EQ(Texts(c->List_calendar), (QStringList{"15:00 [2] Two"}));
}

TEST_F(Calendar_window, HidingItemsDueTodayKeepsThemOutOfTheDueList) {
    Add("Morning", At(2005, 1, 18, 8), At(2005, 1, 18, 8));
    Add("Yesterday", At(2005, 1, 17, 8), At(2005, 1, 17, 8));
    db.add_gen_param("hide_expired_today", "-1");
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Lab_exp->text(), "Expired / Reminded (R) (except today)");
    EXPECT_EQ(Texts(c->list_expired), QStringList{"17/01/2005 08:00 Yesterday"});
    EXPECT_EQ(Texts(c->list_today), QStringList{"08:00 Morning"});
}

TEST_F(Calendar_window, ShowsTheReminderDayOfTheItemHandedOver) {
    const qint64 item = Add("Trip", At(2005, 3, 10, 9), At(2005, 3, 8, 9));
    f_calendar* c = Open(item);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 3, 8));
    EXPECT_EQ(c->edit_item_nr, item);
    EXPECT_EQ(Texts(c->List_calendar), QStringList{"08/03/2005 09:00 (r) Trip"});
    // An item without a reminder is not looked for: today is shown.
    Unload_single_window(Single_kind::calendar);
    Settle();
    const qint64 no_reminder = Add("Plain", At(2005, 3, 12, 9), QDateTime());
    c = Open(no_reminder);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 18));
    EXPECT_EQ(c->edit_item_nr, 0);
}

TEST_F(Calendar_window, PositionIsKeptAndStoredEdgesReadAsZero) {
    GLB_screen_class = 2;
    db.add_gen_param("f_calendar_top", "45000");
    db.add_gen_param("f_calendar_left", "50000");
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Form_top(c), 0);
    EXPECT_EQ(Form_left(c), 0);
    Resize_form(c, 10735, 7295);
    Move_form(c, 300, 450);
    Settle();
    Unload_single_window(Single_kind::calendar);
    Settle();
    EXPECT_EQ(Get_gen_param("f_calendar_top"), "450");
    EXPECT_EQ(Get_gen_param("f_calendar_left"), "300");
    EXPECT_FALSE(Get_gen_param("f_calendar_width").isEmpty());
    EXPECT_FALSE(GLB_calendar_open);
    c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Form_top(c), 450);
    EXPECT_EQ(Form_left(c), 300);
}

TEST_F(Calendar_window, IsNeverMaximised) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    QMdiSubWindow* frame = Frame_of(c);
    ASSERT_NE(frame, nullptr);
    frame->showMaximized();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(frame->isMaximized());
}

TEST_F(Calendar_window, SmallScreensGetTheFixedLayoutWithoutStripAndMarks) {
    GLB_screen_class = 1;
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    // Its fixed size: the class size, or what the controls need at their font.
    const double fixed_w = c->geometry_twips().min_width, fixed_h = c->geometry_twips().min_height;
    EXPECT_GE(fixed_w, 9335);
    EXPECT_GE(fixed_h, 5650);
    EXPECT_NEAR(Form_width(c), fixed_w, 15);
    EXPECT_NEAR(Form_height(c), fixed_h, 15);
    EXPECT_EQ(Form_top(c), 0);
    EXPECT_EQ(Form_left(c), 0);
    EXPECT_FALSE(c->fra_histo->isVisibleTo(c));
    EXPECT_FALSE(c->t_mark->isVisibleTo(c));
    EXPECT_FALSE(c->mark_cat_shown);
    Resize_form(c, 12000, 8000);
    Settle();
    EXPECT_NEAR(Form_width(c), fixed_w, 15);
    EXPECT_NEAR(Form_height(c), fixed_h, 15);
}

TEST_F(Calendar_window, LargeScreensKeepTheSizeTheUserGives) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    // 600 twips taller than the minimum, which is the class minimum or what the controls need at their font.
    const double min_h = c->geometry_twips().min_height;
    const double w = std::max(12000.0, c->geometry_twips().min_width), h = std::ceil(min_h / 15) * 15 + 600;
    Resize_form(c, w, h);
    Settle();
    EXPECT_EQ(Form_width(c), w);
    EXPECT_EQ(Form_height(c), h);
    EXPECT_TRUE(c->fra_histo->isVisibleTo(c));
    EXPECT_EQ(c->Lab_day[1]->text(), "18");
    EXPECT_EQ(c->Lab_day[40]->text(), "26");
    EXPECT_NEAR(c->list_expired->height() * 15, 1900 + (h - min_h), 15);
}

TEST_F(Calendar_window, TheStartDayGivesTheMonthViewItsFirstWeekday) {
    db.add_gen_param("calendar_start_day", "1");
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->monthview->firstDayOfWeek(), Qt::Sunday);
    EXPECT_EQ(c->m_calendar_start_day->text(), "Change calendar starting day (now \"Sunday\")");
    answers.answer_input("4");
    c->m_calendar_start_day->trigger();
    EXPECT_EQ(c->monthview->firstDayOfWeek(), Qt::Wednesday);
    EXPECT_EQ(c->m_calendar_start_day->text(), "Change calendar starting day (now \"Wednesday\")");
}

// Asked for again while open, or given another first weekday, the calendar refreshes through the broadcast and
// never by a direct call: with the broadcast held back it stays as it was.
TEST_F(Calendar_window, RefreshesThroughTheBroadcastWhenAskedForAgainOrGivenAnotherStartDay) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"start day",
         [this] {
             answers.answer_input("4");
             Set_calendar_start_day();
         }},
        {"opened again",
         [] {
             GLB_calendar_start_day = 4;
             Open_calendar();
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GLB_calendar_start_day = 2;
        c->Rinfresca();
        ASSERT_EQ(c->monthview->firstDayOfWeek(), Qt::Monday);
        {
            const QSignalBlocker held(View_events::instance());
            k.run();
        }
        EXPECT_EQ(c->monthview->firstDayOfWeek(), Qt::Monday);
        QSignalSpy outdated(&View_events::instance(), &View_events::calendar_outdated);
        k.run();
        EXPECT_EQ(outdated.size(), 1);
        EXPECT_EQ(c->monthview->firstDayOfWeek(), Qt::Wednesday);
    }
}

TEST_F(Calendar_window, ClosingOffersToSaveAPendingEdit) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    c->New_item();
    c->t_item_title->setText("Dentist");
    ASSERT_TRUE(c->b_save->isEnabled());
    answers.answer_msg(Mb::no);
    Unload_single_window(Single_kind::calendar);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "Do you want to save record \"Dentist\"?");
    EXPECT_EQ(answers.captions[0], "Saving changes");
    EXPECT_EQ(Calendar(), nullptr);
}

TEST_F(Calendar_window, KeysReachTheInstalledCommandsAndTheGlobalHotKeys) {
    int zoomed = 0, found = 0;
    Calendar_commands commands;
    commands.zoom_item = [&](f_calendar&) { ++zoomed; };
    commands.find_item = [&](f_calendar&) { ++found; };
    commands.popup.push_back({"m_select_today", "Select today (F5)", "", false, nullptr, nullptr});
    Set_calendar_commands(commands);
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->popup_action("m_select_today"), nullptr);
    EXPECT_NE(c->popup_action("m_hide_expired_today"), nullptr);
    // F10 zooms only with a title.
    c->Handle_key(Qt::Key_F10, Qt::NoModifier);
    EXPECT_EQ(zoomed, 0);
    c->New_item();
    c->t_item_title->setText("x");
    EXPECT_TRUE(c->Handle_key(Qt::Key_F10, Qt::NoModifier));
    EXPECT_EQ(zoomed, 1);
    EXPECT_TRUE(c->Handle_key(Qt::Key_F3, Qt::NoModifier));
    EXPECT_EQ(found, 1);
    // With a modifier F3 is not the calendar's.
    c->Handle_key(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(found, 1);
    // Ctrl+C in an edit field reaches the field.
    c->t_item_title->setFocus();
    QCoreApplication::processEvents();
    if (c->t_item_title->hasFocus()) {
        EXPECT_FALSE(c->Handle_key(Qt::Key_C, Qt::ControlModifier));
    }
}

TEST_F(Calendar_window, TheDueItemCheckOpensTheCalendar) {
    Test_item it{"Agenda", "work", "Call Bob"};
    it.date_expiry = At(2005, 1, 18, 9);
    it.date_remind = At(2005, 1, 18, 8);
    db.add_item(it);
    Set_open_calendar_handler(nullptr);
    Check_expired_items(false);
    ASSERT_EQ(answers.messages.size(), 1);
    f_calendar* c = Calendar();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Texts(c->list_expired), QStringList{"18/01/2005 09:00 Call Bob"});
}

TEST_F(Calendar_window, BadDatesNeitherStopTheListsNorCrash) {
    Add("Good", At(2005, 1, 18, 14), At(2005, 1, 18, 13));
    Add("Ancient", At(1850, 1, 1, 9), At(1850, 1, 1, 9));
    Add("Far", At(9999, 12, 31, 9), At(9999, 12, 31, 9));
    db.execute(
        "insert into repos (collection, cat, item_title, date_expiry, date_remind) values "
        "('Agenda', 'x', 'Text date', 'tomorrow', 'soon')");
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(Texts(c->list_today).contains("14:00 Good"));
    EXPECT_TRUE(Texts(c->list_expired).contains("01/01/1850 09:00 Ancient"));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join("|").toStdString();
}

}  // namespace
