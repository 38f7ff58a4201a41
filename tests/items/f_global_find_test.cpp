/*
 * Drives the global find window through its own controls and checks the table window that a search
 * leaves behind. A text confirmed with Return or the start button closes the find window, opens
 * the table of all collections and goes into three of its filter boxes, while Esc closes without a
 * search. Flush() stands between a command and its checks, and a QPointer that has turned null
 * shows that the window was really destroyed.
 */
#include "items/f_global_find.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "core/collections.h"
#include "core/geometry.h"
#include "core/params.h"
#include "core/program_state.h"
#include "items/edit_window_fixture.h"
#include "shell/view_openers.h"
#include "table/f_gentabx.h"

namespace {

class Global_find : public Item_window_test {
protected:
    void SetUp() override {
        Item_window_test::SetUp();
        Register_table_windows();
    }
    f_global_find* Open_window() {
        return qobject_cast<f_global_find*>(Open_single_window(Single_kind::global_find, true));
    }
    // Null when the slot holds no table window, so the tests assert on it before reading the
    // filter boxes.
    static f_gentabx* All_table() { return dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, kAll_collections)); }
};

TEST_F(Global_find, TheTrimmedTextFiltersTheTableOfAllCollections) {
    // "sand" sits in the content of the first row, the title of the second and the category of the
    // third, so a count of 3 needs all three fields searched.
    db.add_items({{"Books", "Novels", "Dune", "sand"},
                  {"Books", "Essays", "On sand dunes", ""},
                  {"Misc", "sandbox", "x", ""},
                  {"Misc", "Other", "nothing", "here"}});
    struct Case {
        QString typed;
        QString filter;
        qint64 found;
    };
    // Outer spaces go and inner ones stay: "  sand " filters on "sand", "on sand" matches one
    // title, and three spaces become an empty filter that lists all 4 rows.
    const Case cases[] = {{"  sand ", "sand", 3}, {"on sand", "on sand", 1}, {"   ", "", 4}, {"", "", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QPointer<f_global_find> w = Open_window();
        ASSERT_TRUE(w);
        EXPECT_TRUE(GLB_global_find_open);
        QTest::keyClicks(w->t_string, c.typed);
        QTest::keyClick(w->t_string, Qt::Key_Return);
        Flush();
        EXPECT_FALSE(w);
        EXPECT_FALSE(GLB_global_find_open);
        f_gentabx* table = All_table();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->t_filter_cat->text(), c.filter);
        EXPECT_EQ(table->t_filter_title->text(), c.filter);
        EXPECT_EQ(table->t_filter_content->text(), c.filter);
        // The collection's name is not searched.
        EXPECT_EQ(table->t_filter_collection->text(), "");
        // No row has "sand" in all three fields, so the filters must be joined by "or"; joined by
        // "and" they would find 0 instead of 3.
        if (!c.filter.isEmpty()) {
            EXPECT_TRUE(table->o_or->isChecked());
        }
        EXPECT_EQ(table->record_count, c.found);
    }
}

// The text goes into the table's filter boxes, whose terms keep the filter's own pattern characters ("*", "?", "#",
// "[...]"); the engine's "%" and "_" and a quote are plain characters, and the text stays a bound value.
TEST_F(Global_find, OnlyTheTableFiltersPatternCharactersAreWildcards) {
    db.add_items({{"Misc", "A", "100% sure", ""},
                  {"Misc", "A", "a*b", ""},
                  {"Misc", "A", "[draft]", ""},
                  {"Misc", "A", "it's", ""},
                  {"Misc", "A", "plain", "words"}});
    // "*" matches all 5 rows and "a?b" finds "a*b", the "?" standing for the star. A lone "["
    // opens no group and finds "[draft]". "_" finds 0, where as an engine wildcard it would match
    // every row.
    const std::pair<const char*, qint64> cases[] = {{"%", 1}, {"*", 5}, {"a?b", 1},  {"[", 1},
                                                    {"_", 0}, {"'", 1}, {"x';--", 0}};
    for (const auto& [text, found] : cases) {
        SCOPED_TRACE(text);
        QPointer<f_global_find> w = Open_window();
        ASSERT_TRUE(w);
        w->t_string->setText(text);
        w->b_start_search->click();
        Flush();
        f_gentabx* table = All_table();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->record_count, found);
    }
}

TEST_F(Global_find, EscClosesWithoutSearchingAndTheWindowKeepsItsPlace) {
    Open_table(kAll_collections);
    QPointer<QWidget> before = All_table();
    ASSERT_TRUE(before);
    QPointer<f_global_find> w = Open_window();
    ASSERT_TRUE(w);
    w->t_string->setText("abc");
    QTest::keyClick(w->b_exit, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(w);
    // The same widget as before, so Esc neither reopened nor replaced the table.
    EXPECT_EQ(All_table(), before.data());
    EXPECT_FALSE(Get_gen_param("f_global_find_top").isEmpty());
    EXPECT_FALSE(Get_gen_param("f_global_find_left").isEmpty());

    // An open table of all collections gives way to the search's own.
    w = Open_window();
    w->t_string->setText("abc");
    w->b_start_search->click();
    Flush();
    EXPECT_FALSE(before);
    ASSERT_NE(All_table(), nullptr);
    EXPECT_EQ(All_table()->t_filter_title->text(), "abc");
}

TEST_F(Global_find, StoredPlaceAndSizeFromTheBorderMeasures) {
    Set_frame_measures(60, 90, GLB_nonclient_width, GLB_nonclient_height);
    // Both stored positions lie far outside, and the left one must come out as 0 rather than
    // 45001.
    Set_gen_param("f_global_find_top", "45000");
    Set_gen_param("f_global_find_left", "45001");
    QPointer<f_global_find> w = Open_window();
    ASSERT_TRUE(w);
    EXPECT_NEAR(Form_width(w), 5860, 15);
    EXPECT_NEAR(Form_height(w), 2290, 15);
    EXPECT_NEAR(Form_left(w), 0, 15);
    Set_frame_measures(0, 0, GLB_nonclient_width, GLB_nonclient_height);
}

}  // namespace
