#include "table/f_gentabx.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QTableWidget>

#include "core/collections.h"
#include "core/database.h"
#include "shell/f_password.h"
#include "shell/folder_picker.h"
#include "shell/mdiform.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "table/table_query.h"

namespace {

TEST(Table_query, FilterTextMatchesItselfInsideTheLikePatterns) {
    Table_filter f;
    f.cat = "50% [draft]*";
    f.title = "Bob's";
    const QString sql = Table_sql(2, "Contacts", false, f);
    EXPECT_EQ(sql,
              "select * from repos where collection='Contacts' and cat like '*50% [[]draft][*]*' and item_title like "
              "'*Bob''s*' order by collection, cat, item_title");
    EXPECT_EQ(Table_sql(45, "All collections", true, {}),
              "select * from repos where date_expiry is not null order by date_expiry, item_title");
}

TEST(Table_query, InitialFilterTakesTheHandoverAndNewItemClearsIt) {
    Table_request r;
    r.find_text = "milk";
    r.filter_cat = "Shop";
    r.filter_title = "Buy";
    Table_filter f = Initial_filter(r);
    EXPECT_EQ(f.any, "milk");
    EXPECT_EQ(f.cat, "Shop");
    EXPECT_EQ(f.title, "Buy");
    r.global_find = true;
    EXPECT_EQ(Initial_filter(r).any, "");
    r.find_text = kNew_item;
    f = Initial_filter(r);
    EXPECT_TRUE(f.any.isEmpty() && f.cat.isEmpty() && f.title.isEmpty());
}

class Table_window : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_collections_state();
        db.open_as_glb();
        Register_table_windows();
    }
    void TearDown() override {
        Unload_all_tables();
        GLB_mdi_rebuilding = true;
        if (MDIForm1* main = Mdiform()) main->close();
        GLB_mdi_rebuilding = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Clear_window_factories();
        Reset_dialog_state();
        db.close_glb();
    }
    f_gentabx* Table(int n) { return dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, n)); }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
};

TEST_F(Table_window, ShowsTheRowsOfItsCollectionFilteredOnTheHandedOverCategory) {
    db.add_items({Test_item("Contacts", "Friends", "Bob"), Test_item("Contacts", "Work", "Eve"),
                  Test_item("Books", "Friends", "Dune")});
    const qint64 ann = db.add_item(Test_item("Contacts", "Old friends", "Ann", "PICDIR=" + env.folder()));
    Table_request request;
    request.collection_idx = 2;
    request.filter_cat = "friends";
    request.item_to_select = ann;
    Open_table(request);
    f_gentabx* t = Table(2);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->grid()->rowCount(), 2);
    EXPECT_EQ(t->t_cat()->text(), "friends");
    qint64 item;
    QString sql, cat;
    int idx;
    t->form_attributes(item, sql, idx, cat);
    EXPECT_EQ(item, ann);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(cat, "Old friends");
    EXPECT_EQ(sql, t->sql());
    EXPECT_EQ(GLB_selected_dir, env.folder());
}

TEST_F(Table_window, RefreshSeesChangesMadeThroughTheSharedConnection) {
    db.add_item(Test_item("Books", "Novels", "Dune"));
    Open_table(7);
    f_gentabx* t = Table(7);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->grid()->rowCount(), 1);
    GLB_database->Execute("insert into repos (collection, cat, item_title) values ('Books', 'Novels', 'Emma')");
    t->Refresh_table();
    EXPECT_EQ(t->grid()->rowCount(), 2);
}

TEST_F(Table_window, DeadlinesShowOnlyDatedItemsOfAllCollections) {
    Test_item dated("Agenda", "Work", "Report");
    dated.date_expiry = QDateTime(QDate(2005, 1, 8), QTime(9, 0));
    db.add_items({dated, Test_item("Agenda", "Work", "Someday"), Test_item("Books", "Novels", "Dune")});
    Show_deadlines();
    f_gentabx* t = Table(45);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->grid()->rowCount(), 1);
}

TEST_F(Table_window, AFileThatCannotBeOpenedGivesAMessageAndNoWindow) {
    const QString path = GLB_db_path;
    GLB_db_path = env.file("missing.mdb");
    Open_table(2);
    GLB_db_path = path;
    EXPECT_EQ(Table(2), nullptr);
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].startsWith("Error "));
}

}  // namespace
