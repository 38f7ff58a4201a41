#include "calendar/due_check.h"

#include <gtest/gtest.h>

#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/params.h"
#include "core/sounds.h"
#include "support/recording_player.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

class Due_check : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_edition_state(true);
        Reset_collections_state();
        Reset_general_prefs_state();
        Reset_due_check_state();
        db.open_as_glb();
        Set_open_calendar_handler([this] { ++calendar_opened; });
    }
    void TearDown() override { Set_open_calendar_handler(nullptr); }

    qint64 Add(const QString& title, const QDateTime& expiry, const QDateTime& remind = {},
               const QDateTime& notified = {}, const QString& item_id = {}, const QString& cat = "work") {
        Test_item it{"Agenda", cat, title};
        it.date_expiry = expiry;
        it.date_remind = remind;
        it.date_notified = notified;
        it.item_id = item_id;
        return db.add_item(it);
    }
    bool Notified(qint64 nr) {
        const auto rs = GLB_database->OpenRecordset("select date_notified from repos where item_nr = ?", {nr});
        return !rs->Field("date_notified").isNull() && rs->Field("date_notified").isValid();
    }

    Temp_program_env env;
    Fake_clock clock{At(2005, 1, 18, 12)};
    Scripted_answerer answers;
    Recording_player player;
    Temp_database db;
    int calendar_opened = 0;
};

// Past rows that were announced long ago are not read; only whether anything is due at all. A file without the small
// indexes of what is pending (it could not be upgraded) is read without them, with the same answers.
TEST_F(Due_check, OnlyPastRowsTellTheCalendarToOpenAndAFileWithoutTheSmallIndexesWorksAlike) {
    Add("Told before", At(2005, 1, 10), {}, At(2005, 1, 10));
    Check_expired_items(true);
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(calendar_opened, 1);
    GLB_database->Execute("drop index repos_pending_remind");
    GLB_database->Execute("drop index repos_pending_expiry");
    const qint64 fresh = Add("Meeting", At(2005, 1, 18, 11));
    Check_expired_items(false);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("- Meeting"));
    EXPECT_TRUE(Notified(fresh));
}

TEST_F(Due_check, AnnouncesEachNewlyDueTitleOnceAndMarksEveryRow) {
    const qint64 a = Add("Meeting", At(2005, 1, 18, 11));
    const qint64 b = Add("MEETING", At(2005, 1, 20), At(2005, 1, 18, 9), {}, {}, "home");
    const qint64 c = Add("Meeting with Bob", At(2005, 1, 17));
    const qint64 later = Add("Later", At(2005, 1, 19), At(2005, 1, 18, 13));
    const qint64 old = Add("Told before", At(2005, 1, 10), {}, At(2005, 1, 10));

    Check_expired_items(false);
    ASSERT_EQ(answers.messages.size(), 1);
    const QString text = answers.messages[0];
    EXPECT_TRUE(text.startsWith("Events expired or to be reminded: \r\n\r\n- "));
    EXPECT_EQ(text.count("\r\n- "), 2);
    EXPECT_TRUE(text.contains("\r\n- Meeting with Bob"));
    EXPECT_FALSE(text.contains("Told before"));
    for (qint64 nr : {a, b, c}) EXPECT_TRUE(Notified(nr)) << nr;
    EXPECT_FALSE(Notified(later));
    EXPECT_TRUE(Notified(old));
    EXPECT_EQ(calendar_opened, 1);

    // The next minute announces nothing again.
    Check_expired_items(false);
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(calendar_opened, 1);

    clock.advance_ms(3600 * 1000);
    Check_expired_items(false);
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_EQ(answers.messages[1], "Events expired or to be reminded: \r\n\r\n- Later");
}

// A run with the clock a year ahead marked the due items as announced then; back on the right clock, those marks
// count as not given, and the items are announced (and marked anew) at their time.
TEST_F(Due_check, AMarkLaterThanNowCountsAsNotGiven) {
    const qint64 past = Add("Dentist", At(2005, 1, 17), {}, At(2006, 1, 18, 12));
    const qint64 coming = Add("Tax return", At(2005, 3, 1), {}, At(2006, 1, 18, 12));
    const qint64 reminded = Add("Birthday", At(2005, 4, 1), At(2005, 1, 18, 9), At(2006, 1, 18, 12));
    Check_expired_items(false);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains("- Dentist"));
    EXPECT_TRUE(answers.messages[0].contains("- Birthday"));
    EXPECT_FALSE(answers.messages[0].contains("Tax return"));
    const auto mark = [](qint64 nr) {
        return GLB_database->OpenRecordset("select date_notified from repos where item_nr = ?", {nr})
            ->Field("date_notified")
            .toDateTime();
    };
    EXPECT_EQ(mark(past), At(2005, 1, 18, 12));
    EXPECT_EQ(mark(reminded), At(2005, 1, 18, 12));

    // The clock moved ahead and back while the program runs: ahead, the marks lie before now and stay given.
    clock.set(At(2006, 1, 18, 13));
    Check_expired_items(false);
    EXPECT_EQ(answers.messages.size(), 1);
    clock.set(At(2005, 3, 1, 9));
    Check_expired_items(false);
    ASSERT_EQ(answers.messages.size(), 2);
    EXPECT_TRUE(answers.messages[1].contains("- Tax return"));
    EXPECT_FALSE(answers.messages[1].contains("Dentist"));
    EXPECT_EQ(mark(coming), At(2005, 3, 1, 9));
    Check_expired_items(false);
    EXPECT_EQ(answers.messages.size(), 2) << "announced once on the right clock";
}

