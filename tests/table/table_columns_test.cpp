/*
 * Checks the rules that give a table window its column widths, visibility and captions, and those
 * that bound its position and size. Apply_column_rules starts from the setup of a collection,
 * takes a stored width where the lookup has one, and otherwise uses the default, raised to the
 * least width if one is given. Column_widths_to_store turns the result back into strings, under
 * the same column indexes.
 */
#include "table/table_columns.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

// Hands the map to Apply_column_rules as its lookup. A missing key gives nullopt and so the
// default, which differs from a stored text that is no number.
Grid_columns Rules(int idx, const QMap<QString, QString>& stored = {}) {
    return Apply_column_rules(Make_table_setup(idx, "C"), {}, [&](const QString& key) -> std::optional<QString> {
        if (!stored.contains(key)) return std::nullopt;
        return stored.value(key);
    });
}

TEST(Table_columns, DefaultsOfANewWindowPerCollection) {
    const Grid_columns books = Rules(7);
    // Indexed by column number; a 0 also stands for a column that must be hidden.
    const double expected[] = {0, 0, 1500, 450, 300, 0, 0, 2200, 1500};
    for (int c = 0; c <= 8; ++c) {
        EXPECT_DOUBLE_EQ(books[c].width, expected[c]) << c;
        EXPECT_EQ(books[c].visible, expected[c] > 0) << c;
    }
    EXPECT_TRUE(books[col_item_id].right_aligned);
    EXPECT_FALSE(books[col_date_expiry].visible);

    const Grid_columns all = Rules(45);
    EXPECT_DOUBLE_EQ(all[col_collection].width, 1300);
    EXPECT_DOUBLE_EQ(all[col_date_ref].width, 450);
    EXPECT_DOUBLE_EQ(all[col_date_expiry].width, 800);
    EXPECT_DOUBLE_EQ(all[col_date_remind].width, 800);
    // The caption follows the width: 800 gets the short form, while 900 for the expiry and 990 for
    // the reminder get the long one.
    EXPECT_EQ(Expiry_caption(all[col_date_expiry].width), "Exp.D");
    EXPECT_EQ(Remind_caption(all[col_date_remind].width), "Rem.D");
    EXPECT_EQ(Remind_caption(990), "Reminder date");
    EXPECT_EQ(Expiry_caption(900), "Expiration date");
    EXPECT_FALSE(Rules(3)[col_item_id].visible);
    EXPECT_TRUE(Rules(6)[col_date_ref].visible);
}

TEST(Table_columns, StoredWidthsWinAndNarrowColumnsStayHidden) {
    const Grid_columns c = Rules(3, {{Column_width_key(3, col_mark), "0"},
                                     {Column_width_key(3, col_item_id), "700"},
                                     {Column_width_key(3, col_cat), "151"},
                                     {Column_width_key(3, col_item_title), "abc"},
                                     {Column_width_key(3, col_item_content), "2400.5 twips"}});
    EXPECT_FALSE(c[col_mark].visible);
    EXPECT_TRUE(c[col_item_id].visible);
    EXPECT_DOUBLE_EQ(c[col_item_id].width, 700);
    EXPECT_TRUE(c[col_cat].visible);
    // "abc" is stored, so the default does not step in; it reads as 0, and a column of width 0 is
    // hidden.
    EXPECT_FALSE(c[col_item_title].visible);
    // The number at the start counts and the text after it is dropped.
    EXPECT_DOUBLE_EQ(c[col_item_content].width, 2400.5);
    const auto stored = Column_widths_to_store(Make_table_setup(3, "C"), c);
    EXPECT_EQ(stored[col_mark], "0");
    EXPECT_EQ(stored[col_item_id], "700");
    EXPECT_EQ(Column_width_key(3, 4), "f_gentabx_3_col_4_width");
}

// A default narrower than the column's values is widened to them; a stored width, the user's, is kept as it is.
TEST(Table_columns, DefaultsGrowToTheLeastWidthStoredWidthsDoNot) {
    Column_widths least{};
    least[col_item_id] = 690;
    least[col_date_ref] = 2100;
    least[col_mark] = 300;
    const auto stored = [](const QString& key) -> std::optional<QString> {
        // Only collection 45 has a stored date width. Its 500 stays although the least width is
        // 2100, while collection 6, with nothing stored, grows to 2100.
        if (key == Column_width_key(45, col_date_ref)) return QString("500");
        return std::nullopt;
    };
    const Grid_columns books = Apply_column_rules(Make_table_setup(7, "C"), {}, stored, least);
    EXPECT_DOUBLE_EQ(books[col_item_id].width, 690);
    EXPECT_DOUBLE_EQ(books[col_mark].width, 450) << "a default already wide enough stays";
    EXPECT_FALSE(books[col_date_ref].visible) << "a least width shows no column the rules hide";
    const Grid_columns all = Apply_column_rules(Make_table_setup(45, "C"), {}, stored, least);
    EXPECT_DOUBLE_EQ(all[col_date_ref].width, 500);
    const Grid_columns journal = Apply_column_rules(Make_table_setup(6, "C"), {}, stored, least);
    EXPECT_DOUBLE_EQ(journal[col_date_ref].width, 2100);
}

TEST(Table_columns, GeometryRules) {
    // An edge outside 0 to 45000 falls back to 0 and is not clamped to the nearer bound; 45000
    // itself is still kept.
    EXPECT_DOUBLE_EQ(Stored_edge(45001), 0);
    EXPECT_DOUBLE_EQ(Stored_edge(45000), 45000);
    EXPECT_DOUBLE_EQ(Stored_edge(-30), 0);
    double w = 3000, h = 2000;
    // Changes w and h in place. A size that is too small is raised to 7000 by 4000, and one that
    // is too large ends below the 20000 and 15000 passed in.
    Limit_table_size(w, h, {20000, 15000, 600});
    EXPECT_DOUBLE_EQ(w, 7000);
    EXPECT_DOUBLE_EQ(h, 4000);
    w = 30000;
    h = 30000;
    Limit_table_size(w, h, {20000, 15000, 600});
    EXPECT_DOUBLE_EQ(w, 19830);
    EXPECT_DOUBLE_EQ(h, 13920);
    EXPECT_DOUBLE_EQ(Stored_number("1200abc"), 1200);
    EXPECT_DOUBLE_EQ(Stored_number("x"), 0);
}

}  // namespace

namespace {
// Collection 2 has captions of its own for title and content, 3 only renames the content to
// "Path", and 13 shows the title as "Year". The lab_ texts are separate, shorter wordings: "desc."
// stands beside the column caption "Description".
TEST(Table_columns, CaptionsFollowTheKindOfData) {
    const Table_captions contacts = Collection_captions(2);
    EXPECT_EQ(contacts.column[col_item_title], "Contact");
    EXPECT_EQ(contacts.column[col_item_content], "Description");
    EXPECT_EQ(contacts.lab_title, "contact");
    EXPECT_EQ(contacts.lab_content, "desc.");
    const Table_captions files = Collection_captions(3);
    EXPECT_EQ(files.column[col_item_title], "Title");
    EXPECT_EQ(files.column[col_item_content], "Path");
    EXPECT_EQ(files.lab_title, "title");
    EXPECT_EQ(Collection_captions(13).column[col_item_title], "Year");
    EXPECT_EQ(Collection_captions(45).column[col_collection], "Collection");
    EXPECT_EQ(Collection_captions(45).lab_date_ref, "date");
}
}  // namespace
