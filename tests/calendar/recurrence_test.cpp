/*
 * Pins down how a recurring item moves to its next date. The date arithmetic of Next_occurrence is
 * checked first, against tables of dates, codes and present times. Fixtures then open a temporary
 * database as GLB_database, start the clock at noon on 18 January 2005 and renew stored rows. The
 * code sits in item_id: "+M" marks the live row, "^+M" the past occurrence that is kept. These
 * tests add rows, run the renewal and read the table back, while a scripted answerer collects the
 * messages shown.
 */
#include "calendar/recurrence.h"

#include <gtest/gtest.h>

#include <ctime>

#include "core/database.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// Without hours the time is midnight, so At(2005, 1, 18) is earlier than the fixtures' noon of the
// same day.
QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

TEST(Next_occurrence, SteppingRule) {
    // The rule under test: one step in any case, then more while the expiry is earlier than now.
    // The reminder does not decide when to stop: in the row with expiry 1 March 2005 9:00 the new
    // reminder, 8:00 that day, is already an hour past. An invalid want_remind means that no
    // reminder may appear.
    struct Case {
        QDateTime expiry, remind;
        QString code;
        QDateTime now, want_expiry, want_remind;
    };
    // If the month reached lacks the day, the date goes on to the following month and keeps its
    // day: 31 January plus a month skips February and gives 31 March, and 29 February 2024 plus a
    // year gives 29 March 2025. Days may have fractions: 1.5 days after 18 January 11:00 is 36
    // hours, so 19 January 23:00. M and Y work in either case.
    const Case cases[] = {
        // Ten days overdue with a weekly step: two steps.
        {At(2005, 1, 8, 10), At(2005, 1, 8, 9), "+7", At(2005, 1, 18, 12), At(2005, 1, 22, 10), At(2005, 1, 22, 9)},
        {At(2005, 1, 18, 11), At(2005, 1, 18, 10), "+1.5", At(2005, 1, 18, 12), At(2005, 1, 19, 23),
         At(2005, 1, 19, 22)},
        {At(2005, 3, 15, 10, 30), At(2005, 3, 14, 10, 30), "+M", At(2005, 3, 20), At(2005, 4, 15, 10, 30),
         At(2005, 4, 14, 10, 30)},
        {At(2005, 1, 31), At(2005, 1, 30), "+m", At(2005, 2, 1), At(2005, 3, 31), At(2005, 3, 30)},
        {At(2005, 1, 1), QDateTime(), "+M", At(2005, 1, 2), At(2005, 2, 1), QDateTime()},
        {At(2024, 2, 29), At(2024, 2, 29), "+Y", At(2024, 3, 1), At(2025, 3, 29), At(2025, 3, 29)},
        {At(2023, 3, 1), At(2023, 3, 1), "+y", At(2023, 3, 2), At(2024, 3, 1), At(2024, 3, 1)},
        // A reminder whose day the next month lacks keeps its distance to the expiry: never after it.
        {At(2005, 2, 1, 9), At(2005, 1, 31, 9), "+M", At(2005, 2, 1, 9), At(2005, 3, 1, 9), At(2005, 2, 28, 9)},
        {At(2005, 3, 1, 9), At(2005, 1, 29, 8), "+M", At(2005, 3, 1, 9), At(2005, 4, 1, 9), At(2005, 3, 1, 8)},
        {At(2004, 3, 1), At(2004, 2, 29, 20), "+Y", At(2004, 3, 1), At(2005, 3, 1), At(2005, 2, 28, 20)},
        // An expiry whose day the next month lacks takes its reminder along.
        {At(2005, 1, 31, 10), At(2005, 1, 15, 10), "+M", At(2005, 2, 1), At(2005, 3, 31, 10), At(2005, 3, 15, 10)},
        // Many months behind: steps until the present is reached.
        {At(2004, 1, 10), At(2004, 1, 9), "+M", At(2005, 1, 18), At(2005, 2, 10), At(2005, 2, 9)},
        // A step that lands exactly on now is not earlier than now.
        {At(2005, 1, 11, 12), At(2005, 1, 11, 12), "+7", At(2005, 1, 18, 12), At(2005, 1, 18, 12), At(2005, 1, 18, 12)},
        // Not yet due still moves one step.
        {At(2005, 2, 1), At(2005, 1, 31), "+1", At(2005, 1, 18), At(2005, 2, 2), At(2005, 2, 1)},
        {At(1900, 1, 1), At(1900, 1, 1), "+1", At(2005, 1, 18, 12), At(2005, 1, 19), At(2005, 1, 19)},
    };
    for (const Case& c : cases) {
        const auto next = Next_occurrence(c.expiry, c.remind, c.code, c.now);
        // An ASSERT, because the checks below dereference next. The expiry is printed as well,
        // since codes such as "+M" stand in several rows.
        ASSERT_TRUE(next.has_value()) << c.code.toStdString() << " " << c.expiry.toString().toStdString();
        EXPECT_EQ(next->expiry, c.want_expiry) << c.code.toStdString() << " " << c.expiry.toString().toStdString();
        EXPECT_EQ(next->remind, c.want_remind) << c.code.toStdString() << " " << c.expiry.toString().toStdString();
    }
}