TEST_F(Due_check, StartupOpensTheCalendarForDueItemsAnnouncedBefore) {
    Add("Told before", At(2005, 1, 10), {}, At(2005, 1, 10));
    Check_expired_items(false);
    EXPECT_EQ(calendar_opened, 0);
    Check_expired_items(true);
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(calendar_opened, 1);
}

TEST_F(Due_check, NothingDueOpensNothingEvenAtStartup) {
    Add("Future", At(2005, 2, 1), At(2005, 1, 30));
    Check_expired_items(true);
    EXPECT_EQ(calendar_opened, 0);
    EXPECT_TRUE(answers.messages.isEmpty());
}

TEST_F(Due_check, DisabledAgendaChecksNothing) {
    const qint64 a = Add("Due", At(2005, 1, 1), {}, {}, "+7");
    GLB_collection_enabled[1] = false;
    Check_expired_items(true);
    EXPECT_FALSE(Notified(a));
    EXPECT_EQ(calendar_opened, 0);
    EXPECT_EQ(Query_count("select * from repos"), 1);
}

TEST_F(Due_check, ExpirySoundDefaultIsStoredAndNoneIsSilent) {
    const QString wav = env.write_file("expired.wav", "RIFF");
    Add("Due", At(2005, 1, 1));
    Check_expired_items(false);
    EXPECT_EQ(Get_gen_param("sound_path_expirations"), wav);
    ASSERT_EQ(player.played, QStringList{wav});
    EXPECT_EQ(player.modes[0], Sound_mode::wait);

    Set_gen_param("sound_path_expirations", "NONE");
    Add("Due again", At(2005, 1, 2));
    Check_expired_items(false);
    EXPECT_EQ(player.played.size(), 1);
    EXPECT_EQ(answers.messages.size(), 2);
}

TEST_F(Due_check, RenewsRecurringRowsAndKeepsGoingAfterAFailure) {
    Add("Weekly", At(2005, 1, 17, 10), At(2005, 1, 17, 9), At(2005, 1, 17, 9), "+7");
    // A step of zero days names no step: it must neither hang nor change anything.
    Add("Broken", At(2005, 1, 16), {}, {}, "+0");
    Check_expired_items(false);
    EXPECT_EQ(Query_count("select * from repos where item_title = 'Weekly' and item_id = '+7' and date_expiry = "
                          "cvdate('2005/01/24 10:00:00')"),
              1);
    EXPECT_EQ(Query_count("select * from repos where item_title = 'Weekly' and item_id = '^+7'"), 1);
    EXPECT_EQ(Query_count("select * from repos where item_title = 'Broken'"), 1);
    EXPECT_EQ(answers.messages, QStringList{"Events expired or to be reminded: \r\n\r\n- Broken"});
}

// A renewal that fails leaves its item as it was, announced; the failures of a check make one message, not one box
// per item, and the next minute tells them no more.
TEST_F(Due_check, FailedRenewalsLeaveTheirItemsAsTheyWereAndAreToldOnce) {
    const qint64 a = Add("Gym A", At(2005, 1, 17, 18), {}, {}, "+1");
    const qint64 b = Add("Gym B", At(2005, 1, 17, 18), {}, {}, "+1");
    const qint64 walk = Add("Walk", At(2005, 1, 17, 18), {}, {}, "+1");
    db.execute(
        "create trigger refuse_gym before insert on repos when substr(new.item_title, 1, 3) = 'Gym' begin "
        "select raise(abort, 'refused'); end");
    Check_expired_items(true);
    ASSERT_EQ(answers.messages.size(), 2) << answers.messages.join(" | ").toStdString();
    EXPECT_TRUE(answers.messages[0].startsWith("Error ")) << answers.messages[0].toStdString();
    EXPECT_TRUE(answers.messages[0].contains("2 recurring items were not renewed"))
        << answers.messages[0].toStdString();
    for (const char* title : {"Gym A", "Gym B", "Walk"}) EXPECT_TRUE(answers.messages[1].contains(title)) << title;
    for (const qint64 nr : {a, b, walk}) EXPECT_TRUE(Notified(nr)) << nr;
    EXPECT_EQ(Query_count("select * from repos where substr(item_title, 1, 3) = 'Gym' and item_id = '+1'"), 2);
    EXPECT_EQ(Query_count("select * from repos where substr(item_title, 1, 3) = 'Gym'"), 2);
    EXPECT_EQ(Query_count("select * from repos where item_title = 'Walk'"), 2);
    EXPECT_EQ(calendar_opened, 1);
    Check_expired_items(false);
    EXPECT_EQ(answers.messages.size(), 2) << answers.messages.join(" | ").toStdString();
}

