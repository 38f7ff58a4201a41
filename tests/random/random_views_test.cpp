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
        GLB_sql.clear();
        GLB_random_item_none_found = false;
        db.close_glb();
    }
    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
    int ended = 0;
};

TEST_F(Random_views, RandomMapTakesTheHandoverAndSaysItIsNotBuilt) {
    GLB_sql = "Select * from repos where collection='Books'";
    GLB_random_view_caption = "Novels";
    GLB_collection_idx = 7;
    GLB_selected_dir = env.folder();
    f_storm map(3);
    EXPECT_TRUE(GLB_sql.isEmpty());
    EXPECT_TRUE(GLB_random_view_caption.isEmpty());
    EXPECT_EQ(GLB_collection_idx, 0);
    EXPECT_TRUE(GLB_selected_dir.isEmpty());
    qint64 item;
    QString sql, cat;
    int idx;
    map.form_attributes(item, sql, idx, cat);
    EXPECT_EQ(sql, "Select * from repos where collection='Books'");
    EXPECT_EQ(idx, 7);
    EXPECT_EQ(cat, "Novels");
    EXPECT_TRUE(map.message()->text().contains("not built yet"));
}

TEST_F(Random_views, RandomItemReportsAnEmptySetAndRefusesNoSetOrACategoryList) {
    GLB_sql = "Select * from repos where collection='Books'";
    std::unique_ptr<QWidget> empty(Create_random_item_window(1));
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(GLB_random_item_none_found);
    EXPECT_EQ(answers.messages.value(0), "No items found");
    GLB_random_item_none_found = false;

    GLB_sql.clear();
    EXPECT_EQ(Create_random_item_window(2), nullptr);
    EXPECT_EQ(answers.messages.value(1), "Error 2000 10 28 23 00");

    GLB_sql = "select distinct cat from repos";
    EXPECT_EQ(Create_random_item_window(2), nullptr);
    EXPECT_EQ(answers.messages.value(2), "Error 2000 10 28 23 01");
    EXPECT_EQ(ended, 0);

    db.add_item(Test_item("Books", "Novels", "Dune"));
    GLB_sql = "Select * from repos where collection='Books'";
    GLB_colcat = "Books: Novels";
    std::unique_ptr<QWidget> one(Create_random_item_window(3));
    auto* item = dynamic_cast<f_random_item*>(one.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->item_count(), 1);
    EXPECT_FALSE(GLB_random_item_none_found);
    qint64 nr;
    QString sql, cat;
    int idx;
    item->form_attributes(nr, sql, idx, cat);
    EXPECT_EQ(idx, 7);
    GLB_colcat.clear();
}

}  // namespace
