// F1 in each item window opens the help at a topic about that window.

#include "support/help_f1.h"

#include <gtest/gtest.h>

#include <functional>

#include "items/edit_window_fixture.h"
#include "items/f_file_search.h"
#include "items/f_global_find.h"
#include "items/f_tree.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"

namespace {

class Item_window_help : public Item_window_test {
protected:
    // The base fixture goes up first and comes down last, so the help is chosen and closed while
    // the item windows' setup is still in place.
    void SetUp() override {
        Item_window_test::SetUp();
        Use_shipped_help();
    }
    void TearDown() override {
        Close_help();
        Item_window_test::TearDown();
    }
};

TEST_F(Item_window_help, F1InEachWindowOpensItsOwnTopic) {
    const struct {
        // Serves both as the heading expected in the help and as the trace label that names the
        // failing window.
        const char* heading;
        std::function<QWidget*()> open;
    } windows[] = {
        {"The tree",
         [] {
             // The result of this call is not used, so the window is looked up by its kind
             // afterwards.
             Open_tree_window({});
             return Single_window(Single_kind::tree);
         }},
        {"File search", [] { return Open_single_window(Single_kind::file_search); }},
        {"Global search", [] { return Open_single_window(Single_kind::global_find, true); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.heading);
        QWidget* window = w.open();
        Flush();
        // A null window ends the whole test here, before it reaches Heading_after_f1.
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(Heading_after_f1(window), w.heading);
    }
}

}  // namespace
