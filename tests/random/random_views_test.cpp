/*
 * Runs the load step of a random item window against a temporary database. A request with SQL goes
 * in; either a loaded window or nullptr and a recorded message comes out. The fixture counts
 * program ends, so a refusal can be told apart from a shutdown.
 */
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
        // The handler captures this, so it is removed before the fixture is destroyed.
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
        db.close_glb();
    }
    // A random item window for the request, through its load step; nullptr when it refused.
    std::unique_ptr<f_random_item> Random_item(const QString& sql, const QString& colcat = {}) {
        Random_item_request request;
        request.slot = 1;
        request.sql = sql;
        request.colcat = colcat;
        auto w = std::make_unique<f_random_item>(request);
        if (!w->Form_Load(nullptr)) return nullptr;
        return w;
    }
    // Members are destroyed in reverse order, so the database goes before the environment it was
    // created in.
    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
    int ended = 0;
};

TEST_F(Random_views, RandomItemRefusesAnEmptySetNoSetOrACategoryList) {
    EXPECT_EQ(Random_item("Select * from repos where collection='Books'"), nullptr);
    // Messages accumulate across the attempts, hence the rising index.
    EXPECT_EQ(answers.messages.value(0), "No items found");

    EXPECT_EQ(Random_item(""), nullptr);
    EXPECT_EQ(answers.messages.value(1), "Error 2000 10 28 23 00");

    EXPECT_EQ(Random_item("select distinct cat from repos"), nullptr);
    EXPECT_EQ(answers.messages.value(2), "Error 2000 10 28 23 01");
    EXPECT_EQ(ended, 0);

    // The SQL refused at the start now loads, because one record matches it.
    db.add_item(Test_item("Books", "Novels", "Dune"));
    auto item = Random_item("Select * from repos where collection='Books'", "Books: Novels");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->item_count(), 1);
    qint64 nr;
    QString sql, cat;
    int idx;
    item->form_attributes(nr, sql, idx, cat);
    EXPECT_EQ(idx, 7);
}

}  // namespace
