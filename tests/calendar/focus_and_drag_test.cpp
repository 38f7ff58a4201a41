#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDrag>
#include <QDropEvent>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <map>

#include "calendar/calendar_moves.h"
#include "calendar/due_check.h"
#include "calendar/f_calendar.h"
#include "calendar/start_day.h"
#include "calendar_window_fixture.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/geometry.h"
#include "core/utils.h"
#include "platform/db_engine.h"
#include "shell/active_view.h"
#include "shell/date_picker.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/window_manager.h"
#include "support/tab_walk.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return Wall_clock(QDate(y, m, d), QTime(h, min));
}

void Settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QIcon Solid_icon(const QColor& colour) {
    QPixmap pixmap(32, 32);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// Pictures 71 (leaving) and 73 (over a control) as two colours.
class Drag_pictures : public Icon_source {
public:
    Drag_pictures() { Set_icon_source(this); }
    ~Drag_pictures() override { Set_icon_source(nullptr); }
    QIcon picture(int index) const override {
        return index == kDrag_leave_picture  ? Solid_icon(Qt::yellow)
               : index == kDrag_over_picture ? Solid_icon(Qt::blue)
                                             : QIcon();
    }
    QIcon own_icon(int) const override { return QIcon(); }
};

QRgb Cursor_colour(const QDrag* drag) {
    const QPixmap cursor = drag->dragCursor(Qt::MoveAction);
    return cursor.isNull() ? 0 : cursor.toImage().pixel(0, 0);
}

TEST(Month_view_focus, IsKeptOnlyWithinAFifthOfASecondAfterAPress) {
    const struct {
        double press, now;
        bool keeps;
    } cases[] = {
        {0, 0.1, false},         // never pressed
        {3600, 3600, true},      // the press itself
        {3600, 3600.15, true},   // just after it
        {3600, 3600.2, false},   // a fifth of a second is too late
        {3600, 3700, false},     // long after
        {86399.9, 0.05, false},  // the clock passed midnight
    };
    for (const auto& c : cases) EXPECT_EQ(Month_view_keeps_focus(c.press, c.now), c.keeps) << c.press << " " << c.now;
}

class Calendar_focus_and_drag : public ::testing::Test {
protected:
    void SetUp() override { Set_up_calendar_window(db); }
    void TearDown() override { Tear_down_calendar_window(db); }
    qint64 Add(const QString& title, const QDateTime& expiry) {
        Test_item it{"Agenda", "work", title};
        it.date_expiry = expiry;
        it.date_remind = expiry;
        it.date_notified = expiry < clock.now() ? expiry : QDateTime();
        return db.add_item(it);
    }
    // The calendar in an active main window, so that focus moves as the user sees them.
    f_calendar* Open() {
        Open_calendar_window(Calendar_request{});
        MDIForm1* main = Mdiform();
        if (main && !main->isVisible()) main->show();
        if (main) {
            main->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(main));
        }
        Settle();
        auto* c = Single_window_as<f_calendar>(Single_kind::calendar);
        if (c) GLB_last_view = "f_calendar";
        return c;
    }
    static QWidget* Focus() { return QApplication::focusWidget(); }
    static bool Inside(const QWidget* outer, const QWidget* w) { return w && (w == outer || outer->isAncestorOf(w)); }

    Temp_program_env env;
    Fake_clock clock{At(2005, 1, 18, 12, 30)};
    Scripted_answerer answers;
    Temp_database db;
};

// On a day with nothing listed the calendar opens with the focus in the title box, where the keys are seen.
TEST_F(Calendar_focus_and_drag, OpensWithTheFocusInTheTitleBoxWhenNoListHasARow) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Focus(), c->t_item_title);
}

// New, a title, and Tab walks on from the content through the dates to the mark, the content unchanged.
TEST_F(Calendar_focus_and_drag, TabGoesFromTheContentToTheDatesAndTheMark) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    QTest::keyClick(Focus(), Qt::Key_Insert);
    ASSERT_EQ(Focus(), c->t_item_title);
    QTest::keyClicks(c->t_item_title, "Dentist");
    QTest::keyClick(c->t_item_title, Qt::Key_Tab);
    ASSERT_EQ(Focus(), c->t_item_content);
    QTest::keyClicks(c->t_item_content, "call first");
    bool exp = false, rem = false, mark = false;
    // A date box takes Tab from one of its parts to the next, as date boxes do.
    for (int i = 0; i < 24 && !mark; ++i) {
        QTest::keyClick(Focus(), Qt::Key_Tab);
        exp = exp || Inside(c->t_date_exp, Focus());
        rem = rem || Inside(c->t_date_rem, Focus());
        mark = Focus() == c->t_mark;
    }
    EXPECT_TRUE(exp && rem && mark);
    EXPECT_EQ(c->t_item_content->toPlainText(), "call first");
    EXPECT_EQ(c->t_item_title->text(), "Dentist");
    Expect_tab_leaves_the_box(c->t_item_content);
}

