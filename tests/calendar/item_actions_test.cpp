/*
 * Checks the commands that act on a calendar item: marking it done, opening it in an editor or
 * table, and searching for it. Each test stores items in the fixture's database, queues the
 * answers the user would give, and runs the command. It then compares the stored fields, the
 * messages shown and the recorded requests to open windows. Commands that need a calendar window
 * get a Fake_calendar_host, whose fields and log show what they did to it.
 */
#include "calendar/item_actions.h"

#include "calendar_fixture.h"
#include "fake_calendar_host.h"

namespace {

using Item_actions = Calendar_test;

TEST_F(Item_actions, SetDoneMovesTheItemToTheJournalAndOpensItsTableAtIt) {
    const qint64 nr = Add("Pay rent", At(2005, 1, 8, 18), At(2005, 1, 8, 9), "2");
    Set(nr, "item_id", "+M");
    Set(nr, "date_notified", At(2005, 1, 8, 9));
    answers.answer_msg(Mb::yes);
    ASSERT_TRUE(Set_done(nr));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0],
              "This will move the selected item to the Journal. Do you want to proceed?\r\n\r\n   \"Pay rent\"");
    EXPECT_EQ(answers.captions[0], "Deleting item");
    EXPECT_EQ(Field(nr, "collection").toString(), "Journal");
    EXPECT_EQ(Field(nr, "cat").toString(), "Done");
    // The day is kept without an hour, although the expiry was at 18:00 and the reminder at 09:00.
    EXPECT_EQ(Date(nr, "date_ref"), At(2005, 1, 8));
    EXPECT_FALSE(Date(nr, "date_expiry").isValid());
    EXPECT_FALSE(Date(nr, "date_remind").isValid());
    // The move clears only the expiry and the reminder among the fields checked here; the id, the
    // mark and the notified date must survive it.
    EXPECT_EQ(Field(nr, "item_id").toString(), "+M");
    EXPECT_EQ(Field(nr, "mark").toString(), "2");
    EXPECT_EQ(Date(nr, "date_notified"), At(2005, 1, 8, 9));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].collection_idx, 6);
    EXPECT_EQ(tables[0].item_to_select, nr);
}

TEST_F(Item_actions, SetDoneAnsweredNoOrOnAVanishedItemChangesNothing) {
    const qint64 nr = Add("Pay rent", At(2005, 1, 8, 18));
    answers.answer_msg(Mb::no);
    EXPECT_FALSE(Set_done(nr));
    EXPECT_EQ(Field(nr, "collection").toString(), "Agenda");
    EXPECT_EQ(Date(nr, "date_expiry"), At(2005, 1, 8, 18));
    // No item has number 999, and no answer is queued for it: the command must report this and
    // return false without needing a confirmation.
    EXPECT_FALSE(Set_done(999));
    EXPECT_EQ(answers.messages.last(), "Item not found");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(tables.empty());
}

// The host starts with shown at 0, so 77 can reach the editor only if the number is read after the
// save. Read before it, the number would still be 0 and the new item would not open.
TEST_F(Item_actions, ZoomSavesFirstThenOpensTheSavedItem) {
    Fake_calendar_host host;
    host.title = "New one";
    host.unsaved = true;
    host.saved_as = 77;  // a new item gets its number by the save
    Zoom_item(host, false);
    EXPECT_EQ(host.log, QStringList{"save"});
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(editors[0].item_nr, 77);
    EXPECT_FALSE(editors[0].sticky);

    // The first call left the item saved under 77, so this one differs only in the sticky flag,
    // which must be passed on to the editor.
    Zoom_item(host, true);
    ASSERT_EQ(editors.size(), 2u);
    EXPECT_TRUE(editors[1].sticky);
}

// Each half lacks one condition: first item 5 has no title, then the title "x" has no item. As
// unsaved is false, no save can supply a number in the second half.
TEST_F(Item_actions, ZoomWithAnEmptyTitleOrNoItemOpensNothing) {
    Fake_calendar_host host;
    host.shown = 5;
    Zoom_item(host, false);
    host.title = "x";
    host.shown = 0;
    Zoom_item(host, false);
    EXPECT_TRUE(editors.empty());
}

