/*
 * Checks that the shell's global state goes back to its starting values. The tests write mostly
 * through the global names, and in two places through the struct fields, read some values back by
 * the other route, call the resets and then look again. The state belongs to the whole process, so
 * a value left behind by one test would be seen by the next.
 */
#include <gtest/gtest.h>

#include "shell/active_view.h"
#include "shell/f_ghost.h"
#include "shell/f_msgbox.h"
#include "shell/f_password.h"
#include "shell/f_please_wait.h"
#include "shell/folder_picker.h"
#include "shell/inactivity_lock.h"
#include "shell/map_chooser.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/restart.h"
#include "shell/start.h"

namespace {

// The code writes through the old names and the tests reset the structs: a name that were a copy of its field, or
// bound to another field, would keep a stale value through the reset.

TEST(Shell_state_reset, OpeningStateIsWhatARunStartsWith) {
    // These values differ from the ones expected after the reset, so a field that the reset
    // skipped would show up below.
    Glb_comando = "/data/home.mdb|Books";
    GLB_automatic_changes = false;
    GLB_project_file_present = GLB_recompilation_needed = true;
    GLB_screen_class = 1;
    GLB_next_db_path = "/data/renamed.mdb";
    GLB_db_already_open = GLB_restarting = true;
    GLB_password_entered = QString("secret");
    EXPECT_EQ(g_opening.Glb_comando, "/data/home.mdb|Books");
    EXPECT_EQ(g_opening.GLB_password_entered, QString("secret"));

    Reset_opening_state();
    EXPECT_EQ(Glb_comando, "");
    // Not everything goes back to zero: this flag starts as true, and the screen class starts as
    // 3.
    EXPECT_TRUE(GLB_automatic_changes);
    EXPECT_FALSE(GLB_project_file_present || GLB_recompilation_needed);
    EXPECT_EQ(GLB_screen_class, 3);
    EXPECT_EQ(GLB_next_db_path, "");
    EXPECT_FALSE(GLB_db_already_open || GLB_restarting);
    // Having no password entered is kept apart from having entered an empty one.
    EXPECT_FALSE(GLB_password_entered.has_value());
}

TEST(Shell_state_reset, MainWindowAndDialogStateComeBackEmpty) {
    GLB_mdiform_open = GLB_mdi_rebuilding = GLB_deleting_category = true;
    GLB_background_image = "/pictures/sky.jpg";
    GLB_msgbox_text = "long text";
    g_dialogs.GLB_selected_dir = "/pictures";
    g_dialogs.GLB_please_wait_mode = kPlease_wait_show_cancel;
    GLB_please_wait_closable = GLB_select_map_open = true;
    EXPECT_EQ(g_dialogs.GLB_selected_dir, "/pictures");
    EXPECT_TRUE(g_dialogs.GLB_select_map_open);

    Reset_main_window_state();
    Reset_dialog_state();
    EXPECT_FALSE(GLB_mdiform_open || GLB_mdi_rebuilding || GLB_deleting_category);
    EXPECT_EQ(GLB_background_image, "");
    EXPECT_EQ(GLB_msgbox_text, "");
    EXPECT_EQ(Selected_dir(), "");
    EXPECT_EQ(GLB_please_wait_mode, "");
    EXPECT_FALSE(GLB_please_wait_closable || GLB_select_map_open);
}

TEST(Shell_state_reset, TheActiveViewAndTheIdleTimeComeBackEmpty) {
    GLB_last_view = Window_name_of(View_kind::table);
    GLB_last_view_slot = 7;
    GLB_active_map = 3;
    GLB_active_table = 7;
    GLB_active_colcat = "Books: novels";
    GLB_idle_seconds = 75;
    EXPECT_EQ(g_active_view.GLB_active_colcat, "Books: novels");
    EXPECT_EQ(g_lock.GLB_idle_seconds, 75);
    EXPECT_TRUE(Last_view_is(View_kind::table));

    Reset_active_view_state();
    Reset_lock_state();
    EXPECT_EQ(GLB_last_view, "");
    // Before the reset this sum is 7 + 3 + 7 = 17.
    EXPECT_EQ(GLB_last_view_slot + GLB_active_map + GLB_active_table, 0);
    EXPECT_EQ(GLB_active_colcat, "");
    EXPECT_EQ(GLB_idle_seconds, 0);
    // The reset already left 0 here, so a new value is needed to show that user activity clears
    // the counter.
    GLB_idle_seconds = 5;
    Record_user_activity();
    EXPECT_EQ(GLB_idle_seconds, 0);
}

}  // namespace