TEST_F(Calendar_focus_and_drag, TheMonthViewKeepsTheFocusOnlyRightAfterAMousePress) {
    Add("Lunch", At(2005, 1, 18, 13));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->monthview_press_time, 0);

    // Tabbing into it, or focus given by the program, goes on to the day list at once.
    c->monthview->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Focus(), c->List_calendar);
    c->monthview->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(Focus(), c->List_calendar);

    // A press on it keeps the focus there.
    QWidget* days = c->monthview->findChild<QAbstractItemView*>()->viewport();
    QTest::mousePress(days, Qt::LeftButton, {}, days->rect().center());
    EXPECT_TRUE(Inside(c->monthview, Focus()));
    EXPECT_GT(c->monthview_press_time, 0);
    QTest::mouseRelease(days, Qt::LeftButton, {}, days->rect().center());
    Settle();

    // The focus arriving within a fifth of a second of that press is the press's; later it is not.
    c->t_item_title->setFocus(Qt::OtherFocusReason);
    clock.advance_ms(150);
    c->monthview->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(Inside(c->monthview, Focus()));
    c->t_item_title->setFocus(Qt::OtherFocusReason);
    clock.advance_ms(100);
    c->monthview->setFocus(Qt::OtherFocusReason);
    EXPECT_FALSE(Inside(c->monthview, Focus()));
    EXPECT_TRUE(answers.messages.isEmpty());
}

// A click on a month arrow whose press and release arrive together turns one month: the focus the press gives the
// month view lets no other event (the release) through before the arrow has its press.
// The main window's activation (after a search closed, a picture window closed, a message was answered) reaches
// every window inside it: the calendar behind the view in use stays behind and leaves it the keys; in front, it
// gives the keys back to its own control.
TEST_F(Calendar_focus_and_drag, TheMainWindowsActivationLeavesTheViewInUseInFront) {
    Add("Lunch", At(2005, 1, 18, 13));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    QMdiArea* area = Mdiform()->mdi_area();
    QPointer<QLineEdit> other = new QLineEdit;
    Place_view(other, View_kind::table, 5);
    Settle();
    other->setFocus();
    Settle();
    ASSERT_EQ(area->activeSubWindow(), Frame_of(other));
    GLB_last_view = "f_gentabx";
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(Mdiform(), &activate);
    Settle();
    EXPECT_EQ(area->activeSubWindow(), Frame_of(other));
    EXPECT_EQ(Focus(), other.data());
    EXPECT_EQ(GLB_last_view, "f_gentabx");

    // The calendar as the window in use takes it as its own activation.
    area->setActiveSubWindow(Frame_of(c));
    Settle();
    QCoreApplication::sendEvent(Frame_of(c), &activate);
    Settle();
    EXPECT_EQ(GLB_last_view, "f_calendar");
    EXPECT_TRUE(Inside(c, Focus()));
    Close_view(other);
    Settle();
}

TEST_F(Calendar_focus_and_drag, AClickOnAMonthArrowTurnsOneMonth) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    c->t_item_title->setFocus(Qt::OtherFocusReason);
    Settle();
    auto* next = c->monthview->findChild<QToolButton*>("qt_calendar_nextmonth");
    ASSERT_NE(next, nullptr);
    const int month = c->monthview->monthShown();
    const QPointF at = QRectF(next->rect()).center();
    const QPointF global = next->mapToGlobal(at);
    // The release waits in the queue while the press is handled.
    QCoreApplication::postEvent(
        next, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QTest::mousePress(next, Qt::LeftButton, {}, at.toPoint());
    // Longer than a button's repeat delay and several of its intervals.
    QTest::qWait(900);
    EXPECT_EQ(c->monthview->monthShown(), month % 12 + 1);
    EXPECT_FALSE(next->isDown());
}