TEST_F(Due_check, AKeptPastOccurrenceIsNoLongerRecurringAndStaysQuiet) {
    // The series renewed before: its past occurrence keeps "^" in front of the code, the next one is ahead.
    const qint64 kept = Add("Weekly", At(2005, 1, 10, 10), At(2005, 1, 10, 9), At(2005, 1, 10, 9), "^+7");
    Add("Weekly", At(2005, 1, 24, 10), At(2005, 1, 24, 9), {}, "+7");
    for (int minute = 0; minute < 3; ++minute) {
        Check_expired_items(false);
        clock.advance_ms(60 * 1000);
    }
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(" | ").toStdString();
    EXPECT_EQ(Query_count("select * from repos"), 2) << "nothing renewed";
    EXPECT_EQ(Query_count("select * from repos where item_nr = " + QString::number(kept) + " and item_id = '^+7'"), 1);
    EXPECT_EQ(calendar_opened, 0);
}

TEST_F(Due_check, ACallDuringTheMessageReturnsAtOnce) {
    Add("Due", At(2005, 1, 1));
    struct Reentrant : Scripted_answerer {
        int nested_messages = -1;
        int msg_box(const Msg_request& r) override {
            const int before = static_cast<int>(messages.size());
            Scripted_answerer::msg_box(r);
            if (nested_messages < 0) {
                Check_expired_items(false);
                nested_messages = static_cast<int>(messages.size()) - before - 1;
            }
            return Mb::ok;
        }
    } reentrant;
    Check_expired_items(false);
    EXPECT_EQ(reentrant.nested_messages, 0);
    EXPECT_EQ(reentrant.messages.size(), 1);
}

}  // namespace

namespace {

QString Plan(Database& db, const QString& sql) {
    QStringList plan;
    const auto rs = db.OpenRecordset("EXPLAIN QUERY PLAN " + sql);
    for (; !rs->Eof(); rs->MoveNext()) plan << rs->Field(rs->FieldCount() - 1).toString();
    return plan.join(" | ");
}

// The check runs at every start and every minute: it finds the rows it acts on in the two small indexes of what is
// not announced or recurs, and whether anything is due in the indexes of the dates, without reading the past.
TEST(Due_check_query, ReadsOnlyTheIndexesOfBothDates) {
    Temp_database db;
    const auto conn = db.open();
    const QString text = Plan(*conn, Due_items_sql());
    EXPECT_EQ(text.count("USING INDEX repos_pending_remind"), 1) << text.toStdString();
    EXPECT_EQ(text.count("USING INDEX repos_pending_expiry"), 1) << text.toStdString();
    EXPECT_EQ(text.count("USING INDEX repos_notified"), 1) << text.toStdString();
    EXPECT_FALSE(text.contains("SCAN TABLE")) << text.toStdString();
    const QString any = Plan(*conn, Any_due_item_sql());
    EXPECT_FALSE(any.contains("SCAN TABLE")) << any.toStdString();
}

}  // namespace

namespace {

TEST_F(Due_check, FiveThousandDueItemsGiveOneMessageOfBoundedLength) {
    db.execute(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) insert into repos "
        "(collection, cat, item_title, date_expiry) select 'Agenda', 'bulk', 'Due ' || i, 38000 from n");
    Check_expired_items(false);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0].count("\r\n- "), 31);
    EXPECT_TRUE(answers.messages[0].endsWith("\r\n- ... (4970 more)"));
    EXPECT_EQ(Query_count("select * from repos where date_notified is null"), 0);
    EXPECT_EQ(calendar_opened, 1);
}

// The marks are written a batch at a time: a write that fails in the second batch keeps the first batch's marks, and
// the message names just the items marked, so the others come again at the next check.
TEST_F(Due_check, AWriteThatFailsInTheSecondBatchKeepsTheFirstBatchMarkedAndTold) {
    db.execute(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1200) insert into repos "
        "(collection, cat, item_title, date_expiry) select 'Agenda', 'bulk', 'Due ' || i, 38000 from n");
    // The disk fills up a hundred items into the second batch.
    db.execute(
        "create trigger full_disk before update of date_notified on repos when "
        "(select count(*) from repos where date_notified is not null) >= 600 begin select raise(abort, 'disk full'); "
        "end");
    Check_expired_items(false);
    const qint64 marked = Query_count("select * from repos where date_notified is not null");
    EXPECT_EQ(marked, 500);
    ASSERT_EQ(answers.messages.size(), 2) << answers.messages.join(" | ").toStdString();
    EXPECT_TRUE(answers.messages[0].contains("disk full")) << answers.messages[0].toStdString();
    const QString& told = answers.messages[1];
    const qsizetype listed = told.count("\r\n- ") - 1;
    ASSERT_TRUE(told.endsWith(" more)")) << told.toStdString();
    const qint64 more = told.section("(", -1).section(" ", 0, 0).toLongLong();
    EXPECT_EQ(listed + more, marked) << told.toStdString();
}

}  // namespace
