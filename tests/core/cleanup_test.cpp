/*
 * Checks that Clean_up_database deletes settings in map_params and cat_seq whose item, category or
 * collection is gone from repos, and keeps all others. The tests fill a temporary database, run
 * the clean-up and read both tables back as sets of joined keys. Further tests cover refused
 * deletions, a failing scan, the queue limit, the thread the work runs on and a damaged index. The
 * last two need no database and check when a clean-up is due.
 */
#include "core/cleanup.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <atomic>
#include <thread>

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
        // The collection table is built from the edition, so the edition is set first.
        Reset_edition_state(true);
        Reset_collections_state();
        db.open_as_glb();
    }
    // The callbacks hold references to locals of the test, so they must be gone before another
    // test runs a clean-up.
    void TearDown() override { Set_cleanup_wait_box({}); }

    // Joins both columns with a bar, as in "Books: novels|#width", so a whole table can be
    // compared without regard to row order.
    QSet<QString> Map_param_keys() {
        QSet<QString> keys;
        const auto rs = GLB_database->OpenRecordset("select colcat, param from map_params");
        for (; !rs->Eof(); rs->MoveNext())
            keys.insert(rs->Field("colcat").toString() + "|" + rs->Field("param").toString());
        return keys;
    }
    // A row for a whole collection has an empty category and comes out as "Books|".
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
    // The number now belongs to an item that once existed, so the settings stored under it below
    // are orphans.
    db.execute("delete from repos where item_nr = ?", {deleted});

    // Settings of a sticky note are keyed by its bare item number instead of a collection and
    // category.
    const QString sticky_key = QString::number(sticky), deleted_key = QString::number(deleted);
    // "Books: renamed" and Media have no items left and must go. "Books" and "Books:" name a
    // collection that still has items, while "Top map" and "Unknown thing" are tied to none and
    // stay. The quote in "it's" would break a statement that pasted names into its text.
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
    // The rows with an empty category stand for the collection itself: the one for Books stays
    // because Books has items, the one for Media goes.
    db.add_cat_seq("Books", "novels", 1);
    db.add_cat_seq("Books", "gone", 2);
    db.add_cat_seq("Books", "", 3);
    db.add_cat_seq("Media", "", 1);
    db.add_cat_seq("Media", "films", 2);

    std::vector<QString> shown;
    int hidden = 0;
    // The first callback shows the box, the second hides it; the counts below require one call of
    // each.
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
    // The trigger makes the engine refuse one single row. That a and c are gone afterwards proves
    // that the refusal neither stopped nor undid the other deletions.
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
    // Without the table the scan of cat_seq fails, while the orphan in map_params can still be
    // found and deleted.
    db.execute("drop table cat_seq");
    int hidden = 0;
    Set_cleanup_wait_box({[](const QString&) {}, [&] { ++hidden; }});

    const Cleanup_result r = Clean_up_database();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(Map_param_keys().isEmpty());
    // The wait box must be taken down on failure too, or it would stay on the screen.
    EXPECT_EQ(hidden, 1);
}

TEST_F(Cleanup, QueueLimitLeavesTheRestForTheNextRun) {
    // One transaction around all the inserts spares a commit per row; it must be committed before
    // the clean-up starts.
    Transaction rows(*GLB_database);
    // One row more than the queue takes, under numbers from 1000001 on that belong to no item.
    for (int i = 1; i <= kCleanup_queue_limit + 1; ++i)
        GLB_database->Execute("insert into map_params (colcat, param, value) values (?, 'top', '1')",
                              {QString::number(1000000 + i)});
    rows.Commit();
    db.add_cat_seq("Books", "gone", 1);

    const Cleanup_result r = Clean_up_database();
    EXPECT_TRUE(r.ok);
    // Reaching the limit is no failure: ok stays true and truncated tells that work is left.
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.queued, kCleanup_queue_limit);
    EXPECT_EQ(Map_param_keys().size(), 1);
    // The limit covers both tables together. Orphans of map_params filled the queue, so the
    // cat_seq row had no place in it.
    EXPECT_EQ(Cat_seq_rows(), QSet<QString>{"Books|gone"});

    // The second run finds the two rows left over, one in each table, and finishes the work.
    EXPECT_TRUE(Clean_up_database().ok);
    EXPECT_TRUE(Map_param_keys().isEmpty());
    EXPECT_TRUE(Cat_seq_rows().isEmpty());
}

