/*
 * Runs the calendar panel's duplicate look-up, insert, row read and update against a temporary
 * database, without a window. Each test seeds rows through the Temp_database, calls the functions
 * on a second connection and reads single columns back through that connection. The look-up's
 * result is passed on to the insert: with a duplicate it overwrites that row and returns its
 * number, with std::nullopt it adds a row. The update in turn takes the row as it was read
 * beforehand, and now is fixed so that past and future expiries are known.
 */
#include "calendar/calendar_saving.h"

#include <gtest/gtest.h>

#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Hour and minute default to zero, so a date alone means midnight, the form in which the look-up
// compares days.
QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return Wall_clock(QDate(y, m, d), QTime(h, min));
}

// The panel's writes on their own connection, without a window.
class Calendar_saving_writes : public ::testing::Test {
protected:
    void SetUp() override { conn = db.open(); }

    // The reminder is set equal to the expiry, and leaving out notified stores an item whose alarm
    // is still pending. The fixed "old text" lets a test see whether the content was overwritten.
    qint64 Add(const QString& cat, const QString& title, const QDateTime& expiry, const QDateTime& notified = {}) {
        Test_item it{"Agenda", cat, title, "old text"};
        it.date_expiry = expiry;
        it.date_remind = expiry;
        it.date_notified = notified;
        return db.add_item(it);
    }
    // The column name is spliced into the SQL because a placeholder can only stand for a value, so
    // pass literals here. A missing row gives an invalid QVariant, which also answers true to
    // isNull(): a null check alone does not prove that the row exists.
    QVariant Field(qint64 nr, const char* column) {
        Recordset_ptr rs = conn->OpenRecordset(QString("select ") + column + " from repos where item_nr=?", {nr});
        return rs->Eof() ? QVariant() : rs->Field(0);
    }
    qint64 Rows() { return conn->OpenRecordset("select count(*) from repos")->Field(0).toLongLong(); }

    Temp_program_env env;
    Temp_database db;
    std::unique_ptr<Database> conn;
    const QDateTime now = At(2005, 1, 18, 12);
};

TEST_F(Calendar_saving_writes, AnInsertOverItsDuplicateKeepsTheItemAndItsAlarmWhenTheExpiryStays) {
    const qint64 kept = Add("work", "Dentist", At(2005, 1, 20), At(2005, 1, 17));
    // Category, title and expiry match the stored item, while the text and the last date differ,
    // so the insert has something to overwrite.
    Calendar_panel_values panel{"work", "Dentist", "new text", "1", At(2005, 1, 20), At(2005, 1, 19)};
    const std::optional<Calendar_duplicate> dup = Find_calendar_duplicate(*conn, "Agenda", panel);
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->item_nr, kept);
    EXPECT_EQ(Write_calendar_insert(*conn, "Agenda", panel, dup, now), kept);
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Field(kept, "item_content").toString(), "new text");
    EXPECT_EQ(Field(kept, "date_notified").toDateTime(), At(2005, 1, 17)) << "same expiry: the alarm stays as it was";

    // The look-up compares with midnight of the panel's day: another hour that day finds the item, another day not.
    panel.expiry = At(2005, 1, 20, 9);
    EXPECT_TRUE(Find_calendar_duplicate(*conn, "Agenda", panel));
    panel.expiry = At(2005, 1, 21, 9);
    EXPECT_FALSE(Find_calendar_duplicate(*conn, "Agenda", panel));
    // A new title that day is a new item, with its alarm pending.
    panel.title = "Dentist again";
    const qint64 added = Write_calendar_insert(*conn, "Agenda", panel, std::nullopt, now);
    EXPECT_NE(added, kept);
    EXPECT_TRUE(Field(added, "date_notified").isNull());
    EXPECT_EQ(Field(added, "collection").toString(), "Agenda");
}

TEST_F(Calendar_saving_writes, ATitleTakenOnAnotherDayIsANewItemBesideTheFirst) {
    const qint64 first = Add("work", "Dentist", At(2005, 1, 20));
    const Calendar_panel_values panel{"work", "Dentist", "x", "", At(2005, 1, 25), At(2005, 1, 25)};
    ASSERT_FALSE(Find_calendar_duplicate(*conn, "Agenda", panel));
    const qint64 added = Write_calendar_insert(*conn, "Agenda", panel, std::nullopt, now);
    EXPECT_NE(added, first);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Field(first, "date_expiry").toDateTime(), At(2005, 1, 20));
    // The insert has to end whatever transaction it starts before it returns.
    EXPECT_FALSE(Transaction::Any_open());
}

// The panel's look-up finds the item of its day by name: every letter's case folded, composed or not.
TEST_F(Calendar_saving_writes, TheDuplicateOfADayIsFoundWhateverTheCaseOfAnyLetter) {
    const qint64 kept = Add(QString::fromUtf8("Büro"), QString::fromUtf8("Öl wechseln"), At(2005, 1, 20));
    Calendar_panel_values panel{
        QString::fromUtf8("BÜRO"), QString::fromUtf8("öl WECHSELN"), "", "", At(2005, 1, 20), At(2005, 1, 20)};
    // The collection is given in lower case here, though the item is stored under "Agenda": its
    // name is matched without regard to case too.
    std::optional<Calendar_duplicate> dup = Find_calendar_duplicate(*conn, "agenda", panel);
    ASSERT_TRUE(dup);
    EXPECT_EQ(dup->item_nr, kept);
    // Folding case does not strip marks: a plain O is another letter than Ö, so this title is not
    // a duplicate.
    panel.title = QString::fromUtf8("Ol wechseln");
    EXPECT_FALSE(Find_calendar_duplicate(*conn, "Agenda", panel));
    // O followed by the combining diaeresis U+0308 is the decomposed spelling of Ö and has to
    // match the composed one in the row.
    panel.title = QString::fromUtf8("O\u0308l wechseln");
    EXPECT_TRUE(Find_calendar_duplicate(*conn, "Agenda", panel));
    panel.expiry = At(2005, 1, 21);
    EXPECT_FALSE(Find_calendar_duplicate(*conn, "Agenda", panel));
}

TEST_F(Calendar_saving_writes, AnUpdateWritesThePanelAndFindsARowGoneMeanwhile) {
    const qint64 nr = Add("work", "Review", At(2005, 1, 10), At(2005, 1, 10));
    const std::optional<Calendar_stored_row> stored = Read_calendar_row(*conn, nr);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->collection, "Agenda");
    const Calendar_panel_values later{"home", "Review", "read it", "2", At(2005, 2, 1), At(2005, 1, 31)};
    // The expiry moves from 10 January, before now, to 1 February, after it, which is what clears
    // the mark of the alarm already given.
    ASSERT_TRUE(Write_calendar_update(*conn, nr, later, *stored, now));
    EXPECT_EQ(Field(nr, "cat").toString(), "home");
    EXPECT_EQ(Field(nr, "date_expiry").toDateTime(), At(2005, 2, 1));
    EXPECT_TRUE(Field(nr, "date_notified").isNull()) << "moved into the future: announced again when it comes";

    conn->Execute("delete from repos where item_nr=?", {nr});
    EXPECT_FALSE(Read_calendar_row(*conn, nr));
    // The copy read earlier is still in hand, but its row is gone: the update reports false and
    // must not bring the item back, hence the count of zero.
    EXPECT_FALSE(Write_calendar_update(*conn, nr, later, *stored, now));
    EXPECT_EQ(Rows(), 0);
}

}  // namespace
