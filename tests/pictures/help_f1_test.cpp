// F1 in each picture window opens the help at a topic about that window.

#include "support/help_f1.h"

#include <gtest/gtest.h>

#include <functional>

#include "pictures/form_fs.h"
#include "pictures/form_nf.h"
#include "pictures/form_nf2.h"
#include "pictures/picture_fixture.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"

namespace {

class Picture_window_help : public Picture_test {
protected:
    // The base's resets run first, so what is set here stands when the test starts.
    void SetUp() override {
        Picture_test::SetUp();
        Use_shipped_help();
        GLB_mdiform_open = true;
    }
    void TearDown() override {
        Close_help();
        Picture_test::TearDown();
    }
};

TEST_F(Picture_window_help, F1InEachWindowOpensItsOwnTopic) {
    const QString path = Picture("a.jpg", 40, 30);
    const struct {
        const char* heading;
        // Kept as a function so that a window is made just before its own F1 check; the earlier
        // ones stay open until the teardown.
        std::function<QWidget*()> open;
    } windows[] = {
        {"Picture windows",
         [&] {
             Open_picture_in_window(path, false);
             // The call above is not used for its result; the window is fetched by the current
             // framed count, so nothing may open another one in between.
             return Framed_window(GLB_framed_count);
         }},
        {"Picture windows", [&] { return Show_in_borderless_window(path); }},
        {"Slide shows",
         [&] {
             // The table, the running flag and the current slide are set before the window is
             // made, and the wait lets its picture arrive from the worker thread before F1 is
             // sent.
             g_slides.clear();
             g_slides.add(path, false);
             Set_show_running(true);
             g_show.clear_history();
             g_slides.set_current(0);
             form_fs* show = New_full_screen_window();
             Wait_for_full_screen_pictures();
             return show;
         }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.heading);
        QWidget* window = w.open();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Heading_after_f1(window), w.heading);
    }
}

}  // namespace