TEST_F(Calendar_focus_and_drag, TheDueListHandsTheFocusOnUnlessTheUserLastWorkedInIt) {
    Add("Old", At(2005, 1, 10, 9));
    Add("Lunch", At(2005, 1, 18, 12));
    Add("Dinner", At(2005, 1, 18, 19));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(f_calendar::List_count(c->list_expired), 2);

    const struct {
        QString last_focus;
        bool calendar_enabled;
        bool expired_empty;
        QListView* f_calendar::*focus;
    } cases[] = {
        {"list_calendar", true, false, &f_calendar::List_calendar},
        {"list_calendar", false, false, &f_calendar::list_today},
        {"monthview", true, false, &f_calendar::list_today},
        {"list_today", true, false, &f_calendar::list_today},
        {"list_expired", true, true, &f_calendar::list_today},
        {"list_expired", true, false, &f_calendar::list_expired},
    };
    for (const auto& k : cases) {
        c->Refresh_lists();
        c->t_item_title->setFocus(Qt::OtherFocusReason);
        c->fra_calendar->setEnabled(k.calendar_enabled);
        if (k.expired_empty) f_calendar::Day_list_clear(c->list_expired);
        c->Remember_last_used(k.last_focus, "today");
        c->list_expired->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(Focus(), c->*k.focus) << k.last_focus.toStdString() << " " << k.calendar_enabled;
        if (k.focus == &f_calendar::list_expired) {
            // Kept: its first row is selected and its item shown.
            EXPECT_EQ(c->Last_list_kind(), "expired");
            EXPECT_EQ(f_calendar::Current_row(c->list_expired), 0);
            EXPECT_EQ(c->t_item_title->text(), "Old");
        }
        c->fra_calendar->setEnabled(true);
    }
}

TEST_F(Calendar_focus_and_drag, ARowDragShowsTheRowAndThePicturesOfWhereItIs) {
    Add("Lunch", At(2005, 1, 18, 13));
    const qint64 dinner = Add("Dinner", At(2005, 1, 18, 19));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    Drag_pictures pictures;
    f_calendar::Select_row(c->list_today, 1);
    const QRect row = c->list_today->visualRect(c->list_today->model()->index(1, 0));
    const QPoint press = row.center();

    GLB_last_view = "f_tagmap";
    EXPECT_EQ(c->Make_list_drag(List_kind::today, press), nullptr);
    GLB_last_view = "f_calendar";
    QDrag* drag = c->Make_list_drag(List_kind::today, press);
    ASSERT_NE(drag, nullptr);
    const auto carried = Dropped_item_from_mime(drag->mimeData());
    ASSERT_TRUE(carried.has_value());
    EXPECT_EQ(carried->item_nr, dinner);
    EXPECT_EQ(carried->list_kind, "today");
    // The dragged label lies over the row at the pointer, as wide as the list; its picture is the row.
    const QRect label = c->lab_drag->geometry();
    EXPECT_EQ(label.left(), c->list_today->mapTo(c, QPoint(0, 0)).x());
    EXPECT_EQ(label.top(), c->list_today->viewport()->mapTo(c, press).y());
    EXPECT_EQ(label.width(), c->list_today->width());
    EXPECT_EQ(label.height(), row.height());
    EXPECT_EQ(drag->pixmap().height(), row.height());
    EXPECT_EQ(drag->pixmap().width(), c->list_today->viewport()->width());
    // It starts with the picture of a drag outside any control.
    EXPECT_EQ(Cursor_colour(drag), QColor(Qt::yellow).rgb());

    const auto enter = [&](QWidget* w) {
        QDragEnterEvent e(QPoint(2, 2), Qt::MoveAction | Qt::CopyAction, drag->mimeData(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(w, &e);
        return e.isAccepted();
    };
    const auto leave = [&](QWidget* w) {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(w, &e);
    };
    // Over the month view, the strip's counts and end cells and the panel's fields: picture 73; leaving: 71.
    for (QWidget* w : std::initializer_list<QWidget*>{c->monthview, c->Lab_histo[3], c->lab_day_more,
                                                      c->Lab_histo_expired, c->t_item_title, c->t_date_exp}) {
        EXPECT_TRUE(enter(w)) << w->objectName().toStdString();
        EXPECT_EQ(Cursor_colour(drag), QColor(Qt::blue).rgb()) << w->objectName().toStdString();
        leave(w);
        EXPECT_EQ(Cursor_colour(drag), QColor(Qt::yellow).rgb()) << w->objectName().toStdString();
    }
    // A day cell and the lists take the drop and leave the picture as it was.
    enter(c->monthview);
    EXPECT_TRUE(enter(c->Lab_day[2]));
    EXPECT_TRUE(enter(c->List_calendar->viewport()));
    EXPECT_EQ(Cursor_colour(drag), QColor(Qt::blue).rgb());

    // The title shows the drag but takes nothing: no text pasted, no item changed, and the drop does not reach
    // the main window behind, which would offer to delete the item.
    const QString title = c->t_item_title->text();
    EXPECT_TRUE(enter(c->t_item_title));
    QDropEvent drop(QPointF(2, 2), Qt::MoveAction, drag->mimeData(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(c->t_item_title, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    EXPECT_EQ(c->t_item_title->text(), title);
    EXPECT_FALSE(c->b_save->isEnabled());
    Settle();
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(GLB_database->OpenRecordset("select item_nr from repos where item_nr=?", {dinner})->Eof(), false);
    EXPECT_EQ(Cursor_colour(drag), QColor(Qt::yellow).rgb());
    delete drag;
}

}  // namespace
