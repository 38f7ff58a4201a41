/*
 * Checks the two ways of querying a Database without a record set: ReadRows, which hands each row
 * to a callback, and QueryFields, which describes a query's columns. The tests cover how stored
 * values come out of a Row_view, which statements and columns are refused, and what is left of the
 * connection when the callback throws.
 */
#include <gtest/gtest.h>

#include "platform/db_engine.h"
#include "support/test_db.h"

namespace {

// Also catches what is thrown inside a reading callback, provided ReadRows lets it pass; 0 means
// that nothing was thrown.
int Error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const App_error& e) {
        return e.number();
    }
    return 0;
}

// db_ is declared after file_ so that it is destroyed first and the connection is gone before its
// file.
class DbRows : public ::testing::Test {
protected:
    void SetUp() override { db_ = file_.open(); }
    Temp_database file_;
    std::unique_ptr<Database> db_;
};

TEST_F(DbRows, HandsEachRowsValuesAsStoredInOrder) {
    Test_item a{"c", "k", "Ärger €"};
    a.item_id = "+7";
    Test_item b{"c", "k", "b"};
    file_.add_items({a, b});
    // Puts a number and a null where text would normally be, to see how Utf8 hands them over.
    db_->Execute("update repos set seq = 42, item_id = null where item_title = 'b'");
    // Holds its own copies of the values, so that they can be compared after the callback has
    // returned.
    struct Seen {
        qint64 nr;
        QString title;
        QByteArray id;
        bool id_null;
        QByteArray seq;
    };
    std::vector<Seen> seen;
    db_->ReadRows("select item_nr, item_title, item_id, seq from repos where collection = ? order by item_nr", {"c"},
                  [&](const Row_view& row) {
                      seen.push_back({row.Int(0), row.Text(1), row.Utf8(2).toByteArray(), row.IsNull(2),
                                      row.Utf8(3).toByteArray()});
                  });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GT(seen[0].nr, 0);
    EXPECT_EQ(seen[1].nr, seen[0].nr + 1);
    EXPECT_EQ(seen[0].title, QString("Ärger €"));
    EXPECT_EQ(seen[0].id, "+7");
    EXPECT_FALSE(seen[0].id_null);
    // Null reads as empty text; a number as its text.
    EXPECT_TRUE(seen[1].id_null);
    EXPECT_TRUE(seen[1].id.isEmpty());
    EXPECT_EQ(seen[1].seq, "42");
}

TEST_F(DbRows, RefusesWhatIsNoSelectAndColumnsOutsideTheList) {
    file_.add_items({{"c", "k", "a"}});
    EXPECT_EQ(Error_of([&] { db_->ReadRows("delete from repos", {}, [](const Row_view&) {}); }),
              Db_err::invalid_operation);
    // The column is checked when the callback asks for it, not when the query starts. The test
    // needs the row added above, as the callback would never run on an empty table. With one
    // column in the list, index 1 is the first invalid one.
    EXPECT_EQ(
        Error_of([&] { db_->ReadRows("select item_nr from repos", {}, [](const Row_view& row) { row.IsNull(1); }); }),
        Db_err::item_not_found);
    EXPECT_EQ(Error_of([&] { db_->ReadRows("select nosuch from repos", {}, [](const Row_view&) {}); }),
              Db_err::too_few_parameters);
    // The refused delete has left the row in place.
    EXPECT_EQ(db_->OpenRecordset("select * from repos")->RecordCount(), 1);
}

// A caller that stops reading by throwing leaves no statement running: the file can be written and read again.
TEST_F(DbRows, AThrowEndsTheReadingAndLeavesTheConnectionUsable) {
    file_.add_items({{"c", "k", "a"}, {"c", "k", "b"}, {"c", "k", "c"}});
    int rows = 0;
    const auto read = [&] {
        db_->ReadRows("select item_title from repos order by item_title", {}, [&](const Row_view& row) {
            ++rows;
            if (row.Text(0) == "b") throw App_error(Db_err::reserved, "stop");
        });
    };
    EXPECT_EQ(Error_of(read), Db_err::reserved);
    // The title "a" is counted and passed over, then "b" is counted and throws, so "c" is never
    // handed out.
    EXPECT_EQ(rows, 2);
    // Another connection may write only when no reading of this one holds the file.
    const auto other = file_.open();
    other->Execute("delete from repos where item_title = 'a'");
    rows = 0;
    EXPECT_EQ(Error_of(read), Db_err::reserved);
    // With "a" deleted by the other connection, "b" is the first row and the throw comes at once.
    // This also shows that the first connection can read again and sees the change.
    EXPECT_EQ(rows, 1);
}

}  // namespace

namespace {

TEST_F(DbRows, QueryFieldsNameTheColumnsWithTheirDeclaredTypesWithoutReadingRows) {
    // No item is added in this test, so the descriptions must come from the query and the table's
    // declaration. The last column is computed and has no declared type; it is expected to count
    // as text.
    const std::vector<Db_field> fields = db_->QueryFields(
        "select item_nr, item_title, date_ref, item_title || 'x' "
        "as joined from repos");
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0].name, "item_nr");
    EXPECT_EQ(fields[0].type, Db_type::long_integer);
    EXPECT_EQ(fields[1].type, Db_type::text);
    EXPECT_EQ(fields[1].size, 255);
    EXPECT_EQ(fields[2].type, Db_type::date_time);
    EXPECT_EQ(fields[3].name, "joined");
    EXPECT_EQ(fields[3].type, Db_type::text);
    EXPECT_EQ(Error_of([&] { db_->QueryFields("delete from repos"); }), Db_err::invalid_operation);
    EXPECT_EQ(Error_of([&] { db_->QueryFields("select * from no_such_table"); }), Db_err::table_not_found);
}

}  // namespace
