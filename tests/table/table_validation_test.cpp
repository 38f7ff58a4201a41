/*
 * Checks which records Check_record accepts, with which message it refuses the others, and in what
 * form it hands the fields back. The record tests start from Good, change a field or two, and
 * describe the window through Record_rules, whose collection_idx helps decide which checks apply.
 * Their fixture resets the collections before each test, as results depend on collection names.
 * The tests of Next_numeric_id and Is_old_journal_title need no such state and work on plain text.
 */
#include "table/table_validation.h"

#include <gtest/gtest.h>

#include "core/collections.h"

namespace {

// UTC keeps the compared times free of the machine's time zone and of hours skipped by daylight
// saving.
QDateTime At(int y, int m, int d, int h = 0, int min = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// Passes for collection 7 as it stands, so a refusal in a test comes from what that test changed.
Record_fields Good() {
    Record_fields f;
    f.collection = "Books";
    f.cat = "Novels";
    f.item_title = "Dune";
    f.item_id = "12";
    return f;
}

struct Case {
    const char* name;
    int collection_idx;
    // A std::function, since two rows capture long_text, which a plain function pointer cannot do.
    std::function<void(Record_fields&)> change;
    const char* message;  // nullptr: accepted
};

class Record_check_cases : public ::testing::Test {
protected:
    void SetUp() override { Reset_collections_state(); }
};

TEST_F(Record_check_cases, RefusalsComeInTheirOrderWithTheirMessages) {
    // One character over the 255 that the title and category messages name.
    const QString long_text(256, 'x');
    const std::vector<Case> cases = {
        {"plain book", 7, [](Record_fields&) {}, nullptr},
        {"expiry without reminder", 1, [](Record_fields& f) { f.date_expiry = At(2005, 5, 5, 10, 30); },
         "Reminder date must be filled."},
        {"expiry ignored without date columns", 7, [](Record_fields& f) { f.date_expiry = At(2005, 5, 5); }, nullptr},
        {"reminder without expiry, any window", 7, [](Record_fields& f) { f.date_remind = At(2005, 5, 5); },
         "Expiration date must be filled."},
        {"reminder after expiry", 1,
         [](Record_fields& f) {
             // The two differ by one minute on the same day, so the comparison has to include the
             // time. The next row makes them equal, which is accepted.
             f.date_expiry = At(2005, 5, 5, 10, 0);
             f.date_remind = At(2005, 5, 5, 10, 1);
         },
         "Reminder date is later than date expiry."},
        {"reminder equal to expiry", 1, [](Record_fields& f) { f.date_expiry = f.date_remind = At(2005, 5, 5, 10, 0); },
         nullptr},
        {"reminder before 1900", 1,
         [](Record_fields& f) {
             // The reminder is the last day before 1900 and still earlier than the expiry, so the
             // rule about their order cannot be what refuses it.
             f.date_expiry = At(2005, 5, 5);
             f.date_remind = At(1899, 12, 31);
         },
         "Reminder date is not valid."},
        {"expiry after 9999", 1,
         [](Record_fields& f) {
             // The first day after 9999. The reminder is filled and earlier, which leaves the
             // range of the expiry as the one thing to refuse.
             f.date_expiry = At(10000, 1, 1);
             f.date_remind = At(2005, 5, 5);
         },
         "Expiration date is not valid."},
        {"reference date before 1900", 6, [](Record_fields& f) { f.date_ref = At(1850, 1, 1); },
         "Reference date is not valid."},
        {"book without Id", 7, [](Record_fields& f) { f.item_id.clear(); }, "\"Id\" should not be empty."},
        {"book Id 12a", 7, [](Record_fields& f) { f.item_id = "12a"; }, "\"Id\" should be numeric."},
        {"media Id with blanks around", 8, [](Record_fields& f) { f.item_id = " 3 "; }, nullptr},
        {"book Id beyond any number", 7, [](Record_fields& f) { f.item_id = "1e400"; }, "\"Id\" is too large."},
        {"book Id 99999999999", 7, [](Record_fields& f) { f.item_id = "99999999999"; }, nullptr},
        {"Id checked before the title", 7,
         [](Record_fields& f) {
             // Two faults at once: the message tells which check comes first.
             f.item_id = "x";
             f.item_title.clear();
         },
         "\"Id\" should be numeric."},
        {"empty title", 2, [](Record_fields& f) { f.item_title = "   "; }, "\"Title\" should not be empty."},
        {"empty collection", 2, [](Record_fields& f) { f.collection = " "; }, "Collection should not be empty."},
        {"empty category", 2, [](Record_fields& f) { f.cat.clear(); }, "Category should not be empty."},
        {"chronology year", 11, [](Record_fields& f) { f.item_title = "1848"; }, nullptr},
        {"chronology text before the year", 13, [](Record_fields& f) { f.item_title = "about 1848"; },
         "\"Year\" should be numeric."},
        {"all collections, another case", 45, [](Record_fields& f) { f.collection = "bOOKS"; }, nullptr},
        {"all collections, unknown name", 45, [](Record_fields& f) { f.collection = "Bokks"; },
         "Collection is not valid."},
        {"title of 256 characters", 2, [&](Record_fields& f) { f.item_title = long_text; },
         "\"Title\" is longer than 255 characters."},
        {"category of 256 characters", 2, [&](Record_fields& f) { f.cat = long_text; },
         "\"Category\" is longer than 255 characters."},
        {"content of 100,000 characters", 2, [](Record_fields& f) { f.item_content = QString(100000, 'c'); }, nullptr},
    };
    for (const Case& c : cases) {
        // A new record for each row, so the change of one row cannot reach the next.
        Record_fields f = Good();
        c.change(f);
        Record_rules rules;
        rules.collection_idx = c.collection_idx;
        // Collections 1, 44 and 45 get date columns here. Without them an expiry alone passes for
        // collection 7, but a reminder alone is still refused, and so is a bad reference date for
        // collection 6.
        rules.date_columns = c.collection_idx == 1 || c.collection_idx == 44 || c.collection_idx == 45;
        const Record_check r = Check_record(f, rules);
        if (c.message) {
            EXPECT_FALSE(r.ok) << c.name;
            EXPECT_EQ(r.message, c.message) << c.name;
        } else {
            EXPECT_TRUE(r.ok) << c.name << ": " << r.message.toStdString();
        }
    }
}

TEST_F(Record_check_cases, TheMessagesNameTheWindowsCaptions) {
    Record_fields f = Good();
    f.item_title.clear();
    Record_rules rules;
    rules.collection_idx = 2;
    rules.title_caption = "Contact";
    EXPECT_EQ(Check_record(f, rules).message, "\"Contact\" should not be empty.");
    // The title was cleared above and has to be filled again, or it could be refused in place of
    // the Id.
    f = Good();
    f.item_id = "x";
    rules.collection_idx = 7;
    rules.id_caption = "Nr";
    EXPECT_EQ(Check_record(f, rules).message, "\"Nr\" should be numeric.");
}

TEST_F(Record_check_cases, AcceptedFieldsAreTrimmedAndTheCollectionNamedAsItIs) {
    Record_fields f = Good();
    // Blanks around the name and its letter case are both ignored in the lookup, and the record
    // gets the collection's own spelling, "Books".
    f.collection = "  bOOKS ";
    f.cat = " Novels ";
    f.mark = " m ";
    f.item_title = " Dune ";
    f.item_content = "  text ";
    f.item_id = " 12 ";
    Record_rules rules;
    rules.collection_idx = 45;
    const Record_check r = Check_record(f, rules);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.fields.collection, "Books");
    EXPECT_EQ(r.fields.cat, "Novels");
    EXPECT_EQ(r.fields.mark, "m");
    EXPECT_EQ(r.fields.item_title, "Dune");
    EXPECT_EQ(r.fields.item_content, "text");
    // The Id is stored as typed.
    EXPECT_EQ(r.fields.item_id, " 12 ");
}

TEST_F(Record_check_cases, OnlyBlanksAreTrimmedLineEndsAndTabsStay) {
    const std::vector<std::pair<QString, QString>> contents = {
        {"echo a\r\necho b\r\n", "echo a\r\necho b\r\n"},
        {"  script\r\n  ", "script\r\n"},
        {"\r\n first line blank", "\r\n first line blank"},
        {"\tindented\t", "\tindented\t"},
    };
    // Trimming stops at the first character that is not a blank. In the second row the blanks
    // after the line end go and the line end stays; in the third the blank behind the leading line
    // end is kept.
    for (const auto& [typed, stored] : contents) {
        Record_fields f = Good();
        f.item_content = typed;
        f.item_title = "\tDune ";
        const Record_check r = Check_record(f, Record_rules{});
        ASSERT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(r.fields.item_content, stored) << typed.toStdString();
        EXPECT_EQ(r.fields.item_title, "\tDune");
    }
}

TEST(Next_numeric_id, IsTheHighestWholeIdPlusOneWithoutOverflow) {
    // A fraction is rounded first: 2.5 counts as 2 and gives 3, while 2.6 counts as 3 and gives 4.
    // Texts without a number, 1e20 and 1e400 are passed over, so the 5 beside them gives 6. With
    // nothing above zero the answer is 1.
    const std::vector<std::pair<QStringList, QString>> cases = {
        {{}, "1"},
        {{"x", "", "a1"}, "1"},
        {{"2", "10", "x"}, "11"},
        {{"1", "12", "3"}, "13"},
        {{"2.5"}, "3"},
        {{"2.6"}, "4"},
        {{"-7"}, "1"},
        {{"99999999999"}, "100000000000"},
        {{"1e20", "5"}, "6"},
        {{"1e400", "5"}, "6"},
        {{" 41 "}, "42"},
    };
    for (const auto& [ids, next] : cases) EXPECT_EQ(Next_numeric_id(ids), next) << ids.join(",").toStdString();
}

TEST(Old_journal_title, IsADateThenATime) {
    EXPECT_TRUE(Is_old_journal_title("2004/05/12 10:30"));
    EXPECT_TRUE(Is_old_journal_title("2004/05/12 10:30 and more text"));
    EXPECT_FALSE(Is_old_journal_title("2004/05/12"));
    EXPECT_FALSE(Is_old_journal_title("Monday, a walk"));
    // The time is in the right place, but ten letters where the date belongs are not enough.
    EXPECT_FALSE(Is_old_journal_title("abcdefghij 10:30"));
}

}  // namespace
