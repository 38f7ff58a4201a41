#include "table/table_bulk.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>

#include "core/items.h"
#include "support/faulty_vfs.h"
#include "support/killed_writes.h"
#include "support/test_db.h"

namespace {

struct Row {
    QString collection, cat, seq;
    bool operator==(const Row&) const = default;
};
using Snapshot = std::map<qint64, Row>;

Snapshot Rows(Database& db) {
    Snapshot out;
    Recordset_ptr rs = db.OpenRecordset("select item_nr, collection, cat, seq from repos");
    for (; !rs->Eof(); rs->MoveNext())
        out[rs->Field(0).toLongLong()] = {rs->Field(1).toString(), rs->Field(2).toString(), rs->Field(3).toString()};
    return out;
}

// What changed from before to after: the new row of each changed item, and the items gone.
std::map<qint64, Row> Changed(const Snapshot& before, const Snapshot& after) {
    std::map<qint64, Row> out;
    for (const auto& [nr, row] : after)
        if (before.at(nr) != row) out[nr] = row;
    return out;
}
std::vector<qint64> Gone(const Snapshot& before, const Snapshot& after) {
    std::vector<qint64> out;
    for (const auto& [nr, row] : before)
        if (!after.count(nr)) out.push_back(nr);
    return out;
}

// Names that hold quotes and the characters patterns give a meaning to, beside names they would match as patterns.
class Bulk_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<qint64> nr = tdb.add_items({
            {"Books", "Novels", "Dune"},             // 0
            {"Books", "novels", "Emma"},             // 1 same category, other case
            {"Books", "Novels and more", "Kim"},     // 2
            {"Books", "Nov%", "Percent"},            // 3
            {"Books", "NovXls", "Underscore"},       // 4 what "Nov_ls" would match
            {"Books", "O'Hara*", "Quote"},           // 5
            {"Books", "O'Haras", "Star"},            // 6 what "O'Hara*" would match
            {"Media", "Novels", "Film"},             // 7
            {"Bookshelf", "Novels", "Shelf"},        // 8 what "Book*" would match
            {"Books", "[Poems]", "Bracket"},         // 9
            {"Books", "P", "What [Poems] matches"},  // 10
        });
        items.assign(nr.begin(), nr.end());
        db = tdb.open();
    }
    Temp_database tdb;
    std::unique_ptr<Database> db;
    std::vector<qint64> items;
};

TEST_F(Bulk_fixture, ReplacementsTouchExactlyTheNamedRows) {
    struct Case {
        const char* what;
        std::function<qint64(Database&)> run;
        std::map<int, Row> expected;  // by index into items
    };
    const std::vector<Case> cases = {
        {"category, any letter case",
         [](Database& d) { return Replace_category(d, "Books", "Novels", "Classics"); },
         {{0, {"Books", "Classics", ""}}, {1, {"Books", "Classics", ""}}}},
        {"category with %",
         [](Database& d) { return Replace_category(d, "books", "Nov%", "100%"); },
         {{3, {"Books", "100%", ""}}}},
        {"category with _ matches no other",
         [](Database& d) { return Replace_category(d, "Books", "Nov_ls", "x"); },
         {}},
        {"category with a quote and *, new name with quotes and wildcards",
         [](Database& d) { return Replace_category(d, "Books", "O'Hara*", "It's [new]_%?#\""); },
         {{5, {"Books", "It's [new]_%?#\"", ""}}}},
        {"category with brackets",
         [](Database& d) { return Replace_category(d, "Books", "[Poems]", "Poems"); },
         {{9, {"Books", "Poems", ""}}}},
        {"collection of a category",
         [](Database& d) { return Replace_collection_of_category(d, "Novels", "Books", "Library"); },
         {{0, {"Library", "Novels", ""}}, {1, {"Library", "novels", ""}}}},
        {"collection of a category given as a pattern",
         [](Database& d) { return Replace_collection_of_category(d, "Novels", "Book*", "Library"); },
         {}},
        {"collection",
         [](Database& d) { return Replace_collection(d, "Media", "Films ') OR 1=1 --"); },
         {{7, {"Films ') OR 1=1 --", "Novels", ""}}}},
        {"collection given as a pattern", [](Database& d) { return Replace_collection(d, "Book%", "x"); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on the fixture as it was.
        db->BeginTrans();
        const Snapshot before = Rows(*db);
        const qint64 n = c.run(*db);
        const Snapshot after = Rows(*db);
        db->Rollback();
        std::map<qint64, Row> expected;
        for (const auto& [i, row] : c.expected) expected[items[static_cast<size_t>(i)]] = row;
        EXPECT_EQ(Changed(before, after), expected);
        EXPECT_EQ(n, static_cast<qint64>(expected.size()));
        EXPECT_TRUE(Gone(before, after).empty());
    }
}

TEST_F(Bulk_fixture, RenamingIntoAnExistingCategoryMergesOrChangesNothing) {
    tdb.add_cat_seq("Books", "Novels", 1);
    // No item of "Novels and more" repeats a title of "Novels": the two merge, the category order keeps its row.
    EXPECT_EQ(Replace_category(*db, "Books", "Novels and more", "Novels"), 1);
    EXPECT_EQ(
        db->OpenRecordset("select count(*) from repos where collection='Books' and cat='Novels'")->Field(0).toInt(), 3);
    EXPECT_EQ(db->OpenRecordset("select count(*) from cat_seq")->Field(0).toInt(), 1);

    // An item of the same title and Id on both sides: the database refuses, and no row moves.
    tdb.add_item({"Books", "Poetry", "Dune"});
    tdb.add_item({"Books", "Poetry", "Odes"});
    const Snapshot before = Rows(*db);
    try {
        Replace_category(*db, "Books", "Poetry", "Novels");
        ADD_FAILURE() << "no error";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), Db_err::duplicate_key);
    }
    EXPECT_EQ(Rows(*db), before);
    EXPECT_EQ(db->TransactionDepth(), 0);
}

