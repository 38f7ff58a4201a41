#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QTextCharFormat>
#include <QTimer>
#include <functional>

#include "calendar/due_check.h"
#include "calendar/f_calendar.h"
#include "calendar/month_days.h"
#include "calendar/start_day.h"
#include "calendar_window_fixture.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/geometry.h"
#include "core/utils.h"
#include "platform/db_engine.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/window_manager.h"
#include "support/during_long_work.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

TEST(Month_days, SixWeeksFromTheFirstWeekdayAndAWeekEarlierWhenTheMonthStartsOnIt) {
    // March 2005 begins on a Tuesday.
    auto days = Visible_month_days(2005, 3, Qt::Monday);
    EXPECT_EQ(days.front(), QDate(2005, 2, 28));
    EXPECT_EQ(days.back(), QDate(2005, 4, 10));
    days = Visible_month_days(2005, 3, Qt::Tuesday);
    EXPECT_EQ(days.front(), QDate(2005, 2, 22));
    days = Visible_month_days(2005, 3, Qt::Sunday);
    EXPECT_EQ(days.front(), QDate(2005, 2, 27));
}

class Calendar_strip : public ::testing::Test {
protected:
    void SetUp() override { Set_up_calendar_window(db); }
    void TearDown() override { Tear_down_calendar_window(db); }
    qint64 Add(const QString& title, const QDateTime& expiry, const QDateTime& remind) {
        Test_item it{"Agenda", "work", title};
        it.date_expiry = expiry;
        it.date_remind = remind;
        it.date_notified = expiry;
        return db.add_item(it);
    }
    // The window with its strip counted.
    f_calendar* Open() {
        Open_calendar_window(Calendar_request{});
        f_calendar* c = Single_window_as<f_calendar>(Single_kind::calendar);
        if (c) {
            EXPECT_TRUE(c->Wait_for_strip());
        }
        return c;
    }
    static QString Count(const QLabel* l) { return l->text(); }

    Temp_program_env env;
    // A Saturday.
    Fake_clock clock{At(2005, 1, 15, 12)};
    Scripted_answerer answers;
    Temp_database db;
};

TEST_F(Calendar_strip, ColoursTodayWeekendsAndOtherDays) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    const auto colour = [c](int i) { return c->Lab_day[i]->palette().color(QPalette::Window); };
    EXPECT_EQ(colour(1), QColor(192, 255, 192));
    EXPECT_EQ(colour(2), QColor(224, 224, 224));
    for (int i = 3; i <= 7; ++i) EXPECT_EQ(colour(i), QColor(192, 255, 255)) << i;
    EXPECT_EQ(colour(8), QColor(224, 224, 224));
    EXPECT_EQ(colour(9), QColor(224, 224, 224));
}

TEST_F(Calendar_strip, CountsEntriesOfExpiryAndOtherDayReminders) {
    Add("Same day", At(2005, 1, 15, 17), At(2005, 1, 15, 9));
    Add("Day before", At(2005, 1, 17, 9), At(2005, 1, 16, 9));
    Add("39 ahead", At(2005, 2, 23, 9), At(2005, 2, 23, 9));
    Add("40 ahead", At(2005, 2, 24, 9), At(2005, 2, 24, 9));
    Add("Yesterday", At(2005, 1, 14, 9), At(2005, 1, 14, 9));
    Add("No reminder", At(2005, 1, 18, 9), QDateTime());
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Count(c->Lab_histo[1]), "1");
    EXPECT_EQ(Count(c->Lab_histo[2]), "1");
    EXPECT_EQ(Count(c->Lab_histo[3]), "1");
    EXPECT_EQ(Count(c->Lab_histo[4]), "");
    EXPECT_EQ(Count(c->Lab_histo[40]), "1");
    EXPECT_EQ(Count(c->lab_histo_more), "1");
    EXPECT_EQ(Count(c->Lab_histo_expired), "1");
    EXPECT_EQ(c->monthview->dateTextFormat(QDate(2005, 1, 16)).fontWeight(), QFont::Bold);
    EXPECT_NE(c->monthview->dateTextFormat(QDate(2005, 1, 18)).fontWeight(), QFont::Bold);
    // Counted once as the window opens on a month other than the one its month view showed first: no second count
    // waits on the timer of a turned page.
    EXPECT_FALSE(c->Timer1->isActive());
}

