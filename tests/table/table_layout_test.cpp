#include "table/table_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>

#include "core/collections.h"

namespace {

Grid_columns Columns(const Table_setup& s) {
    return Apply_column_rules(s, {}, [](const QString&) { return std::nullopt; });
}

Table_layout_input Input(int idx, double w = 9600, double h = 7200) {
    Table_layout_input in;
    in.width = w;
    in.height = h;
    in.extra_width = 0;
    in.extra_height = 0;
    in.setup = Make_table_setup(idx, "C");
    for (Ctl c : {Ctl::lab_filters, Ctl::lab_collection, Ctl::lab_cat, Ctl::lab_mark, Ctl::lab_id, Ctl::lab_date_ref,
                  Ctl::lab_title, Ctl::lab_date_exp, Ctl::lab_date_rem, Ctl::lab_content})
        in.given_width[static_cast<size_t>(c)] = 600;
    return in;
}

void Expect_rect(const Ctl_rect& r, double left, double top, double width, double height, const char* what) {
    EXPECT_DOUBLE_EQ(r.left, left) << what;
    EXPECT_DOUBLE_EQ(r.top, top) << what;
    EXPECT_DOUBLE_EQ(r.width, width) << what;
    EXPECT_DOUBLE_EQ(r.height, height) << what;
}

TEST(Table_layout, WorkedExampleOfAPlainAndADatedWindow) {
    Table_layout_input in = Input(7);
    Table_layout_result r = Table_layout(in, Columns(in.setup));
    ASSERT_TRUE(r.laid_out);
    Expect_rect(r[Ctl::grid], 60, 60, 9330, 3562, "grid");
    Expect_rect(r[Ctl::fra_filters], 45, 3697, 9360, 450, "filters");
    Expect_rect(r[Ctl::fra_edit], 45, 4207, 9350, 2093, "edit area");
    EXPECT_DOUBLE_EQ(r[Ctl::t_item_content].top, 405);
    EXPECT_DOUBLE_EQ(r[Ctl::t_item_content].height, 1583);
    EXPECT_DOUBLE_EQ(r[Ctl::b_add].top, 6390);
    EXPECT_DOUBLE_EQ(r[Ctl::b_add].width, 1275);
    EXPECT_DOUBLE_EQ(r[Ctl::b_add].left, 292.5);
    EXPECT_DOUBLE_EQ(r[Ctl::b_exit].right(), 9217.5);
    EXPECT_DOUBLE_EQ(r[Ctl::b_exit].left, r[Ctl::b_find].right());
    EXPECT_FALSE(r[Ctl::b_storm].visible);

    in = Input(1);
    r = Table_layout(in, Columns(in.setup));
    EXPECT_DOUBLE_EQ(r[Ctl::grid].height, 3142);
    EXPECT_DOUBLE_EQ(r[Ctl::fra_filters].top, 3277);
    Expect_rect(r[Ctl::fra_edit], 45, 3787, 9350, 2483, "dated edit area");
    EXPECT_DOUBLE_EQ(r[Ctl::t_item_content].top, 795);
    EXPECT_DOUBLE_EQ(r[Ctl::b_add].top, 6360);
}

TEST(Table_layout, ContentGrowsWithTallWindowsOnly) {
    for (const auto& [h, content] : {std::pair{4999.0, 850.0}, {5300.0, 950.0}, {5302.0, 950.0}, {8000.0, 1850.0}}) {
        const Table_layout_input in = Input(7, 9600, h);
        EXPECT_DOUBLE_EQ(Table_layout(in, Columns(in.setup))[Ctl::t_item_content].height, content) << h;
    }
}

TEST(Table_layout, MinimisedWindowIsNotLaidOut) {
    Table_layout_input in = Input(7);
    in.minimized = true;
    EXPECT_FALSE(Table_layout(in, Columns(in.setup)).laid_out);
}

TEST(Table_layout, ColumnCorrections) {
    Table_layout_input in = Input(3);
    Grid_columns c = Columns(in.setup);
    c[col_seq] = {500, true};
    c[col_cat].width = 101;
    c[col_date_ref] = {200, false};
    c[col_mark].width = 150;
    c[col_item_title].width = 151;
    Table_layout_result r = Table_layout(in, c);
    EXPECT_FALSE(r.columns[col_seq].visible);
    EXPECT_TRUE(r.columns[col_date_ref].visible);
    EXPECT_DOUBLE_EQ(r.columns[col_date_ref].width, 400);
    EXPECT_FALSE(r.columns[col_mark].visible);
    EXPECT_DOUBLE_EQ(r.columns[col_mark].width, 0);
    EXPECT_TRUE(r.columns[col_item_title].visible);

    in = Input(6);
    c = Columns(in.setup);
    c[col_date_ref] = {0, false};
    r = Table_layout(in, c);
    EXPECT_TRUE(r.columns[col_date_ref].visible);
    EXPECT_DOUBLE_EQ(r.columns[col_date_ref].width, 1100);
    // A date wider than that at the font in use: the column shown takes the date's width.
    in.least_column[col_date_ref] = 1650;
    r = Table_layout(in, c);
    EXPECT_DOUBLE_EQ(r.columns[col_date_ref].width, 1650);

    // The Id field of the edit area is never narrower than an Id needs, whatever its column's width.
    in = Input(7);
    in.least_width[static_cast<size_t>(Ctl::t_item_id)] = 700;
    c = Columns(in.setup);
    EXPECT_DOUBLE_EQ(Table_layout(in, c)[Ctl::t_item_id].width, 700);
    c[col_item_id].width = 900;
    EXPECT_DOUBLE_EQ(Table_layout(in, c)[Ctl::t_item_id].width, 900);
}

TEST(Table_layout, CollectionAndMarkFiltersFollowTheirColumns) {
    struct Case {
        int idx;
        double width;
        bool shown;
        double filter_width;
    };
    for (const Case k :
         {Case{45, 270, false, 0}, Case{45, 300, true, 270}, Case{45, 1000, true, 520}, Case{7, 1000, false, 0}}) {
        Table_layout_input in = Input(k.idx);
        in.given_width[static_cast<size_t>(Ctl::lab_filters)] = 300;
        Grid_columns c = Columns(in.setup);
        c[col_collection] = {k.width, true};
        const Table_layout_result r = Table_layout(in, c);
        EXPECT_EQ(r[Ctl::t_filter_collection].visible, k.shown) << k.idx << " " << k.width;
        EXPECT_EQ(r[Ctl::t_collection].visible, k.shown);
        EXPECT_EQ(r[Ctl::look_collection].visible, k.shown);
        if (k.shown) {
            EXPECT_DOUBLE_EQ(r[Ctl::t_filter_collection].width, k.filter_width);
        }
    }
    // A "filters" label wider at the font in use: the collection filter gives up room, down to 270, and its
    // button never reaches the category filter, which stays over its column while it can.
    for (const auto& [column, label, filter_width, cat_left] :
         {std::tuple{1000.0, 600.0, 295.0, 1270.0}, std::tuple{1300.0, 900.0, 295.0, 1570.0},
          std::tuple{300.0, 600.0, 270.0, 1245.0}}) {
        Table_layout_input in = Input(45);
        in.given_width[static_cast<size_t>(Ctl::lab_filters)] = label;
        Grid_columns c = Columns(in.setup);
        c[col_collection] = {column, true};
        const Table_layout_result r = Table_layout(in, c);
        const std::string what = std::to_string(column) + " " + std::to_string(label);
        EXPECT_DOUBLE_EQ(r[Ctl::t_filter_collection].width, filter_width) << what;
        EXPECT_DOUBLE_EQ(r[Ctl::t_filter_cat].left, cat_left) << what;
        EXPECT_LE(r[Ctl::look_filter_collection].right() + 30, r[Ctl::t_filter_cat].left) << what;
    }
    struct Mark {
        double width;
        bool visible;
        bool shown;
        double filter_width;
    };
    for (const Mark m : {Mark{99, true, false, 0}, Mark{160, false, false, 0}, Mark{151, true, true, 121}}) {
        const Table_layout_input in = Input(7);
        Grid_columns c = Columns(in.setup);
        c[col_mark] = {m.width, m.visible};
        const Table_layout_result r = Table_layout(in, c);
        EXPECT_EQ(r[Ctl::t_filter_mark].visible, m.shown) << m.width;
        EXPECT_DOUBLE_EQ(r[Ctl::t_filter_mark].width, m.filter_width) << m.width;
    }
}

TEST(Table_layout, FiltersStopBeforeTheClearButtonAndTheTitleKeepsItsMinimum) {
    Table_layout_input in = Input(7);
    Grid_columns c = Columns(in.setup);
    c[col_item_title].width = 20000;
    Table_layout_result r = Table_layout(in, c);
    // A title column wider than the window: the title filter ends where the content filter keeps a word, which
    // ends before the Clear button.
    EXPECT_DOUBLE_EQ(r[Ctl::t_filter_content].width, 1200);
    EXPECT_DOUBLE_EQ(r[Ctl::t_filter_content].left, r[Ctl::t_filter_title].right());
    EXPECT_DOUBLE_EQ(r[Ctl::t_filter_content].right(), r[Ctl::b_clear].left - 60);
    EXPECT_DOUBLE_EQ(r[Ctl::fra_andor].left, r[Ctl::b_clear].right() + 30);

    in = Input(7, 800);
    r = Table_layout(in, Columns(in.setup));
    EXPECT_DOUBLE_EQ(r[Ctl::t_item_title].width, 100);
}

// Wide columns before the title (the all-collections table's collection and category at its opening size) leave
// the title and content filters room to show a typed word: the category filter gives it up.
TEST(Table_layout, TheTitleAndContentFiltersKeepRoomForAWord) {
    for (const double cat_width : {2000.0, 4500.0, 6000.0}) {
        Table_layout_input in = Input(45, 9600);
        Grid_columns c = Columns(in.setup);
        c[col_cat].width = cat_width;
        const Table_layout_result r = Table_layout(in, c);
        const std::string what = "category column " + std::to_string(cat_width);
        EXPECT_GE(r[Ctl::t_filter_title].width, 1100) << what;
        EXPECT_GE(r[Ctl::t_filter_content].width, 1100) << what;
        EXPECT_LE(r[Ctl::t_filter_content].right(), r[Ctl::b_clear].left) << what;
        EXPECT_GE(r[Ctl::t_filter_content].left, r[Ctl::t_filter_title].right()) << what;
        // Nothing overlaps on the way: each box starts where the one before it ends.
        EXPECT_LE(r[Ctl::t_filter_cat].right(), r[Ctl::look_filter_cat].left) << what;
        EXPECT_LE(r[Ctl::look_filter_cat].right(), r[Ctl::t_filter_mark].left) << what;
        EXPECT_GE(r[Ctl::t_filter_cat].width, 1100) << what;
    }
}

// At every size a table of all collections opens at (the least the program allows, the usual opening size, wider
// ones), with the columns a small, a realistic or a long-named database gives it and the label and word widths of
// a small and a large font: the title and content filters show a word, the category, date and collection filters
// give up room first and keep a few letters, and no box overlaps another, the Clear button or the window's edge.
TEST(Table_layout, AtEveryOpeningSizeTheTitleAndContentFiltersShowAWord) {
    struct Columns_case {
        const char* what;
        double collection, cat, id, date;
    };
    const Columns_case column_cases[] = {
        {"opening columns", 1300, 1500, 600, 1900},
        {"22 items", 1300, 1500, 600, 1300},
        {"realistic database", 2000, 2500, 600, 1900},
        {"long names", 2600, 3200, 900, 2300},
    };
    struct Font_case {
        const char* what;
        double label, word;
    };
    const Font_case font_cases[] = {{"small font", 600, 1200}, {"large font", 900, 1650}};
    for (const double width : {7000.0, 8000.0, 9600.0, 12000.0, 15000.0}) {
        for (const Columns_case& k : column_cases) {
            for (const Font_case& f : font_cases) {
                Table_layout_input in = Input(kAll_collections, width, 7200);
                in.given_width[static_cast<size_t>(Ctl::lab_filters)] = f.label;
                in.least_width[static_cast<size_t>(Ctl::t_filter_title)] = f.word;
                in.least_width[static_cast<size_t>(Ctl::t_filter_content)] = f.word;
                Grid_columns c = Columns(in.setup);
                c[col_collection] = {k.collection, true};
                c[col_cat] = {k.cat, true};
                c[col_item_id] = {k.id, true};
                c[col_date_ref] = {k.date, true};
                const Table_layout_result r = Table_layout(in, c);
                const std::string what =
                    std::string(k.what) + ", " + f.what + " at " + std::to_string(static_cast<int>(width));
                const Ctl_rect& title = r[Ctl::t_filter_title];
                const Ctl_rect& content = r[Ctl::t_filter_content];
                EXPECT_GE(title.width, f.word) << what;
                ASSERT_TRUE(content.visible) << what;
                EXPECT_GE(content.width, f.word) << what;
                EXPECT_EQ(title.top, content.top) << what;
                EXPECT_LE(title.right(), content.left) << what;
                EXPECT_LE(content.right(), r[Ctl::fra_filters].width) << what;
                // The row before the Clear button, left to right without overlaps; the boxes that gave up room
                // keep a few letters.
                const double end = r[Ctl::b_clear].left - 60;
                const bool own_row = title.top > r[Ctl::t_filter_cat].top;
                double edge = r[Ctl::lab_filters].right();
                for (Ctl box : {Ctl::t_filter_collection, Ctl::look_filter_collection, Ctl::t_filter_cat,
                                Ctl::look_filter_cat, Ctl::t_filter_mark, Ctl::t_filter_id, Ctl::t_filter_date_ref,
                                Ctl::t_filter_title, Ctl::t_filter_content}) {
                    if (own_row && (box == Ctl::t_filter_title || box == Ctl::t_filter_content)) continue;
                    EXPECT_GE(r[box].left, edge) << what << ", box " << static_cast<int>(box);
                    EXPECT_LE(r[box].right(), end) << what << ", box " << static_cast<int>(box);
                    edge = r[box].right();
                }
                // What the boxes have where nothing is short of room: the collection filter's is less than its
                // column beside a wide "filters" label.
                Table_layout_input roomy = in;
                roomy.width = 30000;
                const Table_layout_result wide = Table_layout(roomy, c);
                for (Ctl box : {Ctl::t_filter_collection, Ctl::t_filter_cat, Ctl::t_filter_date_ref})
                    EXPECT_GE(r[box].width, std::min(600.0, wide[box].width))
                        << what << ", box " << static_cast<int>(box);
                // A row of their own lies under the first, inside the frame, which the grid makes room for.
                if (own_row) {
                    EXPECT_GE(title.top, r[Ctl::t_filter_cat].bottom()) << what;
                    EXPECT_GE(title.left, r[Ctl::lab_filters].right()) << what;
                    EXPECT_GE(title.top, r[Ctl::fra_andor].bottom()) << what;
                    EXPECT_GE(title.top, r[Ctl::b_clear].bottom()) << what;
                    EXPECT_LE(title.bottom(), r[Ctl::fra_filters].height) << what;
                }
                EXPECT_LE(r[Ctl::grid].bottom(), r[Ctl::fra_filters].top) << what;
                EXPECT_LE(r[Ctl::fra_filters].bottom(), r[Ctl::fra_edit].top) << what;
            }
        }
    }
    // Where the row has room, the boxes keep their columns' widths.
    Table_layout_input in = Input(kAll_collections, 15000, 7200);
    const Table_layout_result wide = Table_layout(in, Columns(in.setup));
    EXPECT_DOUBLE_EQ(wide[Ctl::t_filter_cat].width, 1500 - 240 - 60);
    EXPECT_DOUBLE_EQ(wide[Ctl::t_filter_title].width, 2200 - 45);
    EXPECT_DOUBLE_EQ(wide[Ctl::t_filter_content].width, 1500);
    EXPECT_DOUBLE_EQ(wide[Ctl::t_filter_title].top, wide[Ctl::t_filter_cat].top);
}

// The title stays on the first row while it has room there, else it gets a row of its own below it, before the
// dates and the content.
// The top of what follows the first rows: the date row of a dated window, else the content.
double below_first_row(const Table_layout_result& r) {
    return r[Ctl::t_date_exp].visible ? r[Ctl::t_date_exp].top : r[Ctl::t_item_content].top;
}

TEST(Table_layout, ATitleWithoutRoomGetsARowOfItsOwn) {
    for (const auto& [idx, width, own_row] : {std::tuple{7, 9600.0, false},
                                              {1, 9600.0, false},
                                              {0, 6000.0, true},
                                              {0, 16000.0, false},
                                              {7, 4000.0, true},
                                              {45, 9600.0, true}}) {
        Table_layout_input in = Input(idx, width);
        // The date pickers' width at the standard font, as the window gives it.
        for (Ctl c : {Ctl::t_date_exp, Ctl::t_date_rem, Ctl::t_date_ref}) in.given_width[static_cast<size_t>(c)] = 1900;
        const Table_layout_result r = Table_layout(in, Columns(in.setup));
        const Ctl_rect& title = r[Ctl::t_item_title];
        const std::string what = std::to_string(idx) + " at " + std::to_string(width);
        EXPECT_EQ(title.top > r[Ctl::t_cat].top, own_row) << what;
        EXPECT_LE(title.right(), r[Ctl::fra_edit].width) << what;
        EXPECT_GE(title.width, own_row ? 1500 : 100) << what;
        EXPECT_DOUBLE_EQ(r[Ctl::lab_title].top, title.top) << what;
        // The reference date's picker is never cut by the edit area's edge: it moves down with the title.
        if (r[Ctl::t_date_ref].visible) {
            EXPECT_LE(r[Ctl::t_date_ref].right(), r[Ctl::fra_edit].width) << what;
            EXPECT_GT(title.top + 1, r[Ctl::t_date_ref].top) << what;
            EXPECT_LE(r[Ctl::t_date_ref].bottom(), below_first_row(r)) << what;
        }
        const double below = r[Ctl::t_date_exp].visible ? r[Ctl::t_date_exp].top : r[Ctl::t_item_content].top;
        EXPECT_GT(below, title.bottom()) << what;
        // Whatever the rows, the buttons end where they always do: the grid gives up the room.
        const Table_layout_input one_row = Input(idx, 16000);
        EXPECT_DOUBLE_EQ(r[Ctl::b_add].bottom(), Table_layout(one_row, Columns(one_row.setup))[Ctl::b_add].bottom())
            << what;
        EXPECT_DOUBLE_EQ(r[Ctl::fra_filters].top, r[Ctl::grid].bottom() + 75) << what;
    }
}

// A narrow window (down to its least width of 7,000 twips) cuts no caption: the buttons take two rows when the
// captions do not fit one, inside the window and below the edit area, and end where the one row ends.
TEST(Table_layout, ButtonCaptionsFitOrTheButtonsWrap) {
    const Ctl all[] = {Ctl::b_add,  Ctl::b_edit, Ctl::b_save,  Ctl::b_delete,
                       Ctl::b_zoom, Ctl::b_find, Ctl::b_storm, Ctl::b_exit};
    for (const bool storm : {false, true}) {
        for (const double width : {7000.0, 8000.0, 9600.0, 16000.0}) {
            const std::string what = std::to_string(width) + (storm ? " with storm" : "");
            Table_layout_input in = Input(2, width);
            in.storm_visible = storm;
            // "Cancel (Esc)" at the default font, and the shorter captions.
            for (Ctl c : all) in.least_width[static_cast<size_t>(c)] = c == Ctl::b_exit ? 1155 : 1050;
            const Table_layout_result r = Table_layout(in, Columns(in.setup));
            std::set<double> rows;
            for (Ctl c : all) {
                if (c == Ctl::b_storm && !storm) continue;
                const Ctl_rect& b = r[c];
                EXPECT_TRUE(b.visible) << what;
                EXPECT_GE(b.width, in.least_width[static_cast<size_t>(c)]) << what;
                EXPECT_GE(b.left, 0) << what;
                EXPECT_LE(b.right(), width - in.nonclient_width) << what;
                EXPECT_GE(b.top, r[Ctl::fra_edit].bottom()) << what;
                EXPECT_LE(b.bottom(), in.height - in.nonclient_height) << what;
                for (Ctl other : all) {
                    if (other == c || (other == Ctl::b_storm && !storm)) continue;
                    const Ctl_rect& o = r[other];
                    const bool apart =
                        o.right() <= b.left || b.right() <= o.left || o.bottom() <= b.top || b.bottom() <= o.top;
                    EXPECT_TRUE(apart) << what;
                }
                rows.insert(b.top);
            }
            // Seven buttons share 9,000 twips of a 9,600-twip window; eight need a wider one.
            const bool one_row = width == 16000 || (width == 9600 && !storm);
            EXPECT_EQ(rows.size(), one_row ? 1u : 2u) << what;
            const Table_layout_input wide = Input(2, 16000);
            EXPECT_DOUBLE_EQ(r[Ctl::b_exit].bottom(), Table_layout(wide, Columns(wide.setup))[Ctl::b_exit].bottom())
                << what;
            EXPECT_DOUBLE_EQ(r[Ctl::fra_filters].top, r[Ctl::grid].bottom() + 75) << what;
        }
    }
}

TEST(Table_layout, StormButtonMakesEightNarrowerButtons) {
    Table_layout_input in = Input(7);
    in.storm_visible = true;
    const Table_layout_result r = Table_layout(in, Columns(in.setup));
    EXPECT_DOUBLE_EQ(r[Ctl::b_add].width, 1125);
    EXPECT_TRUE(r[Ctl::b_storm].visible);
    EXPECT_DOUBLE_EQ(r[Ctl::b_storm].left, r[Ctl::b_find].right());
    EXPECT_DOUBLE_EQ(r[Ctl::b_exit].left, r[Ctl::b_storm].right());
    EXPECT_TRUE(r.title_font_bold_12 == false);
    Table_layout_input contacts = Input(2);
    EXPECT_TRUE(Table_layout(contacts, Columns(contacts.setup)).title_font_bold_12);
}

}  // namespace