QStringList Seqs(Database& db, const QString& collection) {
    QStringList out;
    Recordset_ptr rs = db.OpenRecordset(
        "select cat, item_title, seq from repos where collection=? order by cat, item_title", {collection});
    for (; !rs->Eof(); rs->MoveNext())
        out << rs->Field(0).toString() + "/" + rs->Field(1).toString() + "=" + rs->Field(2).toString();
    return out;
}

TEST(Bulk_sort, RenumbersACategoryOrAllCategoriesByTitleThenContent) {
    Temp_database tdb;
    // Equal titles: the Ids keep them apart, the content orders them.
    Test_item b2("Books", "B", "same", "2");
    b2.item_id = "1";
    Test_item b1("Books", "B", "same", "1");
    b1.item_id = "2";
    Test_item a_done("Books", "A", "a");
    a_done.seq = "001";
    tdb.add_items({Test_item("Books", "A", "C"), a_done, Test_item("Books", "A", "b"), b2, b1,
                   Test_item("Media", "A", "other collection")});
    auto db = tdb.open();

    // Only the rows whose number is not right yet are written.
    EXPECT_EQ(Sort_category(*db, "Books", "a"), 2);
    EXPECT_EQ(Seqs(*db, "Books"), QStringList({"A/a=001", "A/b=002", "A/C=003", "B/same=", "B/same="}));
    EXPECT_EQ(Sort_category(*db, "Books", "A"), 0);

    // The count runs on into the next category; the content decides between equal titles.
    EXPECT_EQ(Sort_all_categories(*db, "Books"), 2);
    Recordset_ptr rs = db->OpenRecordset("select item_content, seq from repos where cat='B' order by seq");
    QStringList b;
    for (; !rs->Eof(); rs->MoveNext()) b << rs->Field(0).toString() + "=" + rs->Field(1).toString();
    EXPECT_EQ(b, QStringList({"1=004", "2=005"}));
    EXPECT_EQ(Seqs(*db, "Media"), QStringList({"A/other collection="}));
}

// Every number of the run gets the width of the largest, so the text order of seq stays the numeric order.
TEST(Bulk_sort, PastNineHundredNinetyNineEveryNumberGrowsADigit) {
    Temp_database tdb;
    tdb.execute(
        "insert into repos (collection, cat, item_title) with recursive n(i) as (select 0 union all select i + 1 "
        "from n where i < 1199) select 'Books', 'Big', printf('T%04d', i) from n");
    auto db = tdb.open();
    EXPECT_EQ(Sort_category(*db, "Books", "Big"), 1200);
    EXPECT_EQ(db->OpenRecordset("select seq from repos where item_title='T0998'")->Field(0).toString(), "0999");
    EXPECT_EQ(db->OpenRecordset("select seq from repos where item_title='T1199'")->Field(0).toString(), "1200");
    Recordset_ptr rs = db->OpenRecordset("select item_title from repos order by seq");
    QStringList titles;
    for (; !rs->Eof(); rs->MoveNext()) titles << rs->Field(0).toString();
    QStringList sorted = titles;
    sorted.sort();
    EXPECT_EQ(titles, sorted);
}