TEST(Next_occurrence, CodesThatNameNoStep) {
    const QDateTime e = At(2005, 1, 1), now = At(2005, 1, 18);
    // A step needs a leading plus and a finite amount above zero. Very small amounts are refused
    // too: 0.0001 days is 8.64 seconds, and 1e-9 days is less than a tenth of a millisecond, which
    // would never carry a date up to now. "^+7" is the mark of a kept occurrence and must not
    // recur.
    for (const char* code : {"", "7", "^+7", "+", "+X", "+0", "+-3", "+1e-9", "+0.0001", "+nan", "+inf"})
        EXPECT_FALSE(Next_occurrence(e, e, code, now).has_value()) << code;
    // Without an expiry there is nothing to step from, even if the code and the reminder are
    // valid.
    EXPECT_FALSE(Next_occurrence(QDateTime(), e, "+7", now).has_value());
}

// A step so long that milliseconds overflow once led round to year -292,275,000.
TEST(Next_occurrence, StepsThatLeaveTheRangeOfDatesNameNoStep) {
    const QDateTime e = At(2005, 1, 1), now = At(2005, 1, 18);
    // Two limits are crossed here. 1e12 days is 8.64e19 milliseconds, more than a signed 64-bit
    // number holds, while 4000000 days fits with ease but would end beyond the year 12900.
    for (const char* code : {"+1e12", "+1e15", "+9.3e18", "+4000000", "+1e300"})
        EXPECT_FALSE(Next_occurrence(e, e, code, now).has_value()) << code;
    // Just inside the range: one step of 2900000 days passes now at once and must still give an
    // exact date.
    const auto longest = Next_occurrence(e, QDateTime(), "+2900000", now);
    ASSERT_TRUE(longest.has_value());
    EXPECT_EQ(longest->expiry.date(), QDate(9944, 12, 7));
}

// Renews rows of a real table. Within this namespace the fixture hides the global Renewal, the
// result type of the quiet renewal, which therefore has to be written ::Renewal.
class Renewal : public ::testing::Test {
protected:
    void SetUp() override { db.open_as_glb(); }

    // A copy of the columns that a renewal could lose or change. The notified date stays a
    // QVariant so that Null can be told from a date.
    struct Row {
        qint64 nr;
        QString item_id;
        QDateTime expiry, remind;
        QVariant notified;
        QString mark, seq;
        QDateTime date_ref;
        QString collection, cat, title, content;
    };
    std::vector<Row> Rows() {
        std::vector<Row> rows;
        // The order matters to the callers: the past occurrence has the earlier expiry and comes
        // as rows[0], its successor as rows[1].
        const auto rs = GLB_database->OpenRecordset("select * from repos order by date_expiry");
        for (; !rs->Eof(); rs->MoveNext())
            rows.push_back({rs->Field("item_nr").toLongLong(), rs->Field("item_id").toString(),
                            rs->Field("date_expiry").toDateTime(), rs->Field("date_remind").toDateTime(),
                            rs->Field("date_notified"), rs->Field("mark").toString(), rs->Field("seq").toString(),
                            rs->Field("date_ref").toDateTime(), rs->Field("collection").toString(),
                            rs->Field("cat").toString(), rs->Field("item_title").toString(),
                            rs->Field("item_content").toString()});
        return rows;
    }