// Every dated item is read behind the window: it opens with its strip empty, and the counts and bold days come
// through its events once read.
TEST_F(Calendar_strip, TheWindowOpensBeforeItsStripIsCounted) {
    Add("Tomorrow", At(2005, 1, 16, 9), At(2005, 1, 16, 9));
    Add("Yesterday", At(2005, 1, 14, 9), At(2005, 1, 14, 9));
    Open_calendar_window(Calendar_request{});
    f_calendar* c = Single_window_as<f_calendar>(Single_kind::calendar);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Count(c->Lab_histo[2]), "");
    EXPECT_EQ(Count(c->Lab_histo_expired), "");
    EXPECT_NE(c->monthview->dateTextFormat(QDate(2005, 1, 16)).fontWeight(), QFont::Bold);
    EXPECT_TRUE(QTest::qWaitFor([c] { return !Count(c->Lab_histo[2]).isEmpty(); }, 10000));
    EXPECT_EQ(Count(c->Lab_histo[2]), "1");
    EXPECT_EQ(Count(c->Lab_histo_expired), "1");
    EXPECT_EQ(c->monthview->dateTextFormat(QDate(2005, 1, 16)).fontWeight(), QFont::Bold);
}

// A reading stopped because the file had to be let go (a compaction, a change of password) is made again after it,
// on the file as it is then.
TEST_F(Calendar_strip, AReadingStoppedToLetTheFileGoIsMadeAgain) {
    Add("Tomorrow", At(2005, 1, 16, 9), At(2005, 1, 16, 9));
    Open_calendar_window(Calendar_request{});
    f_calendar* c = Single_window_as<f_calendar>(Single_kind::calendar);
    ASSERT_NE(c, nullptr);
    // A reading under way, whether or not the one of the opening has ended.
    c->Build_histogram();
    Release_database_readers();
    Add("Also tomorrow", At(2005, 1, 16, 10), At(2005, 1, 16, 10));
    EXPECT_TRUE(QTest::qWaitFor([c] { return Count(c->Lab_histo[2]) == "2"; }, 10000))
        << Count(c->Lab_histo[2]).toStdString();
}

// A file the window's connection holds alone cannot be read by another: the strip is counted on the window's own.
TEST_F(Calendar_strip, AFileHeldAloneIsCountedOnTheWindowsConnection) {
    Add("Tomorrow", At(2005, 1, 16, 9), At(2005, 1, 16, 9));
    db.close_glb();
    Set_database(Db_engine::OpenDatabase(db.path(), true, false, QString()));
    Set_db_path(db.path());
    Set_db_is_open(true);
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Count(c->Lab_histo[2]), "1");
    Unload_single_window(Single_kind::calendar);
    Reset_connection_state();
}

// The count falls back to the window's connection only once long work that holds it (an export) is over.
TEST_F(Calendar_strip, ACountOnTheWindowsConnectionWaitsForLongWork) {
    Add("Tomorrow", At(2005, 1, 16, 9), At(2005, 1, 16, 9));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(Count(c->Lab_histo[2]), "1");
    Add("Also tomorrow", At(2005, 1, 16, 10), At(2005, 1, 16, 10));
    // Held alone, so that the strip's own reader cannot open the file.
    Release_database_readers();
    db.close_glb();
    Set_database(Db_engine::OpenDatabase(db.path(), true, false, QString()));
    Set_db_path(db.path());
    Set_db_is_open(true);
    During_long_work([c] {
        c->Build_histogram();
        c->Wait_for_strip();
    });
    EXPECT_EQ(Count(c->Lab_histo[2]), "1");
    EXPECT_TRUE(QTest::qWaitFor([c] { return Count(c->Lab_histo[2]) == "2"; }, 5000))
        << Count(c->Lab_histo[2]).toStdString();
    Unload_single_window(Single_kind::calendar);
    Reset_connection_state();
}

