#include "tagmap/selection.h"

#include <set>

#include "support/edition_for_test.h"
#include "tagmap_fixture.h"

namespace {

using A = Map_key_action;

TEST(Tagmap_keys, FirstMatchingRowActs) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        Map_key_context ctx;
        A action;
        const char* why;
    };
    const Map_key_context category{false, true, true, 1};
    const Map_key_context top{false, false, true, 1};
    const Map_key_context two_columns{false, true, true, 2};
    const Map_key_context no_panel{false, true, false, 1};
    const Map_key_context inserting{true, true, true, 1};
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, inserting, A::discard, "keys are discarded during an insertion"},
        {Qt::Key_A, Qt::NoModifier, inserting, A::discard, "any key"},
        {Qt::Key_Menu, Qt::NoModifier, category, A::popup_menu, "Apps"},
        {Qt::Key_3, Qt::NoModifier, category, A::set_columns, "3 on the main keyboard"},
        {Qt::Key_3, Qt::KeypadModifier, category, A::pass_on, "the keypad's 3 is no column key"},
        {Qt::Key_0, Qt::NoModifier, category, A::pass_on, "0 is no column count"},
        {Qt::Key_I, Qt::NoModifier, category, A::random_item_view, "I on a category map"},
        {Qt::Key_I, Qt::NoModifier, top, A::pass_on, "I elsewhere is a global hot key"},
        {Qt::Key_R, Qt::NoModifier, top, A::random_map_of_cat, "R on every map"},
        {Qt::Key_R, Qt::ShiftModifier, top, A::pass_on, "SHIFT+R"},
        {Qt::Key_Space, Qt::NoModifier, category, A::table_view, "SPACE"},
        {Qt::Key_Up, Qt::ControlModifier, category, A::open_parent_map, "CTRL+UP"},
        {Qt::Key_Up, Qt::NoModifier, category, A::arrow, "UP"},
        {Qt::Key_F8, Qt::ShiftModifier, category, A::insert_reference, "F8 with any modifier"},
        {Qt::Key_F9, Qt::NoModifier, category, A::toggle_preview, "F9"},
        {Qt::Key_F10, Qt::AltModifier, category, A::edit_content, "F10"},
        {Qt::Key_Return, Qt::ControlModifier, category, A::open_current, "CTRL+ENTER"},
        {Qt::Key_Enter, Qt::KeypadModifier, category, A::open_current, "the keypad's ENTER"},
        {Qt::Key_Return, Qt::NoModifier, no_panel, A::pass_on, "ENTER before the first layout"},
        {Qt::Key_Escape, Qt::NoModifier, category, A::close_map, "ESC"},
        {Qt::Key_Right, Qt::NoModifier, category, A::switch_next, "RIGHT with one column"},
        {Qt::Key_Left, Qt::NoModifier, category, A::switch_previous, "LEFT with one column"},
        {Qt::Key_Right, Qt::NoModifier, two_columns, A::arrow, "RIGHT with two columns"},
        {Qt::Key_Right, Qt::ShiftModifier, category, A::arrow, "SHIFT+RIGHT"},
        {Qt::Key_Backtab, Qt::ShiftModifier, category, A::switch_previous, "SHIFT+TAB"},
        {Qt::Key_Tab, Qt::NoModifier, category, A::switch_next, "TAB"},
        {Qt::Key_Tab, Qt::ControlModifier, category, A::pass_on, "CTRL+TAB"},
        {Qt::Key_Control, Qt::ControlModifier, category, A::discard, "CTRL itself"},
        {Qt::Key_F2, Qt::ControlModifier, category, A::rename_map, "CTRL+F2"},
        {Qt::Key_F2, Qt::NoModifier, category, A::rename_tag, "F2"},
        {Qt::Key_F5, Qt::NoModifier, category, A::auto_size, "F5"},
        {Qt::Key_F1, Qt::NoModifier, category, A::help, "F1"},
        {Qt::Key_F7, Qt::NoModifier, category, A::sort, "F7"},
        {Qt::Key_F3, Qt::NoModifier, category, A::search_collection, "F3"},
        {Qt::Key_Insert, Qt::NoModifier, category, A::insert_tag, "INS"},
        {Qt::Key_Delete, Qt::NoModifier, category, A::remove_tag, "DEL"},
        {Qt::Key_Delete, Qt::ControlModifier, category, A::delete_map, "CTRL+DEL"},
        {Qt::Key_Home, Qt::ShiftModifier, category, A::home, "HOME"},
        {Qt::Key_End, Qt::NoModifier, category, A::end, "END"},
        {Qt::Key_Down, Qt::NoModifier, no_panel, A::pass_on, "arrows before the first layout"},
        {Qt::Key_Q, Qt::AltModifier, category, A::pass_on, "anything else"},
    };
    for (const Case& c : cases) {
        const Map_key_decision d = Classify_map_key(c.key, c.mods, c.ctx);
        EXPECT_EQ(d.action, c.action) << c.why;
    }
    EXPECT_EQ(Classify_map_key(Qt::Key_7, Qt::NoModifier, category).digit, 7);
    EXPECT_TRUE(Classify_map_key(Qt::Key_Home, Qt::NoModifier, category).then_pass_on);
    EXPECT_FALSE(Classify_map_key(Qt::Key_F9, Qt::NoModifier, category).then_pass_on);
}

