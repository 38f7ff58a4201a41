/*
 * Exercises saving an item in two steps: Plan_table_save compares a request with the stored rows,
 * asks the user where needed and returns an outcome, and Write_table_save then carries out a plan
 * whose outcome is write, returning the number of the row. The fixture gives the tests a database,
 * a connection and scripted answers, and records each question in a shared list. Tests build a
 * request first and then change its fields or the database, so that what was read, what was typed
 * and what is stored differ in a known way.
 */
#include "table/table_saving.h"

#include <gtest/gtest.h>

#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/db_transaction.h"
#include "support/plain_sqlite.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

QDateTime At(int y, int m, int d) {
    return Wall_clock(QDate(y, m, d), QTime(0, 0));
}

// The save's questions and writes on their own connection, without a window.
class Table_saving : public ::testing::Test {
protected:
    void SetUp() override { conn = db.open(); }

    // The stored alarm counts as already notified: expiry is 20 January 2005, reminder and
    // notification are both 19 January. Tests that expect a save to clear date_notified depend on
    // it being filled here.
    qint64 Add(const QString& title, const QString& id = {}, const QString& seq = {}) {
        Test_item it{"Books", "novels", title, "text"};
        it.item_id = id;
        it.seq = seq;
        it.date_expiry = At(2005, 1, 20);
        it.date_remind = At(2005, 1, 19);
        it.date_notified = At(2005, 1, 19);
        return db.add_item(it);
    }
    std::optional<Record_fields> Stored(qint64 nr) { return Read_record_fields(*conn, nr); }
    // An edit of the stored row, as the window shows it.
    Table_save_request Editing(qint64 nr) {
        // The row must exist, since the result of Stored is dereferenced unchecked. read_row and
        // fields start out equal; read_row stays as the snapshot of what was read, while tests
        // change fields to stand for typing.
        Table_save_request r;
        r.editing_item_nr = nr;
        r.read_row = Stored(nr);
        r.fields = *r.read_row;
        r.collection_name = "Books";
        return r;
    }
    // The column name is pasted into the SQL because a name cannot be bound as a parameter, so
    // pass only literals. A missing row gives an invalid QVariant, whose isNull() is also true, so
    // a null check alone does not tell a NULL column from a vanished row.
    QVariant Field(qint64 nr, const char* column) {
        Recordset_ptr rs = conn->OpenRecordset(QString("select ") + column + " from repos where item_nr=?", {nr});
        return rs->Eof() ? QVariant() : rs->Field(0);
    }
    qint64 Rows() { return conn->OpenRecordset("select count(*) from repos")->Field(0).toLongLong(); }

    // The questions, answered from a script and recorded; none may come while a transaction is open.
    Table_save_questions Answers(std::optional<bool> save_as_new, std::optional<Conflict_choice> conflict,
                                 std::optional<bool> replace) {
        // An empty optional marks a question the test does not expect; it still gets the declining
        // answer, and its entry in asked gives it away. The callbacks capture this, so the
        // returned object must not outlive the fixture.
        Table_save_questions q;
        q.save_deleted_as_new = [this, save_as_new] {
            asked << "save as new";
            EXPECT_FALSE(Transaction::Any_open());
            return save_as_new.value_or(false);
        };
        q.changed_elsewhere = [this, conflict] {
            asked << "conflict";
            EXPECT_FALSE(Transaction::Any_open());
            return conflict.value_or(Conflict_choice::cancel);
        };
        q.replace_duplicate = [this, replace] {
            asked << "replace";
            EXPECT_FALSE(Transaction::Any_open());
            return replace.value_or(false);
        };
        return q;
    }

    // Members are built from the top down and destroyed from the bottom up, so the environment
    // stands before the database is made, and the connection closes before the database goes away.
    Temp_program_env env;
    Temp_database db;
    std::unique_ptr<Database> conn;
    QStringList asked;
};

TEST_F(Table_saving, AnEditOfARowDeletedElsewhereIsSavedAsNewOnlyWhenTheUserSaysSo) {
    const qint64 gone = Add("Emma");
    Table_save_request r = Editing(gone);
    r.fields.item_title = "Emma, revised";
    // Deleting after Editing leaves read_row holding a row that the table no longer has.
    conn->Execute("delete from repos where item_nr=?", {gone});

    EXPECT_EQ(Plan_table_save(*conn, r, Answers(false, {}, {})).outcome, Table_save_plan::Outcome::refused);
    const Table_save_plan plan = Plan_table_save(*conn, r, Answers(true, {}, {}));
    ASSERT_EQ(plan.outcome, Table_save_plan::Outcome::write);
    EXPECT_EQ(plan.kind, Table_write_kind::insert);
    const qint64 saved = Write_table_save(*conn, r, plan);
    // The table is empty when the insert runs, so counting on from the highest stored number would
    // hand out the deleted number again; the new row must get a different one.
    EXPECT_NE(saved, gone);
    EXPECT_EQ(Field(saved, "item_title").toString(), "Emma, revised");
    EXPECT_EQ(asked, QStringList({"save as new", "save as new"}));
}

