/*
 * Tests the selection that moves from tag to tag of a map by a timer, first as plain functions and
 * then in an open map. The function tests pass in the random draw and the test for fillers, so
 * each result is fixed. The window tests write parameters such as #autom to the database, open the
 * map, and mostly call the tick by hand, with the fixture's clock and flags setting the time and
 * what the user is doing. Some switches are globals shared between tests, so a test that changes
 * one puts it back.
 */
#include "tagmap/auto_selection.h"

#include <QAction>
#include <QDialog>

#include "core/params.h"
#include "map_commands_fixture.h"
#include "platform/random_source.h"
#include "tagmap/map_params.h"

namespace {

TEST(Auto_selection_rules, NextIndexWrapsDrawsAndPassesOverFillers) {
    // Tags 2 and 4 are fillers.
    auto filler = [](int i) { return i == 2 || i == 4; };
    auto none = [](int) { return false; };
    // With nothing but fillers the search for a real tag must still end: from 3 the answer is the
    // plain next tag, 4.
    auto all = [](int) { return true; };
    struct Case {
        int current, nr;
        bool random;
        double draw;
        std::function<bool(int)> is_filler;
        int expected;
    };
    // Tags count from 1, and 0 is the answer for a map without tags. A draw is scaled by the
    // number of tags: 0.25 of 5 is 1.25, cut to 1, plus 1 gives tag 2. As that is a filler, the
    // choice passes on to 3. Likewise 0.7 gives tag 4 and passes on to 5.
    const Case cases[] = {
        {1, 5, false, 0, none, 2},    {5, 5, false, 0, none, 1},   {1, 5, false, 0, filler, 3},
        {3, 5, false, 0, filler, 5},  {5, 5, false, 0, filler, 1}, {3, 5, false, 0, all, 4},
        {1, 5, true, 0.0, none, 1},   {1, 5, true, 0.99, none, 5}, {1, 5, true, 0.25, filler, 3},
        {1, 5, true, 0.7, filler, 5}, {0, 0, false, 0, none, 0},   {2, 3, true, 0.4, [](int i) { return i == 2; }, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Auto_next_index(c.current, c.nr, c.random, c.draw, c.is_filler), c.expected)
            << "current " << c.current << " draw " << c.draw;
    }
}

TEST(Auto_selection_rules, DoubleRandomPartnerIsTheFormerTagOrTheNextRealOne) {
    auto filler = [](int i) { return i == 3; };
    EXPECT_EQ(Double_random_partner(2, 4, 5, filler), 2);
    EXPECT_EQ(Double_random_partner(3, 4, 5, filler), 5) << "a filler passes to the next real tag";
    EXPECT_EQ(Double_random_partner(4, 4, 5, filler), 5) << "never the tag just drawn";
    EXPECT_EQ(Double_random_partner(5, 5, 5, filler), 1);
}

TEST(Auto_selection_rules, FrequencyAnswers) {
    struct Case {
        const char* answer;
        // Empty for a refused answer, which differs from 0, an answer that is accepted.
        std::optional<int> ms;
    };
    const Case cases[] = {
        {"1,5", 1500}, {"1.5", 1500}, {" 2 ", 2000},     {"0", 0},     {"0,25", 250}, {"abc", {}},   {"", {}},
        {"-2", {}},    {"0.05", {}},  {"3600", 3600000}, {"3601", {}}, {"40", 40000}, {"1,5,2", {}}, {"1e400", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse_frequency_ms(c.answer), c.ms) << c.answer;
    EXPECT_EQ(Frequency_caption(1500), "&Frequency of auto-selection (now 1.5)");
    // The caption rounds to one decimal: 32767 ms are 32.767 s, shown as 32.8.
    EXPECT_EQ(Frequency_caption(32767), "&Frequency of auto-selection (now 32.8)");
}

class Auto_selection_window : public Map_command_test {
protected:
    // Four items in one column, selecting by themselves every two seconds.
    f_tagmap* Auto_map(bool random = false) {
        for (const char* t : {"a", "b", "c", "d"}) add("Books", "Auto", t);
        // Written before the window opens, so the map starts with them. The value -1 means on and
        // 0 off, as the menu tests below read back.
        db.add_map_param("Books: Auto", "#autom", "-1");
        db.add_map_param("Books: Auto", "#intervallo", "2000");
        if (random) db.add_map_param("Books: Auto", "#randomico", "-1");
        return Still(Open_window("Books: Auto"));
    }
    // A Timer_autom can be built anew for each call: the interval and the ticking state set
    // through one are seen through the next.
    static bool Tick(f_tagmap* map) { return Timer_autom(*map).timer_autom_Timer(); }
    // The test ticks by hand: the timer stays still meanwhile.
    static f_tagmap* Still(f_tagmap* map) {
        // A null map is passed on, so that the ASSERT_NE of the calling test reports it.
        if (map) Timer_autom(*map).set_enabled(false);
        return map;
    }
};

TEST_F(Auto_selection_window, TickSelectsTheNextTagAndTakesTheMapsInterval) {
    f_tagmap* map = Auto_map();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->menu_action(Map_entry::selection_frequency)->text(), "&Frequency of auto-selection (now 2.0)");
    EXPECT_EQ(map->idx(), 1);
    EXPECT_TRUE(Tick(map));
    EXPECT_EQ(map->idx(), 2);
    EXPECT_EQ(Highlighted(map), QList<int>({2}));
    EXPECT_EQ(Timer_autom(*map).interval(), 2000);
    // From tag 2 the three ticks go to 3, 4 and back to 1.
    for (int k = 0; k < 3; ++k) Tick(map);
    EXPECT_EQ(map->idx(), 1) << "wraps after the last tag";
}

TEST_F(Auto_selection_window, NoSelectionWhileSomethingElseHasTheUser) {
    f_tagmap* map = Auto_map();
    ASSERT_NE(map, nullptr);
    struct Case {
        const char* what;
        std::function<void()> set;
        std::function<void()> reset;
    };
    const Case cases[] = {
        {"input box", [] { GLB_input_box_open = true; }, [] { GLB_input_box_open = false; }},
        {"automatic changes off", [] { GLB_automatic_changes = false; }, [] { GLB_automatic_changes = true; }},
        {"a modal dialog or the lock", [this] { user_asked = true; }, [this] { user_asked = false; }},
        {"no map is the active window", [this] { map_active = false; }, [this] { map_active = true; }},
        {"the user selected 7 s ago", [this, map] { map->VL_last_click_time = clock.now().addSecs(-7); },
         [map] { map->VL_last_click_time = QDateTime(); }},
        {"the map is rebuilt", [map] { map->VL_rebuilding = true; }, [map] { map->VL_rebuilding = false; }},
    };
    for (const Case& c : cases) {
        c.set();
        // Read after the obstacle is set, so the comparison covers the tick alone.
        const int before = map->idx();
        EXPECT_FALSE(Tick(map)) << c.what;
        EXPECT_EQ(map->idx(), before) << c.what;
        EXPECT_GE(Timer_autom(*map).interval(), kAuto_idle_interval_ms) << c.what << ": an idle tick does not spin";
        // Taken back before the next row, which would otherwise be refused for this row's reason.
        c.reset();
    }
    // With the row of 7 seconds above this fixes the limit: exactly 8 seconds are enough.
    map->VL_last_click_time = clock.now().addSecs(-8);
    EXPECT_TRUE(Tick(map)) << "the pause lasts 8 seconds";
}

TEST_F(Auto_selection_window, ARealModalDialogHoldsTheSelection) {
    env.user_is_asked = nullptr;  // Qt's own modal widget decides
    f_tagmap* map = Auto_map();
    ASSERT_NE(map, nullptr);
    QDialog dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    // Lets Qt carry out the showing before the tick looks for a modal widget; the same is done
    // after hiding.
    QCoreApplication::processEvents();
    EXPECT_FALSE(Tick(map));
    EXPECT_EQ(map->idx(), 1);
    dialog.hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Tick(map));
}

