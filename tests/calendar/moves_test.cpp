/*
 * Checks how calendar items are moved by drag, drop and reordering, and what the lookup drop-downs
 * offer and write into their filters. A dragged item travels as a number inside QMimeData, is read
 * back by Dropped_item_from_mime and reaches the window's drop methods; the result is then read
 * from the repos table. The window tests share a temporary database, a clock fixed at noon on 10
 * January 2005 and scripted answers, which have to be queued before the call that asks.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMimeData>
#include <memory>

#include "calendar/calendar_moves.h"
#include "calendar/due_check.h"
#include "calendar/f_calendar.h"
#include "calendar/start_day.h"
#include "calendar_window_fixture.h"
#include "core/collections.h"
#include "core/database.h"
#include "core/utils.h"
#include "platform/db_engine.h"
#include "shell/drag_record.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/window_manager.h"
#include "support/help_pages.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// A date alone means midnight, which is also the time Expiry_on_day gives an item that had no
// expiry.
QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return Wall_clock(QDate(y, m, d), QTime(h, min));
}

TEST(Calendar_moves, MimeCarriesTheItemAndItsList) {
    std::unique_ptr<QMimeData> mime(Calendar_drag_mime(345, "today"));
    EXPECT_EQ(mime->data(kCalendar_item_type), "345");
    const auto item = Dropped_item_from_mime(mime.get());
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(item->item_nr, 345);
    EXPECT_EQ(item->list_kind, "today");
    Drag_record tag;
    tag.drag_item_nr = 12;
    std::unique_ptr<QMimeData> from_map(Drag_record_mime(tag));
    EXPECT_EQ(Dropped_item_from_mime(from_map.get())->item_nr, 12);
    QMimeData text;
    // The digits alone don't make an item: plain text carries no item format, so the result is
    // empty even though "12" would parse.
    text.setText("12");
    EXPECT_FALSE(Dropped_item_from_mime(&text).has_value());
    // The time comes from the old expiry and the day from the second argument: 3 January 14:30 put
    // on 10 January gives 10 January 14:30.
    EXPECT_EQ(Expiry_on_day(At(2005, 1, 3, 14, 30), QDate(2005, 1, 10)), At(2005, 1, 10, 14, 30));
    EXPECT_EQ(Expiry_on_day(QDateTime(), QDate(2005, 5, 20)), At(2005, 5, 20));
    // The number is padded to three digits, and a longer one is not cut.
    EXPECT_EQ(Seq_text(7), "007");
    EXPECT_EQ(Seq_text(1000), "1000");
}

class Calendar_moving : public ::testing::Test {
protected:
    void SetUp() override { Set_up_calendar_window(db); }
    void TearDown() override { Tear_down_calendar_window(db); }
    f_calendar* Open() {
        Open_calendar_window(Calendar_request{});
        return Single_window_as<f_calendar>(Single_kind::calendar);
    }
    // The reminder is set equal to the expiry, so a move has to shift both. A null notified time
    // means the item has not been announced yet.
    qint64 Add(const QString& title, const QDateTime& expiry, const QString& mark = {},
               const QDateTime& notified = {}) {
        Test_item it{"Agenda", "work", title};
        it.date_expiry = expiry;
        it.date_remind = expiry;
        it.mark = mark;
        it.date_notified = notified;
        return db.add_item(it);
    }
    // A column name can't be bound as a parameter, so it is pasted into the statement and has to
    // be a real column of repos; the item number is bound.
    QVariant Field(qint64 nr, const char* field) {
        return GLB_database->OpenRecordset(QString("select %1 from repos where item_nr=?").arg(field), {nr})->Field(0);
    }

    // Members are built in this order and destroyed in reverse, so the environment and the clock
    // are there before the database and outlast it.
    Temp_program_env env;
    Fake_clock clock{QDateTime(QDate(2005, 1, 10), QTime(12, 0))};
    Scripted_answerer answers;
    Temp_database db;
};

TEST_F(Calendar_moving, ADropOnTheStripOrAnotherListKeepsTheTimeOfDay) {
    const qint64 nr = Add("Call", At(2005, 1, 3, 14, 30), "", At(2005, 1, 3, 14, 30));
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    std::unique_ptr<QMimeData> mime(Calendar_drag_mime(nr, "expired"));
    // Strip position 1 is the clock's own day, 10 January, so position 5 below is 14 January.
    EXPECT_TRUE(c->Drop_on_strip(1, mime.get()));
    EXPECT_EQ(Field(nr, "date_expiry").toDateTime(), At(2005, 1, 10, 14, 30));
    EXPECT_EQ(Field(nr, "date_remind").toDateTime(), At(2005, 1, 10, 14, 30));
    // Announced already: not announced again on its new day.
    EXPECT_FALSE(Field(nr, "date_notified").isNull());
    EXPECT_TRUE(c->Drop_on_strip(5, mime.get()));
    EXPECT_EQ(Field(nr, "date_expiry").toDateTime(), At(2005, 1, 14, 14, 30));
    // A tag of a tag map whose item has no expiry, dropped on the day list with 20 May selected: the item takes the
    // day, as the help of tag maps says in both editions.
    for (const QString& topic : Help_topic_in_pages("topic53"))
        EXPECT_TRUE(topic.contains("or onto the calendar to give the item the day it is dropped on"));
    const qint64 undated = Add("Someday", QDateTime());
    c->Set_month_value(QDate(2005, 5, 20));
    Drag_record tag;
    tag.drag_item_nr = undated;
    std::unique_ptr<QMimeData> from_map(Drag_record_mime(tag));
    EXPECT_TRUE(c->Drop_on_list(List_kind::calendar, from_map.get(), QPoint(1, 1)));
    // With no old time to keep, the item lands at midnight of the selected day.
    EXPECT_EQ(Field(undated, "date_expiry").toDateTime(), At(2005, 5, 20));
    EXPECT_EQ(f_calendar::List_count(c->List_calendar), 1);
}

TEST_F(Calendar_moving, ReorderingRenumbersTheDayAndOffersMarkAndTime) {
    const qint64 a = Add("A", At(2005, 1, 12, 9));
    const qint64 b = Add("B", At(2005, 1, 12, 9));
    const qint64 other = Add("Other day", At(2005, 1, 13, 9));
    // A marker value: renumbering 12 January must leave it alone, so a spill into the next day
    // would show.
    GLB_database->Execute("update repos set seq='555' where item_nr=?", {other});
    const qint64 marked = Add("Marked", At(2005, 1, 12, 10), "1");
    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    // The first item is the anchor, the flag says before (true) or after (false), and the last
    // item is the one moved. B goes before A, giving 001 and 002.
    c->Reorder_item(a, true, b);
    EXPECT_EQ(Field(b, "seq").toString(), "001");
    EXPECT_EQ(Field(a, "seq").toString(), "002");
    EXPECT_EQ(Field(other, "seq").toString(), "555");
    // A and B have the same mark and time, so there is nothing to ask.
    EXPECT_TRUE(answers.messages.isEmpty());
    // One answer for the mark and one for the time, asked in that order. The moved item takes over
    // both values from the anchor.
    answers.answer_msg(Mb::yes);
    answers.answer_msg(Mb::yes);
    c->Reorder_item(a, false, marked);
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.messages[0], "Do you want to change the 'mark' field from '1' to empty?");
    EXPECT_EQ(answers.messages[1], "Do you want to change the expiration time from '10:00' to '09:00'?");
    EXPECT_EQ(Field(marked, "mark").toString(), "");
    EXPECT_EQ(Field(marked, "date_expiry").toDateTime(), At(2005, 1, 12, 9));
    EXPECT_EQ(Field(marked, "seq").toString(), "003");
    // An item dropped on itself stays.
    c->Reorder_item(a, true, a);
    EXPECT_EQ(answers.messages.size(), 2);
}

}  // namespace

namespace {

TEST_F(Calendar_moving, LookupListsOfferMarksAndCategoriesOfDatedItems) {
    Add("x", At(2005, 1, 12, 9), "urgent");
    Test_item undated{"Agenda", "Undated cat", "y"};
    undated.mark = "never";
    db.add_item(undated);
    // The mark "never" is missing because its item has no expiry; 1, 2 and 3 are offered although
    // no item uses them.
    EXPECT_EQ(Lookup_entries("mark_edit", *GLB_database),
              (QStringList{"   (exit)", "   (clear)", "1", "2", "3", "urgent"}));
    EXPECT_EQ(Lookup_entries("mark_filter", *GLB_database),
              (QStringList{"   (exit)", "   (clear)", "1", "2", "3", "NOT 3", "urgent", "NOT urgent"}));
    EXPECT_EQ(Lookup_entries("cat_filter", *GLB_database), (QStringList{"   (exit)", "   (clear)", "work"}));

    f_calendar* c = Open();
    ASSERT_NE(c, nullptr);
    c->t_mark_filter->setText("2");
    c->Build_lookup_list("mark_filter");
    // isVisibleTo asks whether the list would show if the window did, so the check doesn't depend
    // on the window being on screen.
    ASSERT_TRUE(c->List1->isVisibleTo(c));
    // Row 0 is the exit entry: it closes the list and leaves the filter at "2".
    c->List1->setCurrentRow(0);
    c->List1_Click();
    EXPECT_EQ(c->t_mark_filter->text(), "2");
    EXPECT_FALSE(c->List1->isVisibleTo(c));
    c->Build_lookup_list("mark_filter");
    // Counting from the exit entry at 0, row 5 is "NOT 3".
    c->List1->setCurrentRow(5);
    c->List1_Click();
    EXPECT_EQ(c->t_mark_filter->text(), "NOT 3");
    c->Build_lookup_list("cat_filter");
    c->List1->setCurrentRow(1);
    c->List1_Click();
    EXPECT_EQ(c->t_cat_filter->text(), "");
    // A second press of a lookup button closes the open drop-down.
    c->Build_lookup_list("cat_edit");
    // The second press closes the list even though it names a different one; it does not switch to
    // the marks.
    c->Build_lookup_list("mark_edit");
    EXPECT_FALSE(c->List1->isVisibleTo(c));
}

}  // namespace
