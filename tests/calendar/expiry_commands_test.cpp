/*
 * These tests check the commands that move expiry dates to today, end or ask for a recurrence,
 * open random views of due items and store the switch that hides today's expired ones. The pure
 * helpers run as plain tests. The others share a fixture with a database, a clock standing at
 * 10:00 on 8 January 2005, scripted answers and a count of change announcements. A typical test
 * adds items, runs one command, then reads back the stored fields, the messages shown and that
 * count. Answers must be queued before the command that asks for them.
 */
#include "calendar/expiry_commands.h"

#include "calendar_fixture.h"
#include "core/params.h"

namespace {

TEST(Expiry_today_rule, KeepsTheTimeOfDayAndLandsOnToday) {
    struct Case {
        QDateTime expiry;
        QDateTime expected;
    };
    const QDate today(2005, 1, 8);
    // Rounding the distance to the nearest whole day would fail here: 2.4 days behind would move
    // two days and 2.6 ahead three, both landing on 7 January. The 23:59 row guards the same edge,
    // being almost a full day past midnight yet needing no move.
    const Case cases[] = {
        {At(2005, 1, 5, 14, 30), At(2005, 1, 8, 14, 30)},   // 2.4 days behind: three days on
        {At(2005, 1, 10, 14, 30), At(2005, 1, 8, 14, 30)},  // 2.6 days ahead: two days back
        {At(2005, 1, 8), At(2005, 1, 8)},                   // today at midnight stays
        {At(2005, 1, 8, 23, 59), At(2005, 1, 8, 23, 59)},
        {At(1999, 12, 31, 6), At(2005, 1, 8, 6)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expiry_today(c.expiry, today), c.expected) << c.expiry.toString().toStdString();
}

using Expiry_commands = Calendar_test;

TEST_F(Expiry_commands, ItemMovesToTodayAndKeepsItsNotifiedDateEvenWhenAhead) {
    const qint64 nr = Add("Dentist", At(2005, 1, 5, 18), At(2005, 1, 5, 17));
    Set(nr, "date_notified", At(2005, 1, 5, 17));
    ASSERT_TRUE(Set_item_expiry_today(nr));
    EXPECT_EQ(Date(nr, "date_expiry"), At(2005, 1, 8, 18));
    // The reminder does not keep its one-hour lead: it was 17:00 for an 18:00 expiry and becomes
    // equal to the new expiry.
    EXPECT_EQ(Date(nr, "date_remind"), At(2005, 1, 8, 18));
    EXPECT_EQ(Date(nr, "date_notified"), At(2005, 1, 5, 17));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Expiry_commands, MissingItemSaysSoAndChangesNothing) {
    EXPECT_FALSE(Set_item_expiry_today(999));
    EXPECT_EQ(answers.messages, QStringList{"Item not found"});
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(Expiry_commands, ListMovesItsItemsAndAnnouncesThoseAheadAgain) {
    const qint64 morning = Add("Morning", At(2005, 1, 5, 9));      // today 09:00 lies behind 10:00
    const qint64 evening = Add("Evening", At(2005, 1, 5, 18));     // today 18:00 lies ahead
    const qint64 kept = Add("Kept", At(2005, 1, 5, 9), {}, "+x");  // a mark beginning with "+" keeps the item
    const qint64 marked = Add("Marked", At(2005, 1, 6, 11), {}, "1");
    // Every item starts with a notified date, so an empty one afterwards can only have been
    // cleared by the command.
    for (qint64 nr : {morning, evening, kept, marked}) Set(nr, "date_notified", At(2005, 1, 5, 9));

    // Three of five count: the "+" mark holds one back, and the unknown number 4242 is passed over
    // without a message, unlike in the single-item command.
    EXPECT_EQ(Set_list_expiry_today({morning, evening, kept, marked, 4242}), 3);
    EXPECT_EQ(Date(morning, "date_expiry"), At(2005, 1, 8, 9));
    EXPECT_EQ(Date(morning, "date_notified"), At(2005, 1, 5, 9));
    EXPECT_EQ(Date(evening, "date_expiry"), At(2005, 1, 8, 18));
    EXPECT_EQ(Date(evening, "date_remind"), At(2005, 1, 8, 18));
    // 18:00 is still to come, so the notified date is cleared; the single-item command keeps it in
    // the same situation.
    EXPECT_FALSE(Date(evening, "date_notified").isValid());
    EXPECT_EQ(Date(kept, "date_expiry"), At(2005, 1, 5, 9));
    EXPECT_EQ(Date(marked, "date_expiry"), At(2005, 1, 8, 11));
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Expiry_commands, ItemsWithoutAMarkAreMovedToo) {
    const qint64 nr = Add("No mark", At(2005, 1, 2, 12));
    // In SQL a comparison with null is not true, so a filter that merely excludes marks beginning
    // with "+" would lose this row.
    Set(nr, "mark", QVariant());
    EXPECT_EQ(Set_list_expiry_today({nr}), 1);
    EXPECT_EQ(Date(nr, "date_expiry"), At(2005, 1, 8, 12));
}

TEST_F(Expiry_commands, AListWhoseSecondWriteFailsChangesNothing) {
    const qint64 a = Add("A", At(2005, 1, 3, 9));
    const qint64 b = Add("B", At(2005, 1, 4, 9));
    // The trigger lets A's update through and aborts B's. In SQLite an abort undoes only the
    // statement it stops, so an earlier separate write to A has to be rolled back by the command.
    db.execute(
        "create trigger refuse_b before update on repos when new.item_title = 'B' begin select "
        "raise(abort, 'refused'); end");
    EXPECT_EQ(Set_list_expiry_today({a, b}), 0);
    EXPECT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(Date(a, "date_expiry"), At(2005, 1, 3, 9));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(Expiry_commands, EmptyListSaysSo) {
    EXPECT_EQ(Set_list_expiry_today({}), 0);
    EXPECT_EQ(answers.messages, QStringList{"No items in list."});
    EXPECT_EQ(changed.count(), 0);
}

TEST(Items_listed, ReadsTheNumbersBetweenBlanks) {
    // Leading zeros are padding, not an octal prefix: "00000012" gives 12.
    EXPECT_EQ(Parse_items_listed("00000012 00000345"), (QList<qint64>{12, 345}));
    EXPECT_EQ(Parse_items_listed("  7   8 "), (QList<qint64>{7, 8}));
    EXPECT_TRUE(Parse_items_listed("").isEmpty());
}

TEST_F(Expiry_commands, RemoveRecurrenceEmptiesTheCodeOnlyOfARecurringItem) {
    const qint64 weekly = Add("Weekly", At(2005, 1, 10));
    Set(weekly, "item_id", "+7");
    const qint64 past = Add("Weekly past", At(2005, 1, 3));
    // A code starting with "^" counts as no recurrence, so it is refused and left as it was.
    Set(past, "item_id", "^+7");
    const qint64 plain = Add("Plain", At(2005, 1, 3));
    Set(plain, "item_id", QVariant());

    ASSERT_TRUE(Remove_recurrence(weekly));
    EXPECT_EQ(Text_or_empty(Field(weekly, "item_id")), "");
    EXPECT_EQ(changed.count(), 1);

    EXPECT_FALSE(Remove_recurrence(past));
    EXPECT_FALSE(Remove_recurrence(plain));
    EXPECT_FALSE(Remove_recurrence(0));
    EXPECT_FALSE(Remove_recurrence(999));
    // Messages gather in call order: the "^" code, the null code, number 0, then an unknown
    // number.
    EXPECT_EQ(answers.messages,
              (QStringList{"No recurrence is set for this item.", "No recurrence is set for this item.",
                           "No item selected", "Item not found"}));
    EXPECT_EQ(Text_or_empty(Field(past, "item_id")), "^+7");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(Expiry_commands, NDaysAsksUntilTheAnswerIsAtLeastOne) {
    answers.answer_input("0");
    answers.answer_input("abc");
    answers.answer_input("3");
    EXPECT_EQ(Ask_recurrence_days(At(2005, 1, 9), clock.now()), std::optional<QString>("+3"));
    EXPECT_EQ(answers.prompts, (QStringList{"Number of days?", "Number of days?", "Number of days?"}));

    answers.answer_input(std::nullopt);
    // A cancelled prompt ends the asking with no value, whereas an invalid answer repeats it.
    EXPECT_EQ(Ask_recurrence_days(At(2005, 1, 9), clock.now()), std::nullopt);
    answers.answer_input("1.5");
    // Fractions from one upwards are kept as typed, and an item without an expiry date does not
    // count as expired.
    EXPECT_EQ(Ask_recurrence_days(QDateTime(), clock.now()), std::optional<QString>("+1.5"));
}

TEST_F(Expiry_commands, NDaysRefusesAnExpiredItemWithoutAsking) {
    EXPECT_EQ(Ask_recurrence_days(At(2005, 1, 8, 9), clock.now()), std::nullopt);
    EXPECT_EQ(answers.messages, QStringList{"Recurrence cannot be set on expired items."});
    EXPECT_TRUE(answers.prompts.isEmpty());
}

TEST_F(Expiry_commands, RandomViewsOfDueItemsTakeTheItemsWhoseExpiryOrReminderHasCome) {
    const qint64 due = Add("Due", At(2005, 1, 7));
    // Its expiry is twelve days off, but the reminder passed an hour ago, which is enough to be
    // listed.
    const qint64 reminded = Add("Reminded", At(2005, 1, 20), At(2005, 1, 8, 9));
    Add("Later", At(2005, 1, 20), At(2005, 1, 9));
    const QString sql = Due_items_random_sql(clock.now());
    QList<qint64> found;
    for (auto rs = GLB_database->OpenRecordset(sql + "order by item_nr"); !rs->Eof(); rs->MoveNext())
        found << rs->Field("item_nr").toLongLong();
    EXPECT_EQ(found, (QList<qint64>{due, reminded}));

    Set_mind_management(true);
    Random_map_of_expired_items();
    ASSERT_EQ(random_maps.size(), 1u);
    // The text can match exactly because the fixture's clock stands still between the two calls.
    EXPECT_EQ(random_maps[0].sql, sql);
    EXPECT_EQ(random_maps[0].collection_idx, 1);
    EXPECT_TRUE(random_maps[0].caption.isEmpty());

    // The opener waits two seconds after each window by the clock.
    Set_clock(nullptr);
    answers.answer_input("1");
    Random_item_of_expired_items();
    Set_clock(&clock);
    ASSERT_FALSE(random_items.empty());
    // The fixture's clock is not in use during this call, so the date in the query is
    // unpredictable and only the text before it is compared.
    EXPECT_TRUE(random_items[0].sql.startsWith("select * from repos where (date_expiry<=cvdate('"));
    EXPECT_EQ(random_items[0].collection_idx, 1);
}

TEST_F(Expiry_commands, HideExpiredTodayIsStoredAsMinusOneOrZero) {
    // With nothing stored yet, the setting reads as off.
    EXPECT_FALSE(Hide_expired_today());
    Set_hide_expired_today(true);
    EXPECT_EQ(Get_gen_param("hide_expired_today"), "-1");
    EXPECT_TRUE(Hide_expired_today());
    Set_hide_expired_today(false);
    EXPECT_EQ(Get_gen_param("hide_expired_today"), "0");
    EXPECT_FALSE(Hide_expired_today());
}

}  // namespace