TEST_F(Auto_selection_window, TheTimerTicksByItself) {
    f_tagmap* map = Auto_map();
    ASSERT_NE(map, nullptr);
    // A tick sets the timer to the map's own interval, so both are shortened. With the timer's
    // alone, the ticks after the first would be two seconds apart.
    map->VL_interval = 100;
    Timer_autom(*map).set_interval(100);
    Timer_autom(*map).set_enabled(true);
    EXPECT_TRUE(QTest::qWaitFor([map] { return map->idx() != 1; }, 3000));
}

TEST_F(Auto_selection_window, RandomSelectionNeverStopsOnAFiller) {
    add("Books", "Rnd", "a");
    add("Books", "Rnd", "-");
    add("Books", "Rnd", "c");
    db.add_map_param("Books: Rnd", "#randomico", "-1");
    db.add_map_param("Books: Rnd", "#autom", "-1");
    f_tagmap* map = Still(Open_window("Books: Rnd"));
    ASSERT_NE(map, nullptr);
    // Positions in the list count from 0 and tags from 1. A missing filler gives -1 + 1 = 0, which
    // the next check catches.
    const int filler = int(Captions(map).indexOf("-")) + 1;
    ASSERT_GT(filler, 0);
    ASSERT_EQ(map->model.VL_nr_items, 3);
    // A fixed seed makes the draws the same in every run.
    Random().seed(7);
    for (int k = 0; k < 30; ++k) {
        Tick(map);
        EXPECT_NE(map->idx(), filler);
    }
}

TEST_F(Auto_selection_window, DoubleRandomKeepsTheFormerTagHighlighted) {
    f_tagmap* map = Auto_map(true);
    ASSERT_NE(map, nullptr);
    GLB_double_random = -1;
    Random().seed(3);
    int checked = 0;
    for (int k = 0; k < 20; ++k) {
        const int before = map->idx();
        const QList<int> lit_before = Highlighted(map);
        Tick(map);
        const QList<int> lit = Highlighted(map);
        // A draw of a highlighted tag takes its highlight away, as a press on it would.
        if (lit_before.contains(map->idx())) continue;
        // Counts the ticks that were really compared. The check after the loop wants at least 4,
        // so the test cannot pass by skipping nearly all 20.
        ++checked;
        EXPECT_EQ(lit.size(), 2);
        EXPECT_TRUE(lit.contains(map->idx()));
        EXPECT_TRUE(lit.contains(before));
    }
    EXPECT_GT(checked, 3);
    // The switch is global and would otherwise stay on for later tests.
    GLB_double_random = 0;
}