TEST(Tagmap_keys, ArrowsMoveWrapOrSwitch) {
    struct Case {
        int key, column, row, columns, rows, open_maps;
        Arrow_move::Kind kind;
        int to_column, to_row;
    };
    using K = Arrow_move::Kind;
    const Case cases[] = {
        {Qt::Key_Right, 1, 2, 3, 3, 1, K::move, 2, 2},        {Qt::Key_Right, 3, 2, 3, 3, 1, K::move, 1, 2},
        {Qt::Key_Right, 3, 2, 3, 3, 2, K::switch_next, 3, 2}, {Qt::Key_Left, 2, 1, 3, 3, 2, K::move, 1, 1},
        {Qt::Key_Left, 1, 1, 3, 3, 1, K::move, 3, 1},         {Qt::Key_Left, 1, 1, 3, 3, 4, K::switch_previous, 1, 1},
        {Qt::Key_Up, 2, 1, 3, 3, 2, K::move, 2, 3},           {Qt::Key_Up, 2, 3, 3, 3, 1, K::move, 2, 2},
        {Qt::Key_Down, 2, 3, 3, 3, 2, K::move, 2, 1},         {Qt::Key_Down, 1, 1, 3, 3, 1, K::move, 1, 2},
    };
    for (const Case& c : cases) {
        const Arrow_move m = Arrow_navigation(c.key, c.column, c.row, c.columns, c.rows, c.open_maps);
        EXPECT_EQ(m.kind, c.kind) << c.key << " from " << c.column << "," << c.row;
        if (m.kind == K::move) {
            EXPECT_EQ(m.column, c.to_column) << c.key;
            EXPECT_EQ(m.row, c.to_row) << c.key;
        }
    }
}

TEST(Tagmap_keys, DoubleClickTiming) {
    EXPECT_FALSE(Is_double_click(std::nullopt, 100));
    EXPECT_TRUE(Is_double_click(100.0, 100.2));
    EXPECT_TRUE(Is_double_click(100.0, 100.0));
    EXPECT_FALSE(Is_double_click(100.0, 100.3));
    EXPECT_FALSE(Is_double_click(100.2, 100.1)) << "an earlier time of day";
    EXPECT_FALSE(Is_double_click(86399.9, 0.1)) << "across midnight";
}

TEST(Tagmap_keys, NextOpenMapSlotWraps) {
    const std::set<int> open{2, 5, 7};
    auto is_open = [&open](int s) { return open.count(s) > 0; };
    EXPECT_EQ(Next_map_slot(5, 8, is_open, false), 7);
    EXPECT_EQ(Next_map_slot(7, 8, is_open, false), 2);
    EXPECT_EQ(Next_map_slot(5, 8, is_open, true), 2);
    EXPECT_EQ(Next_map_slot(2, 8, is_open, true), 7);
    EXPECT_EQ(Next_map_slot(
                  3, 3, [](int s) { return s == 3; }, false),
              3)
        << "the search may end at its own slot";
    EXPECT_EQ(Next_map_slot(
                  1, 4, [](int) { return false; }, false),
              0);
}

class Tagmap_run : public Tagmap_db_test {
protected:
    Tag_run Run(const QString& key, const QString& title, const QString& content, bool same = true, bool alt = false,
                bool ctrl = false) {
        Tag t;
        t.title = title;
        t.content = content;
        return Decide_tag_run(Identify_map(key), t, same, alt, ctrl, Tag_run_env{[this](const QString& k, bool exact) {
                                  asked << k + (exact ? " exact" : " like");
                                  return existing.contains(k);
                              }});
    }
    QStringList existing;
    QStringList asked;
};