    // Members are built in this order and destroyed in reverse, so the database goes before the
    // clock and the environment it was used with.
    Temp_program_env env;
    Fake_clock clock{At(2005, 1, 18, 12)};
    Scripted_answerer answers;
    Temp_database db;
};

TEST_F(Renewal, FirstKeepsThePastOccurrenceLaterOnesDeleteIt) {
    Test_item it{"Agenda", "Bills", "Rent", "pay it"};
    it.item_id = "+M";
    it.mark = "red";
    it.seq = "004";
    it.date_expiry = At(2005, 1, 15, 9);
    it.date_remind = At(2005, 1, 14, 9);
    it.date_notified = At(2005, 1, 14, 9);
    it.date_ref = At(2004, 12, 1);
    const qint64 first = db.add_item(it);

    // Due since 15 January, so one month's step gives 15 February, which is past the clock's 18
    // January. With no kept occurrence yet, this row is retired by a "^" before its code, and a
    // new row takes over the plain code.
    Renew_recurring_item(first);
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].nr, first);
    EXPECT_EQ(rows[0].item_id, "^+M");
    EXPECT_EQ(rows[0].expiry, At(2005, 1, 15, 9));
    EXPECT_TRUE(rows[0].notified.isValid() && !rows[0].notified.isNull());
    EXPECT_EQ(rows[1].item_id, "+M");
    EXPECT_EQ(rows[1].expiry, At(2005, 2, 15, 9));
    EXPECT_EQ(rows[1].remind, At(2005, 2, 14, 9));
    // The notification belongs to the old occurrence. If it were copied, the new row would count
    // as already announced.
    EXPECT_TRUE(rows[1].notified.isNull());
    EXPECT_EQ(rows[1].mark, "red");
    EXPECT_EQ(rows[1].seq, "004");
    EXPECT_EQ(rows[1].date_ref, At(2004, 12, 1));
    // The next occurrence is the same item: nothing of what the user wrote is lost with the renewal.
    for (const Row& r : rows) {
        EXPECT_EQ(r.collection, "Agenda");
        EXPECT_EQ(r.cat, "Bills");
        EXPECT_EQ(r.title, "Rent");
        EXPECT_EQ(r.content, "pay it");
    }

    // The second row expires on 15 February, so the clock must pass that day before it can be
    // renewed. A "^+M" row exists by now: the renewed row is deleted, and the count stays at two.
    clock.set(At(2005, 2, 16));
    Renew_recurring_item(rows[1].nr);
    rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].nr, first);
    EXPECT_EQ(rows[1].item_id, "+M");
    EXPECT_EQ(rows[1].expiry, At(2005, 3, 15, 9));
    EXPECT_EQ(rows[1].content, "pay it");
    EXPECT_TRUE(answers.messages.isEmpty());
}

// Long contents are read from their row when asked for: the later renewal, which deletes the row, must have read
// them first.
TEST_F(Renewal, ContentsOfAnyLengthGoToTheNextOccurrence) {
    // Nothing, both sides of the step from 255 to 256 characters, and a long text.
    for (const int length : {0, 255, 256, 2000}) {
        for (const bool later : {false, true}) {
            const QString title = QStringLiteral("Gym %1 %2").arg(length).arg(later);
            // A letter outside ASCII, different for each length (the remainders by 7 are 0, 3, 4
            // and 5), so one content cannot pass for another.
            const QString content(length, QChar(u'\u00e9' + length % 7));
            Test_item it{"Agenda", "Sport", title, content};
            it.item_id = "+1";
            it.date_expiry = At(2005, 1, 17, 18);
            const qint64 nr = db.add_item(it);
            // A kept occurrence put in beforehand turns the renewal into a later one, which
            // deletes its row. Without it the renewed row itself becomes the kept one, so both
            // passes end with one row of each kind.
            if (later) {
                Test_item kept = it;
                kept.item_id = "^+1";
                kept.date_expiry = At(2005, 1, 10, 18);
                db.add_item(kept);
            }
            SCOPED_TRACE(title.toStdString());
            EXPECT_EQ(Renew_recurring_item_quietly(*GLB_database, nr), ::Renewal::renewed);
            std::vector<Row> next, kept;
            for (const Row& r : Rows()) {
                // Rows of earlier passes stay in the table; the title, made of length and pass,
                // picks out those of this one.
                if (r.title != title) continue;
                (r.item_id == "+1" ? next : kept).push_back(r);
            }
            ASSERT_EQ(next.size(), 1u);
            EXPECT_EQ(next[0].expiry, At(2005, 1, 18, 18));
            EXPECT_EQ(next[0].content, content);
            ASSERT_EQ(kept.size(), 1u);
            EXPECT_EQ(kept[0].content, content);
        }
    }
}