class Find : public Calendar_test {
protected:
    // The answer has to be queued before the command asks for the text. Host and state outlive the
    // call, so a repeated search can go on from the previous match.
    void Search(const QString& text) {
        answers.answer_input(text);
        Find_item(host, state);
    }
    Fake_calendar_host host;
    Find_state state;
};

// Matches on 10 and 13 January are shown in turn, passing over the other title on the 11th, and
// the third search returns to the 10th without a message. The titles differ in case, and the
// apostrophe would end a quoted SQL string if it were pasted in unescaped.
TEST_F(Find, StepsThroughTheMatchesByExpiryAndStartsAgainAfterTheLast) {
    const qint64 first = Add("Call O'Brien", At(2005, 1, 10, 9));
    const qint64 second = Add("call o'brien again", At(2005, 1, 13, 9));
    Add("Someone else", At(2005, 1, 11, 9));
    Search("o'brien");
    EXPECT_EQ(host.shown, first);
    EXPECT_EQ(host.month_day, QDate(2005, 1, 10));
    EXPECT_EQ(state.find_text, "o'brien");
    Search("o'brien");
    EXPECT_EQ(host.shown, second);
    EXPECT_EQ(host.month_day, QDate(2005, 1, 13));
    Search("o'brien");
    EXPECT_EQ(host.shown, first);
    EXPECT_TRUE(answers.messages.isEmpty());
    EXPECT_TRUE(host.log.contains("histogram"));
}

// Both items expire on 10 January at 09:00, so the repeated search shows the first again and
// "Standup notes" is not reached.
TEST_F(Find, ItemsOfTheSameMinuteAreNotSteppedThrough) {
    const qint64 a = Add("Standup", At(2005, 1, 10, 9));
    Add("Standup notes", At(2005, 1, 10, 9));
    Search("standup");
    EXPECT_EQ(host.shown, a);
    Search("standup");
    EXPECT_EQ(host.shown, a);
}

TEST_F(Find, WildcardsInTheTextMatchThemselvesAndMissesAreSaid) {
    Add("Buy milk", At(2005, 1, 10, 9));
    const qint64 star = Add("Rate * 5", At(2005, 1, 12, 9));
    // Taken as a wildcard, the star would also match "Buy milk", which expires two days earlier
    // and would be shown first.
    Search("*");
    EXPECT_EQ(host.shown, star);
    Search("bread");
    EXPECT_EQ(answers.messages, QStringList{"String not found"});
    Search("");
    // The count is still 1 from the search for "bread": an empty answer adds no message.
    EXPECT_EQ(answers.messages.size(), 1);
}

TEST_F(Find, AMatchWhoseRowDoesNotShowTheTextIsReported) {
    Add("Buy milk", At(2005, 1, 10, 9));
    answers.answer_input("milk");
    // The row shows another caption than the whole title.
    struct Caption_host : Fake_calendar_host {
        // The base call comes first because it clears and rebuilds the rows; captions set before
        // it would be lost.
        void fill_list(const QDate& d, const QString& k) override {
            Fake_calendar_host::fill_list(d, k);
            for (auto& r : day_rows) r.text = "09:00 Buy";
        }
    } captions;
    Find_item(captions, state);
    EXPECT_EQ(answers.messages, QStringList{"item not found"});
    // The title in the database matches "milk" but the row "09:00 Buy" does not, so the month view
    // has already moved to the item's day when the row is missed.
    EXPECT_EQ(captions.month_day, QDate(2005, 1, 10));
}

// A title of the form "> Books: Novels" opens the map it names, here one that exists because
// "Dune" is stored under it, and no table. The plain item opens a table with itself selected.
TEST_F(Item_actions, OpenTableWithItemFollowsAReferenceToAnExistingMap) {
    Test_item target{"Books", "Novels", "Dune"};
    db.add_item(target);
    const qint64 ref = Add("> Books: Novels", At(2005, 1, 10));
    const qint64 plain = Add("Plain", At(2005, 1, 10));
    Open_table_with_item(ref);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0].reference, "Books: Novels");
    EXPECT_TRUE(tables.empty());
    Open_table_with_item(plain);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].collection_idx, 1);
    EXPECT_EQ(tables[0].item_to_select, plain);
}

}  // namespace
