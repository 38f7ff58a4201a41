#include "random/random_views.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "core/collections.h"
#include "core/database.h"
#include "shell/folder_picker.h"
#include "shell/mdiform.h"
#include "shell/start.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

class Random_views : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_collections_state();
        db.open_as_glb();
        Set_program_end_handler([this](int) { ++ended; });
    }
    void TearDown() override {
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
        db.close_glb();
    }
    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
    int ended = 0;
};

TEST_F(Random_views, RandomMapTakesItsRequestAndSaysItIsNotBuilt) {
    Random_map_request request;
    request.slot = 3;
    request.sql = "Select * from repos where collection='Books'";
    request.caption = "Novels";
    request.collection_idx = 7;
    request.picture_folder = env.folder();
    f_storm map(request);
    qint64 item;
    QString sql, cat;
    int idx;
    map.form_attributes(item, sql, idx, cat);
    EXPECT_EQ(sql, "Select * from repos where collection='Books'");
    EXPECT_EQ(idx, 7);
    EXPECT_EQ(cat, "Novels");
    EXPECT_EQ(map.picture_folder(), env.folder());
    EXPECT_TRUE(map.message()->text().contains("not built yet"));
}

}  // namespace