TEST_F(Renewal, MissingReminderStaysEmpty) {
    Test_item it{"Agenda", "x", "Walk"};
    it.item_id = "+1";
    it.date_expiry = At(2005, 1, 18, 8);
    Renew_recurring_item(db.add_item(it));
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].expiry, At(2005, 1, 19, 8));
    EXPECT_FALSE(rows[1].remind.isValid());
}

TEST_F(Renewal, AFailedInsertLeavesTheRowsAsTheyWere) {
    // Every column of every row, Null told apart from empty.
    const auto dump = [] {
        QStringList out;
        // A fixed order by number makes two dumps comparable as plain text.
        const auto rs = GLB_database->OpenRecordset("select * from repos order by item_nr");
        for (; !rs->Eof(); rs->MoveNext()) {
            QStringList fields;
            for (int i = 0; i < rs->FieldCount(); ++i) {
                const QVariant v = rs->Field(i);
                fields << rs->FieldName(i) + "=" + (v.isValid() ? v.toString() : QStringLiteral("<null>"));
            }
            out << fields.join('|');
        }
        return out.join('\n').toStdString();
    };
    Test_item rent{"Agenda", "Bills", "Rent"};
    rent.item_id = "+M";
    rent.date_expiry = At(2005, 1, 15, 9);
    rent.date_notified = At(2005, 1, 15, 9);
    Test_item gym{"Agenda", "Sport", "Gym"};
    gym.item_id = "+7";
    gym.date_expiry = At(2005, 1, 17, 18);
    Test_item gym_kept = gym;
    gym_kept.item_id = "^+7";
    gym_kept.date_expiry = At(2005, 1, 10, 18);
    // The first renewal retires its row by an update, a later one deletes it; either is undone.
    const qint64 rent_nr = db.add_item(rent);
    const qint64 gym_nr = db.add_item(gym);
    db.add_item(gym_kept);
    // Comes after the rows are added, as it would refuse them too. Updates and deletes still work,
    // so retiring the old row can succeed and has to be rolled back.
    db.execute("create trigger refuse_new_rows before insert on repos begin select raise(abort, 'refused'); end");
    const std::string before = dump();

    for (const qint64 nr : {rent_nr, gym_nr}) {
        EXPECT_THROW(Renew_recurring_item(nr), App_error) << nr;
        EXPECT_EQ(dump(), before) << nr;
        // Depth 0 shows that the failed renewal ended its own transaction; one left open would
        // enclose the next pass.
        EXPECT_EQ(GLB_database->TransactionDepth(), 0) << nr;
    }
}

TEST_F(Renewal, MissingItemAndInvalidCodeAreReported) {
    Renew_recurring_item(4711);
    Test_item it{"Books", "x", "ISBN"};
    // An ordinary identifier in the same column as the codes: it has no leading plus, so it is
    // reported and the row is not doubled.
    it.item_id = "978-3";
    it.date_expiry = At(2005, 1, 1);
    Renew_recurring_item(db.add_item(it));
    EXPECT_EQ(answers.messages, (QStringList{"Item not found", "Recurrence parameter not found or invalid."}));
    EXPECT_EQ(Rows().size(), 1u);
}