TEST_F(Table_saving, ARowChangedElsewhereAsksWhoseChangeWins) {
    const qint64 nr = Add("Dune");
    Table_save_request r = Editing(nr);
    r.fields.item_content = "mine";
    // Three contents now exist: "text" as read, "mine" in the request and "theirs" in the table.
    conn->Execute("update repos set item_content='theirs' where item_nr=?", {nr});

    struct Case {
        Conflict_choice choice;
        Table_save_plan::Outcome outcome;
    };
    // keep_mine has to come last because it alone writes. Cancel and take_theirs leave "theirs" in
    // the table, so the same request meets the same conflict each time, which makes three
    // questions in all.
    for (const Case& c : {Case{Conflict_choice::cancel, Table_save_plan::Outcome::refused},
                          Case{Conflict_choice::take_theirs, Table_save_plan::Outcome::take_theirs},
                          Case{Conflict_choice::keep_mine, Table_save_plan::Outcome::write}}) {
        const Table_save_plan plan = Plan_table_save(*conn, r, Answers({}, c.choice, {}));
        EXPECT_EQ(plan.outcome, c.outcome) << int(c.choice);
        if (plan.outcome == Table_save_plan::Outcome::write) {
            EXPECT_EQ(plan.kind, Table_write_kind::update);
            Write_table_save(*conn, r, plan);
        }
    }
    EXPECT_EQ(Field(nr, "item_content").toString(), "mine");
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(Rows(), 1);
}

TEST_F(Table_saving, ANewItemLikeAnExistingOneReplacesItOnlyWhenAgreed) {
    const qint64 old = Add("Ulysses", "17");
    Table_save_request r;
    r.inserting = true;
    // Copying the stored fields makes the new item match the old one in collection, category and
    // title; only the content differs.
    r.fields = *Stored(old);
    r.fields.item_content = "new text";
    r.collection_name = "Books";
    EXPECT_EQ(Plan_table_save(*conn, r, Answers({}, {}, false)).outcome, Table_save_plan::Outcome::refused);
    const Table_save_plan plan = Plan_table_save(*conn, r, Answers({}, {}, true));
    ASSERT_EQ(plan.outcome, Table_save_plan::Outcome::write);
    EXPECT_EQ(plan.kind, Table_write_kind::replace);
    EXPECT_EQ(Write_table_save(*conn, r, plan), old) << "the item found again keeps its number";
    EXPECT_EQ(Field(old, "item_content").toString(), "new text");
    EXPECT_TRUE(Field(old, "date_notified").isNull()) << "its alarm is pending again";
    EXPECT_EQ(Rows(), 1);
}

TEST_F(Table_saving, AnUpdateRearmsAMovedAlarmAndARowGoneBeforeTheWriteGetsNothingWritten) {
    const qint64 first = Add("A", {}, "001");
    const qint64 second = Add("B", {}, "002");
    Table_save_request r = Editing(second);
    // Expiry moves from 20 January to 1 February and the reminder from 19 to 31 January, so the
    // old notification no longer fits.
    r.fields.date_expiry = At(2005, 2, 1);
    r.fields.date_remind = At(2005, 1, 31);
    r.date_columns = true;
    r.anchor_item_nr = second;
    const Table_save_plan plan = Plan_table_save(*conn, r, Answers({}, {}, {}));
    ASSERT_EQ(plan.outcome, Table_save_plan::Outcome::write);
    EXPECT_EQ(Write_table_save(*conn, r, plan), second);
    EXPECT_TRUE(Field(second, "date_notified").isNull());
    // The neighbouring row keeps its notification, which shows that the write touched only the
    // edited one.
    EXPECT_EQ(Field(first, "date_notified").toDateTime(), At(2005, 1, 19));
    EXPECT_TRUE(asked.isEmpty());

    // The row goes between the plan and the write: nothing is written, and the error says so.
    conn->Execute("delete from repos where item_nr=?", {second});
    try {
        Write_table_save(*conn, r, plan);
        // Reached only when the write does not throw. FAIL returns from the test rather than
        // throwing, so the handler below does not swallow it.
        FAIL() << "a vanished row must be reported";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::record_deleted);
    }
    // Only the first row is left: the vanished one was not inserted again. The error must not
    // leave a transaction open either.
    EXPECT_EQ(Rows(), 1);
    EXPECT_FALSE(Transaction::Any_open());
}