// Resizing (the first show included) refits the strip's texts without reading every dated item again; once the day
// has moved on, the strip is counted anew from it.
TEST_F(Calendar_strip, AResizeCountsTheStripAgainOnlyOnANewDay) {
    Add("Tomorrow", At(2005, 1, 16, 9), At(2005, 1, 16, 9));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    // Shown, so that a new size reaches the window at once.
    Mdiform()->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(c->isVisible());
    EXPECT_EQ(Count(c->Lab_histo[2]), "1");
    // Written behind the window's back: only a count would see it.
    Add("Also tomorrow", At(2005, 1, 16, 10), At(2005, 1, 16, 10));
    const double width = Form_width(c), height = Form_height(c);
    Resize_form(c, width + 600, height + 600);
    QCoreApplication::processEvents();
    ASSERT_EQ(Form_width(c), width + 600);
    EXPECT_EQ(Count(c->Lab_histo[2]), "1");
    clock.set(At(2005, 1, 16, 8));
    Resize_form(c, width + 1200, height + 1200);
    QCoreApplication::processEvents();
    ASSERT_TRUE(c->Wait_for_strip());
    ASSERT_EQ(Form_width(c), width + 1200);
    EXPECT_EQ(Count(c->Lab_histo[1]), "2");
    EXPECT_EQ(Count(c->Lab_histo[2]), "");
}

TEST_F(Calendar_strip, ACellTextTakesTheLargestHalfPointSizeThatFits) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    QLabel* cell = c->Lab_histo[5];
    const double base = c->fra_histo->font().pointSizeF();
    ASSERT_GT(base, kMin_strip_points);
    // Each size in half points down from the base, the first that fits (or the first at the least size).
    const auto expected = [&] {
        QFont f = cell->font();
        f.setPointSizeF(base);
        const int w = cell->width() - 2 * cell->frameWidth(), h = cell->height() - 2 * cell->frameWidth();
        const auto fits = [&](const QFont& font) {
            const QFontMetrics m(font);
            return m.horizontalAdvance(cell->text()) <= w && m.tightBoundingRect(cell->text()).height() <= h;
        };
        while (f.pointSizeF() > kMin_strip_points && !cell->text().isEmpty() && !fits(f))
            f.setPointSizeF(f.pointSizeF() - 0.5);
        return f.pointSizeF();
    };
    const struct {
        const char* text;
        int width, height;
    } cases[] = {{"", 10, 10},     {"7", 40, 30},      {"7170", 40, 30},   {"7170", 26, 16}, {"7170", 20, 16},
                 {"2093", 14, 12}, {"123456", 12, 10}, {"12345678", 4, 4}, {"88", 60, 9},    {"14", 15, 14}};
    int shrunk = 0;
    for (const auto& k : cases) {
        cell->setText(k.text);
        cell->resize(k.width, k.height);
        const double want = expected();
        c->Fit_strip_text(cell);
        EXPECT_DOUBLE_EQ(cell->font().pointSizeF(), want) << k.text << " in " << k.width << "x" << k.height;
        shrunk += want < base;
    }
    // The table holds texts that fit at once, shrink and never fit.
    EXPECT_GE(shrunk, 3);
}

TEST_F(Calendar_strip, TheMonthsDaysShowTodaysColourOnlyInTodaysMonth) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    Mdiform()->show();
    QCoreApplication::processEvents();
    auto* days = c->monthview->findChild<QAbstractItemView*>();
    ASSERT_NE(days, nullptr);
    // A day of the grid's middle row, away from the selected day.
    const auto colour = [days] {
        const QImage grid = days->viewport()->grab().toImage();
        return grid.pixelColor(grid.width() / 14, grid.height() * 9 / 14);
    };
    EXPECT_EQ(colour(), QColor(192, 255, 192));
    c->Set_month_value(QDate(2005, 3, 10));
    c->Set_month_colour();
    EXPECT_EQ(colour(), QColor(192, 255, 255));
    c->Set_month_value(QDate(2005, 1, 15));
    c->Set_month_colour();
    EXPECT_EQ(colour(), QColor(192, 255, 192));
}