// The local time zone for the length of a scope; the tests run in UTC otherwise.
class Time_zone {
public:
    explicit Time_zone(const char* zone) {
        qputenv("TZ", zone);
        // Makes the C library read TZ again; setting the variable alone need not change a zone
        // already in use.
        tzset();
    }
    // Goes back to UTC, not to the zone found before, so these objects are not meant to be nested.
    ~Time_zone() {
        qputenv("TZ", "UTC");
        tzset();
    }
};

TEST_F(Renewal, WallClockTimesThatTheZoneSkipsAreReadWrittenAndSteppedUnchanged) {
    // Times that do not exist on the local clock of some zone: the hour skipped when summer time starts, and in
    // some zones midnight.
    const QDateTime skipped[] = {
        Wall_clock(QDate(2018, 3, 25), QTime(2, 30)),  // Europe/Berlin
        Wall_clock(QDate(2018, 11, 4), QTime(0, 0)),   // America/Sao_Paulo
        Wall_clock(QDate(2018, 3, 22), QTime(0, 30)),  // Asia/Tehran
    };
    // Each time is tried in each zone, so that it is skipped in one and ordinary in others. The
    // values are built once, before the zone changes, and must keep their reading throughout.
    for (const char* zone : {"Europe/Berlin", "America/Sao_Paulo", "Asia/Tehran", "UTC"}) {
        Time_zone tz(zone);
        for (const QDateTime& t : skipped) {
            SCOPED_TRACE(std::string(zone) + " " + t.toString(Qt::ISODate).toStdString());
            // The queries below go by title and code and would otherwise find rows of the pass
            // before.
            db.execute("delete from repos");
            EXPECT_EQ(Db_date_time(Db_date_value(t)), t);
            // Read and written back through a record set.
            Test_item plain{"Agenda", "x", "Once"};
            plain.date_expiry = t;
            db.add_item(plain);
            {
                const auto rs = GLB_database->OpenRecordset("select * from repos where item_title='Once'");
                const QDateTime read = rs->Field("date_expiry").toDateTime();
                EXPECT_EQ(read, t);
                // Equality of QDateTime compares moments; the time of day is compared too, to
                // catch a reading moved by an hour.
                EXPECT_EQ(read.time(), t.time());
                rs->Edit();
                rs->SetField("date_remind", rs->Field("date_expiry"));
                rs->SetField("mark", "seen");
                rs->Update();
            }
            // A fresh record set, so the values come from the table and not from the one just
            // edited.
            const auto again = GLB_database->OpenRecordset("select * from repos where item_title='Once'");
            EXPECT_EQ(again->Field("date_expiry").toDateTime(), t);
            EXPECT_EQ(again->Field("date_remind").toDateTime(), t);
            // Stepped onto the skipped time by each kind of recurrence.
            struct Step {
                const char* code;
                QDateTime from;
            };
            // Each start lies one step before t; for "+0.5" that is 12 hours.
            const Step steps[] = {{"+1", t.addDays(-1)},
                                  {"+7", t.addDays(-7)},
                                  {"+0.5", t.addSecs(-12 * 3600)},
                                  {"+M", t.addMonths(-1)},
                                  {"+Y", t.addYears(-1)}};
            for (const Step& s : steps) {
                // The clock stands in 2005 and the starts in 2018 or 2017, so exactly one step is
                // taken and must land on t.
                const auto next = Next_occurrence(s.from, s.from, s.code, Now());
                ASSERT_TRUE(next.has_value()) << s.code;
                EXPECT_EQ(next->expiry, t) << s.code;
                EXPECT_EQ(next->remind, t) << s.code;
            }
            Test_item due{"Agenda", "x", "Daily"};
            due.item_id = "+1";
            due.date_expiry = t.addDays(-1);
            due.date_remind = t.addDays(-1);
            // Renewed once the occurrence has come.
            const QDateTime before = clock.now();
            // The item expired a day before t. Its one step lands exactly on now, which is not
            // earlier than now, so the stepping ends there.
            clock.set(t);
            Renew_recurring_item(db.add_item(due));
            // Set back to 2005, as the next pass relies on its starts lying in the future.
            clock.set(before);
            // The retired row now has "^+1", so this finds the new one alone.
            const auto renewed = GLB_database->OpenRecordset("select * from repos where item_id='+1'");
            ASSERT_FALSE(renewed->Eof());
            EXPECT_EQ(renewed->Field("date_expiry").toDateTime(), t);
            EXPECT_EQ(renewed->Field("date_remind").toDateTime(), t);
        }
    }
    EXPECT_TRUE(answers.messages.isEmpty());
}

}  // namespace

