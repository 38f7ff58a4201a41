/*
 * Tests the decision taken when a viewer window closes: show the panel, bring the thumbnail sheet
 * forward, end the program or do nothing. The decision is a pure function of the closing window
 * and the flags for what else is present, so a table of cases and a run through flag combinations
 * suffice. The text lists that keep track of open windows are tested separately, for order and for
 * whole-entry matching.
 */
#include "pictures/viewer_end_rule.h"

#include <gtest/gtest.h>

namespace {

using W = Viewer_window;

// Rows are filled by position, so a new field belongs at the end with a default; raise_thumbnails
// is left out wherever false is expected.
struct End_case {
    const char* what;
    W closing;
    Viewer_presence p;
    bool show_panel;
    bool end_program;
    bool raise_thumbnails = false;
};

Viewer_presence Alone() {
    return {};
}
// Starts from the state with nothing else open and lets the caller set the flags that matter. A
// plain function pointer is enough because the lambdas capture nothing.
Viewer_presence With(void (*set)(Viewer_presence&)) {
    Viewer_presence p;
    set(p);
    return p;
}

TEST(Viewer_end_rule, TableOfCases) {
    const End_case cases[] = {
        {"last framed window of a viewer started alone", W::framed, Alone(), false, true},
        {"last borderless window alone", W::borderless, Alone(), false, true},
        {"last full-screen window alone", W::full_screen, Alone(), false, true},
        {"thumbnail sheet alone", W::thumbnail_sheet, Alone(), false, true},
        {"panel alone", W::panel, Alone(), false, true},
        {"framed, organiser open", W::framed, With([](auto& p) { p.mdiform_open = true; }), false, false},
        {"borderless, organiser open", W::borderless, With([](auto& p) { p.mdiform_open = true; }), false, false},
        {"full screen, organiser open", W::full_screen, With([](auto& p) { p.mdiform_open = true; }), false, false},
        {"sheet, organiser open", W::thumbnail_sheet, With([](auto& p) { p.mdiform_open = true; }), false, false},
        {"panel, organiser open", W::panel, With([](auto& p) { p.mdiform_open = true; }), false, false},
        {"framed, another picture window open", W::framed, With([](auto& p) { p.picture_window = true; }), false,
         false},
        {"full screen, another picture window open", W::full_screen, With([](auto& p) { p.picture_window = true; }),
         false, false},
        {"framed, replaced by another viewer window", W::framed, With([](auto& p) { p.reloading = true; }), false,
         false},
        {"full screen ignores the replacement flag", W::full_screen, With([](auto& p) { p.reloading = true; }), false,
         true},
        {"panel ignores the replacement flag", W::panel, With([](auto& p) { p.reloading = true; }), false, true},
        {"sheet replaced", W::thumbnail_sheet, With([](auto& p) { p.reloading = true; }), false, false},
        {"framed with the panel loaded shows the panel", W::framed, With([](auto& p) { p.panel_open = true; }), true,
         false},
        {"framed with the panel, a show running: no panel", W::framed, With([](auto& p) {
             // A running show suppresses the panel, yet the loaded panel still keeps the program
             // from ending, so all three results are false.
             p.panel_open = true;
             p.show_running = true;
         }),
         false, false},
        {"framed with the panel and another picture: nothing", W::framed, With([](auto& p) {
             // Another picture window is still there to work with, so the panel stays as it is.
             p.panel_open = true;
             p.picture_window = true;
         }),
         false, false},
        {"framed with the sheet open brings it forward", W::framed, With([](auto& p) { p.thumbnails_open = true; }),
         false, false, true},
        {"borderless with the sheet open: nothing", W::borderless, With([](auto& p) { p.thumbnails_open = true; }),
         false, false},
        {"full screen with the panel shows it", W::full_screen, With([](auto& p) { p.panel_open = true; }), true,
         false},
        {"panel with the sheet open", W::panel, With([](auto& p) { p.thumbnails_open = true; }), false, false},
        {"sheet with the panel open", W::thumbnail_sheet, With([](auto& p) { p.panel_open = true; }), false, false},
    };
    for (const End_case& c : cases) {
        // The window kind matters as much as the flags. Reloading holds back the end for a framed
        // window or a sheet but not for full screen or the panel, and an open sheet is raised for
        // a framed window but not for a borderless one.
        const Viewer_end_decision d = Viewer_end_rule(c.closing, c.p);
        EXPECT_EQ(c.show_panel, d.show_panel) << c.what;
        EXPECT_EQ(c.end_program, d.end_program) << c.what;
        EXPECT_EQ(c.raise_thumbnails, d.raise_thumbnails) << c.what;
    }
}

TEST(Viewer_end_rule, TheOrganiserKeepsTheProgramWhateverElseIsSet) {
    // Five flags give 32 combinations, each tried with all five window kinds. For example, bits =
    // 10 sets show_running (2) and panel_open (8).
    for (int bits = 0; bits < 32; ++bits) {
        Viewer_presence p;
        p.mdiform_open = true;
        p.picture_window = bits & 1;
        p.show_running = bits & 2;
        p.thumbnails_open = bits & 4;
        p.panel_open = bits & 8;
        p.reloading = bits & 16;
        for (W w : {W::framed, W::borderless, W::full_screen, W::thumbnail_sheet, W::panel})
            EXPECT_FALSE(Viewer_end_rule(w, p).end_program) << bits << " " << int(w);
    }
}

TEST(Window_lists, EntriesAreWholeAndKeepTheirOrder) {
    QString list;
    EXPECT_TRUE(Add_window_entry(list, Window_tag(1)));
    EXPECT_TRUE(Add_window_entry(list, Window_tag(2)));
    EXPECT_TRUE(Add_window_entry(list, Window_tag(3)));
    // A tag already in the list is refused and the list stays unchanged, so one removal is enough
    // to clear a window.
    EXPECT_FALSE(Add_window_entry(list, Window_tag(2)));
    EXPECT_EQ("|0001|0002|0003", list);
    EXPECT_TRUE(Remove_window_entry(list, "0002"));
    EXPECT_EQ("|0001|0003", list);
    EXPECT_FALSE(Remove_window_entry(list, "0002"));
    EXPECT_EQ(1, First_window_entry(list));
    // 0 means that no window is listed; the tags used here start at 1.
    EXPECT_EQ(0, First_window_entry(""));

    // Beyond 9999 windows the tags grow a digit and entries still match whole.
    QString many = "|1000|10000";
    EXPECT_EQ("10000", Window_tag(10000));
    EXPECT_TRUE(Has_window_entry(many, "10000"));
    EXPECT_FALSE(Has_window_entry(many, "0100"));
    // "|1000" is also how "|10000" begins, so a plain text replacement would damage the second
    // entry. The match has to end at a bar or at the end of the list.
    EXPECT_TRUE(Remove_window_entry(many, "1000"));
    EXPECT_EQ("|10000", many);
    EXPECT_EQ(10000, First_window_entry(many));
}

}  // namespace