TEST(Bulk_delete, DeletesTheGivenItemsAndPassesOverThoseGone) {
    Temp_database tdb;
    const std::vector<qint64> nr = tdb.add_items({{"Books", "x", "a"}, {"Books", "x", "b"}, {"Books", "x", "c"}});
    auto db = tdb.open();
    EXPECT_EQ(Delete_items(*db, {nr[0], nr[2], 99999}), 2);
    EXPECT_EQ(Rows(*db).size(), 1u);
    EXPECT_EQ(Rows(*db).count(nr[1]), 1u);
}

TEST(Bulk_dial, TheNumberBecomesTheFirstLine) {
    EXPECT_EQ(Content_with_dial_number(" 0123,,45", "Call after 9\r\nSecond"),
              "DIAL= 0123,,45\r\nCall after 9\r\nSecond");
    EXPECT_EQ(Content_with_dial_number("1", ""), "DIAL=1\r\n");
}

TEST(Bulk_names, LongNamesAreRefused) {
    EXPECT_TRUE(Bulk_name_problem(QString(255, 'x')).isEmpty());
    EXPECT_FALSE(Bulk_name_problem(QString(256, 'x')).isEmpty());
}

// A database whose bulk changes have much to write: long contents, so that rows fill many pages.
class Bulk_interrupted : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<Test_item> rows;
        for (int i = 0; i < 300; ++i) {
            rows.push_back(Test_item(i % 3 ? "Books" : "Media", "Old", QString("T%1").arg(i, 3, 10, QChar('0')),
                                     QString(600, QChar('a' + i % 26))));
        }
        tdb.add_items(rows);
        auto db = tdb.open();
        Recordset_ptr rs = db->OpenRecordset("select item_nr from repos where collection='Books'");
        for (; !rs->Eof(); rs->MoveNext()) books.push_back(rs->Field(0).toLongLong());
    }

    struct Change {
        const char* what;
        std::function<void(Database&)> run;
        // How many Books rows show the change, counted on a database in either state.
        QString changed_count_sql;
    };
    std::vector<Change> Changes() const {
        const std::vector<qint64> ids = books;
        return {
            {"rename category", [](Database& d) { Replace_category(d, "Books", "Old", "New"); },
             "select count(*) from repos where collection='Books' and cat='New'"},
            {"delete filtered", [ids](Database& d) { Delete_items(d, ids); },
             "select 200 - count(*) from repos where collection='Books'"},
            {"sort all categories", [](Database& d) { Sort_all_categories(d, "Books"); },
             "select count(*) from repos where collection='Books' and seq is not null"},
        };
    }

    Temp_database tdb;
    std::vector<qint64> books;
};

TEST_F(Bulk_interrupted, AFailingWriteLeavesEveryRowAsItWas) {
    for (const Change& c : Changes()) {
        SCOPED_TRACE(c.what);
        for (int fail_at : {1, 3, 8}) {
            SCOPED_TRACE(fail_at);
            Faulty_vfs vfs;
            auto db = tdb.open();
            const Snapshot before = Rows(*db);
            int writes = 0;
            vfs.fail_writes([&](const QString& file, qint64, int) {
                return file == tdb.path() && ++writes >= fail_at ? SQLITE_FULL : SQLITE_OK;
            });
            try {
                c.run(*db);
                ADD_FAILURE() << "no error";
            } catch (const App_error& e) {
                EXPECT_EQ(e.number(), Db_err::disk_full);
            }
            vfs.fail_writes(nullptr);
            EXPECT_EQ(db->TransactionDepth(), 0);
            EXPECT_EQ(Rows(*db), before);
            db.reset();
            EXPECT_EQ(Rows(*tdb.open()), before);
        }
    }
}

// The program killed in the middle of a bulk change, played by a child process that ends at its n-th write: the
// database that the next start opens shows all of the change or none of it.
TEST_F(Bulk_interrupted, KilledPartWayTheChangeIsAllOrNothing) {
    for (const Change& c : Changes()) {
        SCOPED_TRACE(c.what);
        const int killed = Kill_at_growing_writes(
            {tdb.path()},
            [&] {
                auto db = tdb.open();
                c.run(*db);
            },
            [&](int kill_at, bool finished) {
                const int changed = tdb.open()->OpenRecordset(c.changed_count_sql)->Field(0).toInt();
                EXPECT_TRUE(changed == 0 || changed == 200) << changed << " rows changed, killed at write " << kill_at;
                if (finished) {
                    EXPECT_EQ(changed, 200);
                }
            });
        EXPECT_GT(killed, 2);
    }
}

}  // namespace
