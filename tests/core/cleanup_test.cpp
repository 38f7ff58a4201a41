#include "core/cleanup.h"

#include <gtest/gtest.h>

#include <QSet>

#include "core/collections.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/utils.h"
#include "platform/db_transaction.h"
#include "support/test_db.h"
#include "support/test_env.h"

namespace {

class Cleanup : public ::testing::Test {
protected:
    void SetUp() override {
        Reset_edition_state(true);
        Reset_collections_state();
        db.open_as_glb();
    }
    void TearDown() override { Set_cleanup_wait_box({}); }

    QSet<QString> Map_param_keys() {
        QSet<QString> keys;
        const auto rs = GLB_database->OpenRecordset("select colcat, param from map_params");
        for (; !rs->Eof(); rs->MoveNext())
            keys.insert(rs->Field("colcat").toString() + "|" + rs->Field("param").toString());
        return keys;
    }
    QSet<QString> Cat_seq_rows() {
        QSet<QString> rows;
        const auto rs = GLB_database->OpenRecordset("select collection, cat from cat_seq");
        for (; !rs->Eof(); rs->MoveNext())
            rows.insert(rs->Field("collection").toString() + "|" + rs->Field("cat").toString());
        return rows;
    }

    Temp_program_env env;
    Temp_database db;
};

TEST_F(Cleanup, RemovesOrphanedSettingsAndKeepsTheRest) {
    const qint64 sticky = db.add_item({"Agenda", "Sticky notes", "Buy milk"});
    const qint64 deleted = db.add_item({"Agenda", "Sticky notes", "Old note"});
    db.add_item({"Books", "novels", "Dune"});
    db.add_item({"Books", "it's", "Quote"});
    db.execute("delete from repos where item_nr = ?", {deleted});

    const QString sticky_key = QString::number(sticky), deleted_key = QString::number(deleted);
    for (const auto& [colcat, param] : std::vector<std::pair<QString, QString>>{{"Books: novels", "#columns"},
                                                                                {"Books: novels", "#width"},
                                                                                {"Books: renamed", "#columns"},
                                                                                {"Books: renamed", "#width"},
                                                                                {"Books: it's", "#width"},
                                                                                {"Books", "#width"},
                                                                                {"Books:", "#height"},
                                                                                {"Media", "#width"},
                                                                                {"Top map", "#start_map"},
                                                                                {"Unknown thing", "#x"},
                                                                                {sticky_key, "top"},
                                                                                {deleted_key, "top"},
                                                                                {deleted_key, "left"}})
        db.add_map_param(colcat, param, "1");
    db.add_cat_seq("Books", "novels", 1);
    db.add_cat_seq("Books", "gone", 2);
    db.add_cat_seq("Books", "", 3);
    db.add_cat_seq("Media", "", 1);
    db.add_cat_seq("Media", "films", 2);

    std::vector<QString> shown;
    int hidden = 0;
    Set_cleanup_wait_box({[&](const QString& m) { shown.push_back(m); }, [&] { ++hidden; }});

    const Cleanup_result r = Clean_up_database();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.failed, 0);
    EXPECT_FALSE(r.truncated);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Cleaning up the database.\r\nThis may take a few minutes...");
    EXPECT_EQ(hidden, 1);

    const QSet<QString> expected_params = {"Books: novels|#columns", "Books: novels|#width", "Books: it's|#width",
                                           "Books|#width",           "Books:|#height",       "Top map|#start_map",
                                           "Unknown thing|#x",       sticky_key + "|top"};
    EXPECT_EQ(Map_param_keys(), expected_params);
    EXPECT_EQ(Cat_seq_rows(), (QSet<QString>{"Books|novels", "Books|"}));
}

TEST_F(Cleanup, AFailingDeletionDoesNotStopTheOthersAndReportsFailure) {
    db.add_map_param("Books: a", "#w", "1");
    db.add_map_param("Books: b", "#w", "1");
    db.add_map_param("Books: c", "#w", "1");
    db.execute(
        "create trigger keep_b before delete on map_params when old.colcat = 'Books: b' "
        "begin select raise(abort, 'refused'); end");

    const Cleanup_result r = Clean_up_database();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failed, 1);
    EXPECT_EQ(Map_param_keys(), QSet<QString>{"Books: b|#w"});
}

TEST_F(Cleanup, AFailingScanStillRunsWhatTheOtherFound) {
    db.add_map_param("Books: a", "#w", "1");
    db.execute("drop table cat_seq");
    int hidden = 0;
    Set_cleanup_wait_box({[](const QString&) {}, [&] { ++hidden; }});

    const Cleanup_result r = Clean_up_database();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(Map_param_keys().isEmpty());
    EXPECT_EQ(hidden, 1);
}

TEST_F(Cleanup, QueueLimitLeavesTheRestForTheNextRun) {
    Transaction rows(*GLB_database);
    for (int i = 1; i <= kCleanup_queue_limit + 1; ++i)
        GLB_database->Execute("insert into map_params (colcat, param, value) values (?, 'top', '1')",
                              {QString::number(1000000 + i)});
    rows.Commit();
    db.add_cat_seq("Books", "gone", 1);

    const Cleanup_result r = Clean_up_database();
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.queued, kCleanup_queue_limit);
    EXPECT_EQ(Map_param_keys().size(), 1);
    EXPECT_EQ(Cat_seq_rows(), QSet<QString>{"Books|gone"});

    EXPECT_TRUE(Clean_up_database().ok);
    EXPECT_TRUE(Map_param_keys().isEmpty());
    EXPECT_TRUE(Cat_seq_rows().isEmpty());
}

TEST(Cleanup_due, ThirtyDaysOrNoDate) {
    const QDateTime now(QDate(2005, 3, 31), QTime(10, 0));
    EXPECT_TRUE(Cleanup_is_due("", now));
    EXPECT_TRUE(Cleanup_is_due("not a date", now));
    EXPECT_TRUE(Cleanup_is_due(Format_date_ymd(now.addDays(-30)), now));
    EXPECT_TRUE(Cleanup_is_due(Format_date_ymd(now.addDays(-400)), now));
    EXPECT_FALSE(Cleanup_is_due(Format_date_ymd(now.addDays(-29)), now));
    EXPECT_FALSE(Cleanup_is_due(Format_date_ymd(now), now));
    EXPECT_FALSE(Cleanup_is_due("2005.03.02", now));
    EXPECT_TRUE(Cleanup_is_due("2005-03-01", now));
}

// A date after now was written with the clock set ahead; it stops nothing.
TEST(Cleanup_due, ADateAfterNowIsNoDate) {
    const QDateTime now(QDate(2005, 3, 31), QTime(10, 0));
    EXPECT_TRUE(Cleanup_is_due(Format_date_ymd(now.addDays(1)), now));
    EXPECT_TRUE(Cleanup_is_due("2006-03-31", now));
}

}  // namespace