TEST_F(Auto_selection_window, SwitchingOnActsAtOnceEvenRightAfterAPress) {
    add("Books", "Sw", "a");
    add("Books", "Sw", "b");
    f_tagmap* map = Open_window("Books: Sw");
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(Timer_autom(*map).ticking());
    // A press this recent would hold back an ordinary tick for 8 seconds; switching on selects tag
    // 2 all the same.
    map->VL_last_click_time = clock.now();
    map->menu_action(Map_entry::auto_selection)->trigger();
    EXPECT_TRUE(map->menu_action(Map_entry::auto_selection)->isChecked());
    EXPECT_EQ(map->idx(), 2);
    EXPECT_TRUE(Timer_autom(*map).ticking());
    EXPECT_EQ(Get_map_param("Books: Sw", "#autom"), "-1");
    map->menu_action(Map_entry::auto_selection)->trigger();
    EXPECT_EQ(Get_map_param("Books: Sw", "#autom"), "0");
    EXPECT_FALSE(Timer_autom(*map).ticking());
}

TEST_F(Auto_selection_window, RandomSwitchedWhileChangesAreOffLeavesTheTimerStill) {
    f_tagmap* map = Auto_map();
    ASSERT_NE(map, nullptr);
    GLB_automatic_changes = false;
    map->menu_action(Map_entry::random_selection)->trigger();
    EXPECT_EQ(Get_map_param("Books: Auto", "#randomico"), "-1");
    EXPECT_FALSE(Timer_autom(*map).ticking());
    GLB_automatic_changes = true;
    // The map was opened with the selection on, so the first trigger switches it off and the
    // second on again.
    map->menu_action(Map_entry::auto_selection)->trigger();
    map->menu_action(Map_entry::auto_selection)->trigger();
    EXPECT_TRUE(Timer_autom(*map).ticking()) << "switching the selection off and on restarts it";
}

TEST_F(Auto_selection_window, FrequencyQuestionTakesACommaAndRefusesOtherText) {
    f_tagmap* map = Auto_map();
    ASSERT_NE(map, nullptr);
    // Both answers are queued before the question: the first is refused with a message, and the
    // question comes again and takes the second.
    answers.answer_input("soon");
    answers.answer_input("1,5");
    map->menu_action(Map_entry::selection_frequency)->trigger();
    EXPECT_EQ(answers.messages, QStringList({"Wrong input"}));
    EXPECT_EQ(answers.prompts, QStringList({"New frequency in seconds?", "New frequency in seconds?"}));
    EXPECT_EQ(map->VL_interval, 1500);
    EXPECT_EQ(Get_map_param("Books: Auto", "#intervallo"), "1500");
    EXPECT_EQ(map->menu_action(Map_entry::selection_frequency)->text(), "&Frequency of auto-selection (now 1.5)");

    answers.answer_input(std::nullopt);
    map->menu_action(Map_entry::selection_frequency)->trigger();
    EXPECT_EQ(map->VL_interval, 1500) << "Cancel changes nothing";

    // Zero is a valid answer. A tick called by hand still selects a tag, and then leaves the timer
    // stopped.
    answers.answer_input("0");
    map->menu_action(Map_entry::selection_frequency)->trigger();
    EXPECT_TRUE(Tick(map));
    EXPECT_FALSE(Timer_autom(*map).ticking()) << "an interval of 0 stops the ticks instead of spinning";
}

TEST_F(Auto_selection_window, OtherSettingsAreStoredWithTheirCheckMarks) {
    f_tagmap* map = Auto_map();
    ASSERT_NE(map, nullptr);
    map->menu_action(Map_entry::auto_open_child_maps)->trigger();
    EXPECT_TRUE(map->menu_action(Map_entry::auto_open_child_maps)->isChecked());
    EXPECT_EQ(Get_map_param("Books: Auto", "#open_child_topics"), "-1");
    map->menu_action(Map_entry::double_random_selection)->trigger();
    EXPECT_TRUE(map->menu_action(Map_entry::double_random_selection)->isChecked());
    EXPECT_EQ(Get_map_param("Books: Auto", "#double_random"), "-1");
    map->menu_action(Map_entry::double_random_selection)->trigger();
    EXPECT_EQ(GLB_double_random, 0);

    // This command switches the selection off, so the following tick selects nothing and stops the
    // timer.
    map->m_operations_on_selected_item_Click();
    EXPECT_FALSE(map->menu_action(Map_entry::auto_selection)->isChecked());
    EXPECT_FALSE(Tick(map));
    EXPECT_FALSE(Timer_autom(*map).ticking());
}

}  // namespace
