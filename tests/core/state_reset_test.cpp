/*
 * Checks the reset functions for the program, edition, preference and connection globals. Each
 * test first moves the state away from the expected values, through the GLB_ names or by opening a
 * database, then calls the reset and reads the names back. Reads through structs such as g_program
 * and g_edition show that a name and its field share one storage. No test relies on values left
 * behind by another, because each one sets up what it later checks.
 */
#include <gtest/gtest.h>

#include "core/database.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/program_state.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

// The code writes through the old names and the tests reset the structs: a name that were a copy of its field, or
// bound to another field, would keep a stale value through the reset.

TEST(State_reset, ProgramStateComesBackToTheReferenceFrameAndFlagsOff) {
    // The last flag is written through the struct and the other two through their names. All three
    // are read through g_program before the reset and through the names after it, so sharing is
    // tested both ways.
    GLB_trace_on = GLB_input_box_open = g_program.GLB_sound_playing = true;
    GLB_extra_height = 30;
    GLB_extra_width = 15;
    GLB_nonclient_height = 435;
    GLB_nonclient_width = 135;
    EXPECT_TRUE(g_program.GLB_trace_on && g_program.GLB_input_box_open && g_program.GLB_sound_playing);
    // The sums are 30 + 15 = 45 here and 435 + 135 = 570 below, so a single field that missed its
    // write breaks one of them.
    EXPECT_EQ(g_program.GLB_extra_height + g_program.GLB_extra_width, 45);
    EXPECT_EQ(g_program.GLB_nonclient_height + g_program.GLB_nonclient_width, 570);

    Reset_program_state();
    EXPECT_FALSE(GLB_trace_on || GLB_input_box_open || GLB_sound_playing);
    EXPECT_EQ(GLB_extra_height, 0);
    EXPECT_EQ(GLB_extra_width, 0);
    EXPECT_EQ(GLB_nonclient_height, 405);
    EXPECT_EQ(GLB_nonclient_width, 120);
}

TEST(State_reset, EditionStateIsWhatTheStartUpSetsForEachEdition) {
    struct Case {
        bool full;
        const char* title;
        bool viewer_off;
    } cases[] = {{true, "QVL", false}, {false, "B-RDC", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each global starts as the opposite of what the case expects, so a field the reset skips
        // fails the case: for "QVL" the edition flag has to go from false to true.
        GLB_full_edition = !c.full;
        GLB_program_title = "stale";
        GLB_image_viewer_off = !c.viewer_off;
        Reset_edition_state(c.full);
        EXPECT_EQ(GLB_full_edition, c.full);
        EXPECT_EQ(GLB_program_title, c.title);
        EXPECT_EQ(GLB_image_viewer_off, c.viewer_off);
        EXPECT_EQ(g_edition.GLB_program_title, c.title);
    }
    // Without an argument the reset falls back to the edition the program was built as, whatever
    // the last case left behind.
    Reset_edition_state();
    EXPECT_EQ(GLB_full_edition, kBuilt_full_edition);
    EXPECT_EQ(GLB_program_title, Edition_short_name(kBuilt_full_edition));
}

TEST(State_reset, GeneralPreferencesComeBackToTheirDefaults) {
    // Every value set here differs from the default expected below, for example 9 against 3 for
    // the change interval. A new preference needs the same treatment, or its check would pass
    // without any reset.
    GLB_start_maps_at_startup = true;
    GLB_sounds_on = false;
    GLB_auto_dial_prefix = "0,";
    GLB_lock_interval = 0;
    GLB_font_size = 14;
    GLB_random_item_colcat_visible = 1;
    GLB_back_color = 255;
    GLB_random_item_color_effect = 1;
    GLB_random_item_fading_effect = 1;
    GLB_random_map_back_color = 255;
    GLB_random_map_transparent = 1;
    GLB_change_interval = 9;
    GLB_modulation_interval = 80;
    GLB_mind_management = true;
    EXPECT_EQ(g_general_prefs.GLB_auto_dial_prefix, "0,");
    EXPECT_EQ(g_general_prefs.GLB_font_size, 14);

    Reset_general_prefs_state();
    EXPECT_FALSE(GLB_start_maps_at_startup);
    EXPECT_TRUE(GLB_sounds_on);
    EXPECT_EQ(GLB_auto_dial_prefix, "");
    EXPECT_EQ(GLB_lock_interval, 180);
    EXPECT_EQ(GLB_font_size, 10);
    EXPECT_EQ(GLB_random_item_colcat_visible, 0);
    EXPECT_EQ(GLB_back_color, 0);
    EXPECT_EQ(GLB_random_item_color_effect, 0);
    EXPECT_EQ(GLB_random_item_fading_effect, 0);
    EXPECT_EQ(GLB_random_map_back_color, 0);
    EXPECT_EQ(GLB_random_map_transparent, 0);
    EXPECT_EQ(GLB_change_interval, 3);
    EXPECT_EQ(GLB_modulation_interval, 160);
    EXPECT_FALSE(GLB_mind_management);
}

TEST(State_reset, ConnectionResetClosesTheSharedDatabase) {
    Temp_program_env env;
    Temp_database db;
    db.add_item(Test_item("Books", "novels", "Dune"));
    db.open_as_glb();
    ASSERT_EQ(Query_count("select * from repos"), 1);
    // An assertion, because the checks after the reset prove nothing unless a recordset was open
    // before it.
    ASSERT_TRUE(GLB_recordset && g_connection.GLB_recordset);

    Reset_connection_state();
    EXPECT_FALSE(GLB_database);
    EXPECT_FALSE(GLB_recordset);
    EXPECT_EQ(GLB_db_path, "");
    EXPECT_FALSE(GLB_db_is_open);
    // Nothing holds the file any more, so it opens exclusively.
    EXPECT_NO_THROW(db.open(true));
}

}  // namespace