// After an absence the start runs the clean-up; on a large file its scans take long, and the window answers
// meanwhile: they run on a thread of their own, which holds the connection until they are over.
TEST_F(Cleanup, ScansAndDeletesOffTheWindowsThread) {
    Transaction rows(*GLB_database);
    // The check is called only every few thousand steps, so there must be enough rows for it to be
    // called at all.
    for (int i = 1; i <= 5000; ++i)
        GLB_database->Execute("insert into map_params (colcat, param, value) values (?, 'top', '1')",
                              {QString::number(1000000 + i)});
    rows.Commit();
    const std::thread::id window = std::this_thread::get_id();
    // Atomic because the check may run on another thread than the one reading the counts.
    std::atomic<int> on_window{0}, elsewhere{0};
    // Asked every few thousand steps of a statement, on the thread that runs it.
    GLB_database->SetCancelCheck([&] {
        ++(std::this_thread::get_id() == window ? on_window : elsewhere);
        // Returning false lets the statement go on.
        return false;
    });

    const Cleanup_result r = Clean_up_database();
    // Removed before the table is read back: that query runs on the window's thread and could
    // raise on_window. The check also refers to locals of this test.
    GLB_database->SetCancelCheck({});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.queued, 5000);
    EXPECT_TRUE(Map_param_keys().isEmpty());
    EXPECT_GT(elsewhere.load(), 0);
    EXPECT_EQ(on_window.load(), 0);
}

// The category's name is changed inside the index pages of repos only (what a disk error can leave with the
// engine's quick check still content): the index finds the category gone, the table still holds it.
TEST_F(Cleanup, KeepsWhatTheTableHoldsWhenAnIndexLostIt) {
    db.add_item({"Books", "Alpha", "Dune"});
    db.add_item({"Books", "Alpha", "Emma"});
    db.add_map_param("Books: Alpha", "#width", "1");
    db.add_map_param("Books: Gone", "#width", "1");
    db.add_cat_seq("Books", "Alpha", 1);
    db.add_cat_seq("Books", "Gone", 2);
    std::vector<qint64> roots;
    // The root pages have to be read while the database is open; the file is edited only after it
    // has been closed.
    GLB_database->ReadRows("select rootpage from sqlite_master where type = 'index' and tbl_name = 'repos'", {},
                           [&roots](const Row_view& row) { roots.push_back(row.Int(0)); });
    db.close_glb();

    QFile file(db.path());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // An SQLite file keeps its page size in bytes 16 and 17, high byte first: 0x10 and 0x00 give
    // 4096.
    const qint64 page_size = (static_cast<uchar>(bytes[16]) << 8) | static_cast<uchar>(bytes[17]);
    int changed = 0;
    for (const qint64 root : roots) {
        // Pages are numbered from 1, so with 4096 bytes a page the root page 5 starts at 16384.
        QByteArray page = bytes.mid((root - 1) * page_size, page_size);
        changed += static_cast<int>(page.count("Alpha"));
        // The replacement has the same length, so nothing else in the page moves.
        page.replace("Alpha", "Alphz");
        bytes.replace((root - 1) * page_size, page_size, page);
    }
    ASSERT_GT(changed, 0);
    // Reading the whole file left the position at its end.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    db.open_as_glb();
    // Starts at -1 so that a query returning no row is not taken for a count of zero.
    qint64 through_index = -1;
    GLB_database->ReadRows("select count(*) from repos where collection = 'Books' and cat = 'Alpha'", {},
                           [&through_index](const Row_view& row) { through_index = row.Int(0); });
    ASSERT_EQ(through_index, 0) << "the index should disagree with the table";

    EXPECT_TRUE(Clean_up_database().ok);
    // Alpha survives although the index no longer finds it, while Gone, missing from the table as
    // well, is still removed from both tables.
    EXPECT_EQ(Map_param_keys(), QSet<QString>{"Books: Alpha|#width"});
    EXPECT_EQ(Cat_seq_rows(), QSet<QString>{"Books|Alpha"});
}

TEST(Cleanup_due, ThirtyDaysOrNoDate) {
    // Thirty days before 31 March 2005 is 1 March, the latest date that makes a clean-up due; 2
    // March is 29 days back. Both dots and hyphens are read as separators.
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
    // One day ahead is enough for the date to be ignored; otherwise a wrong clock could hold off
    // the clean-up for a long time.
    EXPECT_TRUE(Cleanup_is_due(Format_date_ymd(now.addDays(1)), now));
    EXPECT_TRUE(Cleanup_is_due("2006-03-31", now));
}

}  // namespace