TEST_F(Tagmap_run, ReferencesCollectionsCategoriesAndItems) {
    using K = Tag_run_kind;
    existing = QStringList{"Books: Art", "Books", "Books: Art.Monet"};
    struct Case {
        const char* key;
        QString title;
        QString content;
        bool same;
        K kind;
        QString ref;
    };
    const Case cases[] = {
        {"Books: x", "> top map", "", true, K::open_top_map, ""},
        {"Books: x", "> Books: Art", "", true, K::open_reference, "Books: Art"},
        {"Books: x", "> Books: Art.Monet", "", true, K::open_reference, "Books: Art.Monet"},
        {"Books: x", "> Books: NewCat", "", true, K::create_and_open_reference, "Books: NewCat"},
        {"Books: x", "> Nowhere: cat", "", true, K::invalid_reference, "Nowhere: cat"},
        {"Books: x", "> Books", "", true, K::open_reference, "Books"},
        {"Books: x", "A pointer", "> Books: Art\r\nmore", true, K::open_reference, "Books: Art"},
        {"Books: x", "A pointer", "> Books: Art\nmore", true, K::open_reference, "Books: Art"},
        {"Books: x", "A pointer", "> Books: Fresh", true, K::create_and_open_reference, "Books: Fresh"},
        {"Books: x", "A pointer", "> Nowhere: cat", true, K::edit_content, ""},
        {"Books: x", "Site", "LINK=/home/u/file.txt", false, K::run_link, ""},
        {"Books: x", "Call", "dial=0123", false, K::dial, ""},
        {"Books: x", "Web", "www.example.org\r\nabout", false, K::open_url_content, ""},
        {"Books: x", "https://example.org", "plain", false, K::open_url_title, ""},
        {"Books: x", "Plain", "text", true, K::edit_content, ""},
        {"Books: x", "Plain", "text", false, K::nothing, ""},
        {"Books", "Art", "", true, K::open_category_view, "Books: Art"},
        {"Books", "Gone", "", true, K::nothing, ""},
    };
    for (const Case& c : cases) {
        const Tag_run r = Run(c.key, c.title, c.content, c.same);
        EXPECT_EQ(r.kind, c.kind) << c.key << " / " << c.title.toStdString();
        EXPECT_EQ(r.ref, c.ref) << c.title.toStdString();
    }
}

TEST_F(Tagmap_run, ModifiersReachCollectionsAndCategoriesOnly) {
    existing = QStringList{"Books: Art"};
    Tag_run top = Run("Top map", "Books", "", true, true, true);
    EXPECT_EQ(top.kind, Tag_run_kind::open_collection);
    EXPECT_EQ(top.collection_idx, 7);
    EXPECT_TRUE(top.alt);
    EXPECT_TRUE(top.ctrl);
    const Tag_run cat = Run("Books", "Art", "", true, true, false);
    EXPECT_TRUE(cat.alt);
    EXPECT_EQ(asked.last(), "Books: Art like");
    EXPECT_FALSE(Run("Books: x", "> Books: Art", "", true, true, true).alt);
}

TEST_F(Tagmap_run, RunnableItems) {
    add("Books", "Art", "Monet");
    EXPECT_TRUE(Item_is_runnable("> Books: Art", ""));
    EXPECT_FALSE(Item_is_runnable("> Books: Nothing", ""));
    EXPECT_TRUE(Item_is_runnable("t", "> Books: Art.Monet\r\nnotes"));
    EXPECT_TRUE(Item_is_runnable("t", "> Books: Art.Monet\nnotes"));
    EXPECT_FALSE(Item_is_runnable("t", "> Books: Art.Manet"));
    EXPECT_TRUE(Item_is_runnable("t", "link=/tmp"));
    EXPECT_TRUE(Item_is_runnable("t", "HTTP://x"));
    EXPECT_TRUE(Item_is_runnable("t", "DIAL=123"));
    EXPECT_FALSE(Item_is_runnable("t", "plain text"));
    EXPECT_FALSE(Item_is_runnable("http://title.only", ""));
}

TEST(Tagmap_keys, ReferenceOfATag) {
    Set_full_edition_for_test(true);
    Init_collections();
    EXPECT_EQ(Reference_of_tag(Identify_map("Books"), "Art"), "Books: Art");
    EXPECT_EQ(Reference_of_tag(Identify_map("Books: Art"), "Monet"), "Books: Art.Monet");
    EXPECT_EQ(Reference_of_tag(Identify_map("Top map"), "Books"), "Top map.Books");
}

}  // namespace
