/*
 * Checks how the items of one category are renumbered when an item is saved beside a selected one.
 * The tests fill a temporary database, open it, call Regenerate_sequence_within_cat and compare
 * the stored seq of the rows afterwards.
 */
#include "table/category_sequence.h"

#include <gtest/gtest.h>

#include "support/test_db.h"

namespace {

// Selects on the category alone, so a category of the same name in another collection is listed
// too; a seq not yet given shows as nothing after the equals sign.
QStringList Seqs(Database& db, const QString& cat) {
    QStringList out;
    Recordset_ptr rs = db.OpenRecordset("select item_title, seq from repos where cat=? order by item_nr", {cat});
    for (; !rs->Eof(); rs->MoveNext()) out << rs->Field(0).toString() + "=" + rs->Field(1).toString();
    return out;
}

TEST(Category_sequence, TheSavedItemLandsRightAfterTheSelectedOne) {
    Temp_database tdb;
    std::vector<Test_item> items;
    for (const char* s : {"001", "002", "003"}) {
        Test_item t("Books", "O'Neil's", QString("T") + s);
        t.seq = s;
        items.push_back(t);
    }
    const std::vector<qint64> nr = tdb.add_items(items);
    const qint64 added = tdb.add_item(Test_item("Books", "O'Neil's", "New"));
    tdb.add_item(Test_item("Media", "O'Neil's", "Other collection"));
    auto db = tdb.open();
    // Numbering starts at 002: T001 and T002 get 002 and 003, New follows the selected T002 as
    // 004, and T003 moves on to 005.
    Regenerate_sequence_within_cat(*db, "Books", "O'Neil's", nr[1], added);
    EXPECT_EQ(Seqs(*db, "O'Neil's"), QStringList({"T001=002", "T002=003", "T003=005", "New=004", "Other collection="}));
}

TEST(Category_sequence, EditedOnlyRowAndRowsOutsideTheCategory) {
    Temp_database tdb;
    const qint64 only = tdb.add_item(Test_item("Books", "Solo", "Only"));
    auto db = tdb.open();
    Regenerate_sequence_within_cat(*db, "Books", "Solo", only, only);
    EXPECT_EQ(Seqs(*db, "Solo"), QStringList({"Only=002"}));
    // The selected row elsewhere: the saved row keeps its seq.
    Regenerate_sequence_within_cat(*db, "Books", "Solo", 999, only);
    EXPECT_EQ(Seqs(*db, "Solo"), QStringList({"Only=002"}));
    EXPECT_EQ(Seq_text(1000), "1000");
    EXPECT_EQ(Seq_text(42), "042");
}

}  // namespace