namespace {

class Recurrence_codes : public ::testing::Test {
protected:
    void SetUp() override { db.open_as_glb(); }
    QString Item_id(qint64 nr) {
        return GLB_database->OpenRecordset("select item_id from repos where item_nr = ?", {nr})
            ->Field("item_id")
            .toString();
    }
    qint64 Count() { return GLB_database->OpenRecordset("select count(*) as n from repos")->Field("n").toLongLong(); }

    Temp_program_env env;
    Fake_clock clock{QDateTime(QDate(2005, 1, 18), QTime(12, 0))};
    Scripted_answerer answers;
    Temp_database db;
};

TEST_F(Recurrence_codes, BadCodesNameNoStepAndNeverLoop) {
    const QDateTime e(QDate(2005, 1, 1), QTime(9, 0));
    // "+1,5" shows that a comma is no decimal sign, and "+M+" that nothing may follow the letter.
    for (const char* code : {"+", "+x", "+M+", "+1e9", "+1,5", "+-1"})
        EXPECT_FALSE(Next_occurrence(e, e, code, clock.now()).has_value()) << code;
    // Far in the past with a daily step: many passes, one answer.
    const auto next = Next_occurrence(QDateTime(QDate(1901, 1, 1), QTime(9, 0)), QDateTime(), "+1", clock.now());
    ASSERT_TRUE(next.has_value());
    // About 38,000 daily steps. 18 January 9:00 is still before noon, so the answer is the 19th.
    EXPECT_EQ(next->expiry, QDateTime(QDate(2005, 1, 19), QTime(9, 0)));
}

TEST_F(Recurrence_codes, AnOccurrenceWhoseReminderAloneHasComeStaysUntilItHappens) {
    Test_item it{"Agenda", "x", "Weekly meeting"};
    it.item_id = "+7";
    it.date_expiry = QDateTime(QDate(2005, 1, 18), QTime(14, 0));
    it.date_remind = QDateTime(QDate(2005, 1, 18), QTime(11, 0));
    const qint64 nr = db.add_item(it);
    // At noon the reminder of 11:00 has passed but the meeting of 14:00 has not. Next_occurrence
    // would step even so; it is the renewal that holds back.
    Renew_recurring_item(nr);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(Item_id(nr), "+7");
    // Exactly at the expiry the occurrence counts as come.
    clock.set(QDateTime(QDate(2005, 1, 18), QTime(14, 0)));
    Renew_recurring_item(nr);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(Item_id(nr), "^+7");
}

TEST_F(Recurrence_codes, SetRecurrenceStoresOnlyCodesThatNameAStep) {
    Test_item it{"Agenda", "x", "Pay"};
    it.date_expiry = QDateTime(QDate(2005, 2, 1), QTime(9, 0));
    it.date_remind = it.date_expiry;
    const qint64 nr = db.add_item(it);
    Set_recurrence(nr, "+M");
    EXPECT_EQ(Item_id(nr), "+M");
    // An unknown letter after the plus and an empty code are dropped without a message, and the
    // stored code stays. "7", which lacks the plus, is reported below.
    Set_recurrence(nr, "+Q");
    Set_recurrence(nr, "");
    EXPECT_EQ(Item_id(nr), "+M");
    EXPECT_TRUE(answers.messages.isEmpty());
    Set_recurrence(nr, "7");
    Set_recurrence(4711, "+1");
    EXPECT_EQ(answers.messages, (QStringList{"Recurrence parameter not found or invalid.", "Item not found"}));
    EXPECT_EQ(Item_id(nr), "+M");
    // The dates do not move.
    const auto rs = GLB_database->OpenRecordset("select date_expiry from repos where item_nr = ?", {nr});
    EXPECT_EQ(rs->Field("date_expiry").toDateTime(), it.date_expiry);
}

}  // namespace