TEST_F(Calendar_strip, NoDatedItemsLeaveEveryCountEmpty) {
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    for (int i = 1; i <= kStrip_days; ++i) EXPECT_EQ(Count(c->Lab_histo[i]), "") << i;
    EXPECT_EQ(Count(c->Lab_histo_expired), "");
    EXPECT_EQ(Count(c->lab_histo_more), "");
}

TEST_F(Calendar_strip, FreeAndOccupiedDayNavigation) {
    Add("a", At(2005, 1, 16, 9), At(2005, 1, 16, 9));
    Add("b", At(2005, 1, 17, 9), At(2005, 1, 17, 9));
    Add("c", At(2005, 1, 18, 9), At(2005, 1, 18, 9));
    Add("d", At(2005, 1, 25, 9), At(2005, 1, 25, 9));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    c->Show_next_free_day();
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 19));
    c->Show_next_occupied_day();
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 25));
    EXPECT_EQ(f_calendar::List_count(c->List_calendar), 1);
    c->Show_next_occupied_day();
    EXPECT_EQ(answers.messages, QStringList{"No day found."});
    EXPECT_EQ(answers.captions, QStringList{"Show next day occupied"});
    EXPECT_EQ(f_calendar::List_count(c->List_calendar), 1);
    c->Show_previous_occupied_day();
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 18));
    c->Show_previous_free_day();
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 15));
    c->Strip_click(3);
    EXPECT_EQ(c->monthview->selectedDate(), QDate(2005, 1, 17));
    EXPECT_EQ(c->selected_day.date(), QDate(2005, 1, 17));
    EXPECT_EQ(f_calendar::List_count(c->List_calendar), 1);
}

// Two rules of the month view: a day that holds only a reminder is free, and the same month of another year, turned to
// by the user or by the program's navigation, gets its own bold days.
TEST_F(Calendar_strip, AReminderLeavesADayFreeAndTheSameMonthOfAnotherYearGetsItsBoldDays) {
    Add("a", At(2005, 1, 16, 9), At(2005, 1, 16, 9));
    // The 17th holds only this item's reminder.
    Add("b", At(2005, 1, 20, 9), At(2005, 1, 17, 9));
    Add("next year", At(2006, 1, 10, 9), At(2006, 1, 10, 9));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    const struct {
        const char* step;
        std::function<void()> act;
        QDate selected;  // invalid: not looked at
        QDate bold;
        QDate plain;
    } steps[] = {
        {"next free day", [c] { c->Show_next_free_day(); }, QDate(2005, 1, 17), QDate(2005, 1, 16), QDate()},
        {"the user turns to January 2006", [c] { c->monthview->setCurrentPage(2006, 1); }, QDate(), QDate(2006, 1, 10),
         QDate(2006, 1, 11)},
        {"the user turns back to January 2005", [c] { c->monthview->setCurrentPage(2005, 1); }, QDate(),
         QDate(2005, 1, 20), QDate(2006, 1, 10)},
        {"next day occupied", [c] { c->Show_next_occupied_day(); }, QDate(2005, 1, 20), QDate(2005, 1, 20), QDate()},
        {"next day occupied, a year on", [c] { c->Show_next_occupied_day(); }, QDate(2006, 1, 10), QDate(2006, 1, 10),
         QDate(2005, 1, 20)},
    };
    const auto bold = [c](const QDate& d) { return c->monthview->dateTextFormat(d).fontWeight() == QFont::Bold; };
    for (const auto& s : steps) {
        s.act();
        if (s.selected.isValid()) {
            EXPECT_EQ(c->monthview->selectedDate().toString(Qt::ISODate).toStdString(),
                      s.selected.toString(Qt::ISODate).toStdString())
                << s.step;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return bold(s.bold) && (!s.plain.isValid() || !bold(s.plain)); }, 5000))
            << s.step << ": " << s.bold.toString(Qt::ISODate).toStdString() << " bold "
            << (s.plain.isValid() ? s.plain.toString(Qt::ISODate).toStdString() : "") << " not";
    }
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(" | ").toStdString();
}

}  // namespace
