#include "viewer/viewer_lists.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "pictures/picture_windows.h"
#include "platform/program_folder.h"
#include "shell/mdiform.h"
#include "shell/start.h"
#include "support/test_env.h"

namespace {

class Viewer_lists : public ::testing::Test {
protected:
    void SetUp() override {
        Set_program_end_handler([this](int code) { ends.push_back(code); });
        Reset_main_window_state();
        Reset_picture_state();
    }
    void TearDown() override {
        Reset_main_window_state();
        Reset_picture_state();
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
        Remove_private_temp_folder();
    }
    Temp_program_env env;
    Scripted_answerer answers;
    std::vector<int> ends;
};

TEST_F(Viewer_lists, ListsNotYetShownEndTheProgramOnlyWhenNothingIsOpen) {
    struct Case {
        void (*open)();
        QString* path;
        const char* message;
    } cases[] = {{Open_slide_show_file, &GLB_ssf_path, "Slide shows are not available yet"},
                 {Reload_thumbnails_window, &GLB_tnf_path, "Thumbnail sheets are not available yet"}};
    for (const Case& c : cases) {
        *c.path = env.file("list");
        answers.messages.clear();
        ends.clear();

        GLB_mdiform_open = true;
        c.open();
        ASSERT_EQ(1, answers.messages.size());
        EXPECT_TRUE(answers.messages[0].startsWith(c.message)) << answers.messages[0].toStdString();
        EXPECT_TRUE(answers.messages[0].contains(env.file("list")));
        EXPECT_TRUE(ends.empty());

        GLB_mdiform_open = false;
        GLB_framed_windows = "|0001";  // a picture window is still open
        c.open();
        EXPECT_TRUE(ends.empty());

        GLB_framed_windows.clear();
        const QString tmp = Private_temp_folder();
        c.open();
        EXPECT_EQ(1u, ends.size());
        EXPECT_FALSE(QFileInfo::exists(tmp));
    }
}

}  // namespace