// A new item whose title is the same name as a stored one, every letter folded and composed or not, gets the
// question; "ß" is one letter of its own, and a letter with an accent is not its base letter.
TEST_F(Table_saving, ANewItemOfTheSameNameInAnyLetterCaseOrCompositionAsksFirst) {
    struct Case {
        const char* stored;
        const char* typed;
        bool asked;
    };
    const Case cases[] = {
        {"zebra", "ZEBRA", true},     {"ÖL", "öl", true},           {"Öl", "öL", true},
        {"café", "cafe\u0301", true}, {"CAFE\u0301", "café", true}, {"Ärger", "ärger", true},
        {"Straße", "STRASSE", false}, {"Öl", "Ol", false},          {"zebra", "zebras", false},
        {"Ωmega", "ωMEGA", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own category, c1, c2 and so on, so stored titles cannot match across
        // cases. In a shared one, "öL" from the third case would also match "ÖL" left by the
        // second.
        const QString cat = QString("c%1").arg(++n);
        SCOPED_TRACE(QString("%1 / %2").arg(QString::fromUtf8(c.stored), QString::fromUtf8(c.typed)).toStdString());
        Test_item it{"Books", cat, QString::fromUtf8(c.stored), "kept"};
        const qint64 stored = db.add_item(it);
        Table_save_request r;
        r.inserting = true;
        // Collection and category are typed in another case than stored, "books" for "Books" and
        // "C1" for "c1", so the match has to fold these as well as the title.
        r.fields.collection = "books";
        r.fields.cat = cat.toUpper();
        r.fields.item_title = QString::fromUtf8(c.typed);
        r.fields.item_content = "typed";
        r.collection_name = "Books";
        // The list grows with every plan, and the check below compares all of it, so entries from
        // the previous case must go.
        asked.clear();
        const qint64 rows = Rows();
        // Declined: nothing is written.
        const Table_save_plan declined = Plan_table_save(*conn, r, Answers({}, {}, false));
        EXPECT_EQ(asked, c.asked ? QStringList{"replace"} : QStringList{});
        if (c.asked) {
            EXPECT_EQ(declined.outcome, Table_save_plan::Outcome::refused);
            // This plan is inspected but not written, so the row count stays the same and the
            // stored content is still "kept" at the end of the loop.
            const Table_save_plan plan = Plan_table_save(*conn, r, Answers({}, {}, true));
            ASSERT_EQ(plan.kind, Table_write_kind::replace);
            EXPECT_EQ(plan.item_nr, stored);
            EXPECT_EQ(Rows(), rows);
        } else {
            // No question came up here, so the scripted refusal was never used and the plan is a
            // plain insert beside the stored row.
            ASSERT_EQ(declined.outcome, Table_save_plan::Outcome::write);
            EXPECT_EQ(declined.kind, Table_write_kind::insert);
            Write_table_save(*conn, r, declined);
            EXPECT_EQ(Rows(), rows + 1);
        }
        EXPECT_EQ(Field(stored, "item_content").toString(), "kept");
    }
}

// A title typed or pasted with a combining accent is stored composed, on an insert and on an update.
TEST_F(Table_saving, ATitleWithACombiningAccentIsStoredComposed) {
    // QString compares code units, so the two spellings are unequal: the decomposed one has 12
    // units, the composed one 10, as each accent merges with its letter.
    const QString decomposed = QString::fromUtf8("cafe\u0301 cre\u0300me");
    const QString composed = QString::fromUtf8("caf\u00e9 cr\u00e8me");
    Table_save_request r;
    r.inserting = true;
    r.fields.collection = "Books";
    r.fields.cat = decomposed;
    r.fields.item_title = decomposed;
    r.fields.item_content = "a " + decomposed;
    r.collection_name = "Books";
    const qint64 nr = Write_table_save(*conn, r, Plan_table_save(*conn, r, Answers({}, {}, {})));
    EXPECT_EQ(Field(nr, "item_title").toString(), composed);
    EXPECT_EQ(Field(nr, "cat").toString(), composed);
    EXPECT_EQ(Field(nr, "item_content").toString(), "a " + composed);
    Table_save_request edit = Editing(nr);
    edit.fields.item_title = "Cre\u0300me " + decomposed;
    Write_table_save(*conn, edit, Plan_table_save(*conn, edit, Answers({}, {}, {})));
    EXPECT_EQ(Field(nr, "item_title").toString(), QString::fromUtf8("Cr\u00e8me ") + composed);
    EXPECT_TRUE(asked.isEmpty());
}

// An item another tool wrote, whose folded title the program has not seen yet, is found by its name all the same.
TEST_F(Table_saving, AnItemAnotherToolWroteIsFoundByItsName) {
    {
        // The inner block destroys the tool's object before the plan runs on the fixture's own
        // connection.
        Plain_sqlite tool(db.path());
        tool.exec("insert into repos (collection, cat, item_title) values ('Books', 'novels', 'ÖL')");
        // Confirms the starting point: the item has a row in repos_fold, but its fold is still
        // NULL. ifnull turns that into text that can be compared.
        EXPECT_EQ(tool.value("select ifnull(fold, 'NULL') from repos_fold"), "NULL");
    }
    Table_save_request r;
    r.inserting = true;
    r.fields.collection = "Books";
    r.fields.cat = "novels";
    // SQLite's built-in case folding covers only ASCII letters, so it would not match "öl" with
    // "ÖL"; the match needs the program's own folding.
    r.fields.item_title = QString::fromUtf8("öl");
    r.collection_name = "Books";
    EXPECT_EQ(Plan_table_save(*conn, r, Answers({}, {}, false)).outcome, Table_save_plan::Outcome::refused);
    EXPECT_EQ(asked, QStringList{"replace"});
}

}  // namespace
