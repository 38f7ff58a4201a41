#include <gtest/gtest.h>
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableView>
#include <QThread>
#include <functional>

#include "core/collections.h"
#include "core/database.h"
#include "platform/clock.h"
#include "platform/page_memory.h"
#include "shell/opening.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "table/f_gentabx.h"
#include "table/key_reader.h"
#include "table/table_model.h"
#include "table/table_query.h"
#include "table_window_fixture.h"

// The rows of a table are read on the tables' reader thread: the window answers while they come. The reader is held
// back, so that the rows come exactly when the test lets them.
namespace {

class Table_rows_behind : public Table_window_fixture {
protected:
    void SetUp() override {
        Table_window_fixture::SetUp();
        Set_answer_wait_ms(0);
    }
    void TearDown() override {
        Key_reader::Instance().Hold(false);
        Set_answer_wait_ms(-1);
        Table_window_fixture::TearDown();
    }
    // No rows are read until Let_go.
    static void Hold_the_reader() { Key_reader::Instance().Hold(true); }
    static void Let_go() { Key_reader::Instance().Hold(false); }
    // Runs the window's events until its rows have come (a few seconds at most).
    static bool Wait_for_rows(f_gentabx* t) {
        QElapsedTimer clock;
        clock.start();
        while ((t->Rows_pending() || !t->model()->Is_complete()) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return !t->Rows_pending();
    }
    // Runs the window's events until the grid's viewport has taken the frame's size: a resize reaches the grid and
    // its scroll bars over several turns of events (a few seconds at most).
    static void Wait_for_layout(f_gentabx* t) {
        QElapsedTimer clock;
        clock.start();
        int last = -1, same = 0;
        while (same < 5 && clock.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(2);
            const int now = t->grid->viewport()->height();
            same = now == last ? same + 1 : 0;
            last = now;
        }
    }
    static QStringList Titles(f_gentabx* t) {
        QStringList out;
        for (int r = 0; r < t->model()->rowCount(); ++r) out << t->model()->Field(r, col_item_title).toString();
        return out;
    }
};

TEST_F(Table_rows_behind, TheWindowOpensAndAnswersBeforeItsRowsComeAndTheyFillItThen) {
    std::vector<Test_item> items;
    for (int i = 0; i < 600; ++i)
        items.push_back(Test_item("Books", "Novels", QString("T%1").arg(i, 3, 10, QChar('0'))));
    const std::vector<qint64> numbers = db.add_items(items);
    Hold_the_reader();
    Table_request request;
    request.collection_idx = 7;
    // Far below the first screen.
    request.item_to_select = numbers[500];
    Open_table(request);
    f_gentabx* t = dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, 7));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Rows_pending());
    EXPECT_EQ(t->model()->rowCount(), 0);
    // The boxes take keys meanwhile.
    QCoreApplication::processEvents();
    EXPECT_TRUE(t->t_filter_title->isEnabled());
    Let_go();
    ASSERT_TRUE(Wait_for_rows(t));
    EXPECT_EQ(t->model()->rowCount(), 600);
    EXPECT_FALSE(t->Requery_busy());
    EXPECT_EQ(t->windowTitle(), "Books (items found: 600)");
    EXPECT_EQ(t->current_item_nr, numbers[500]);
}

// The requery that fills the window shows its current record once: the edit area reads the whole record, its content
// included, and lays the content out.
TEST_F(Table_rows_behind, TheFirstRowsShowTheCurrentRecordOnce) {
    db.add_items({Test_item("Books", "Novels", "T1", "First content"), Test_item("Books", "Novels", "T2", "Second")});
    Hold_the_reader();
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    int shown = 0;
    QObject::connect(t->t_item_content, &QPlainTextEdit::textChanged, t, [&shown] { ++shown; });
    Let_go();
    ASSERT_TRUE(Wait_for_rows(t));
    EXPECT_EQ(t->t_item_content->toPlainText(), "First content");
    EXPECT_EQ(shown, 1);
    // A requery that stays on its row shows the record as it is now.
    db.execute("update repos set item_content = 'Changed' where item_title = 'T1'");
    t->Refresh_table();
    ASSERT_TRUE(Wait_for_rows(t));
    EXPECT_EQ(t->t_item_content->toPlainText(), "Changed");
}

// Typing while a requery waits for its rows is paced as any typing; the text typed last is what the rows show.
TEST_F(Table_rows_behind, TypingWhileTheRowsAreReadAppliesTheLastText) {
    Fake_clock clock;
    db.add_items({Test_item("Books", "Novels", "apple"), Test_item("Books", "Novels", "apricot"),
                  Test_item("Books", "Novels", "banana")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(Wait_for_rows(t));
    Hold_the_reader();
    t->t_filter_title->setText("a");
    EXPECT_TRUE(t->Rows_pending());
    clock.advance_ms(500);
    t->t_filter_title->setText("ap");
    t->t_filter_title->setText("apr");
    EXPECT_TRUE(t->Requery_pending());
    clock.advance_ms(2000);
    t->Run_pending_requery();
    Let_go();
    ASSERT_TRUE(Wait_for_rows(t));
    EXPECT_EQ(Titles(t), QStringList({"apricot"}));
    EXPECT_FALSE(t->Requery_pending());
}

// A requery that must see the file as it is now (after a save) takes over from one still waiting for its rows.
TEST_F(Table_rows_behind, AWaitingRequeryIsOvertakenByOneThatWaits) {
    Fake_clock clock;
    db.add_items({Test_item("Books", "Novels", "apple")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(Wait_for_rows(t));
    Hold_the_reader();
    t->Refresh_table();
    EXPECT_TRUE(t->Rows_pending());
    db.add_item(Test_item("Books", "Novels", "berry"));
    Let_go();
    Set_answer_wait_ms(-1);
    EXPECT_TRUE(t->Filter_changed());
    EXPECT_EQ(Titles(t), QStringList({"apple", "berry"}));
    const qint64 berry = t->model()->Item_nr(1);
    EXPECT_EQ(t->model()->Row_of(berry), 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(Titles(t), QStringList({"apple", "berry"}));
}

// The first rows handed over fill the grid's screen whatever the window's size (the rest follow behind), so that the
// screen never waits for the whole list.
TEST_F(Table_rows_behind, TheFirstRowsFillTheScreenAtEachSize) {
    db.add_items({Test_item("Books", "Novels", "apple")});
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(Wait_for_rows(t));
    auto* frame = qobject_cast<QMdiSubWindow*>(t->parentWidget());
    ASSERT_NE(frame, nullptr);
    // A hidden grid lays its viewport out only now and then: the screen is the one the user sees.
    Mdiform()->resize(1000, 1000);
    Mdiform()->show();
    for (const int height : {400, 900}) {
        frame->resize(800, height);
        QCoreApplication::processEvents();
        t->t_filter_title->setText(height == 400 ? "a" : "ap");
        t->Run_pending_requery();
        ASSERT_TRUE(Wait_for_rows(t));
        Wait_for_layout(t);
        const int row_px = t->grid->verticalHeader()->defaultSectionSize();
        const int shown = (t->grid->viewport()->height() + row_px - 1) / row_px;
        EXPECT_GT(shown, 3) << height;
        EXPECT_GE(t->model()->First_rows(), shown) << height;
    }
    EXPECT_LT(t->model()->First_rows(), Table_model::kFirst_rows);
}

// A long list reaches the grid a slice at a time, the window's events running between the slices; the count and the
// caption follow once the grid holds every row. Whoever needs every row at once (Complete) gets them at once.
TEST_F(Table_rows_behind, ALongListReachesTheGridInSlicesWithTheWindowsEventsBetween) {
    std::vector<Test_item> items;
    for (int i = 0; i < 300; ++i)
        items.push_back(Test_item("Books", "Novels", QString("T%1").arg(i, 3, 10, QChar('0'))));
    db.add_items(items);
    Hold_the_reader();
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    Table_model* m = t->model();
    m->Set_slice_rows(10);
    // Each slice: the rows the grid held before it, and how many it brought.
    std::vector<std::pair<int, int>> slices;
    QObject::connect(m, &QAbstractItemModel::rowsInserted, m, [&slices](const QModelIndex&, int first, int last) {
        slices.emplace_back(first, last - first + 1);
    });
    Let_go();
    // One pass of the window's events at a time: the rows grow between passes, never all in one.
    std::vector<int> counts_seen;
    QElapsedTimer clock;
    clock.start();
    while ((t->Rows_pending() || !m->Is_complete()) && clock.elapsed() < 5000) {
        QCoreApplication::processEvents();
        if (counts_seen.empty() || counts_seen.back() != m->rowCount()) counts_seen.push_back(m->rowCount());
    }
    ASSERT_TRUE(m->Is_complete());
    EXPECT_EQ(m->rowCount(), 300);
    EXPECT_EQ(t->windowTitle(), "Books (items found: 300)");
    EXPECT_GE(counts_seen.size(), 5u);
    // Each slice lays the grid out and repaints it, and costs its header in proportion to the rows it holds: a slice
    // at most as long as the rows held (or the fewest a slice takes) keeps each short, and the slices few.
    ASSERT_FALSE(slices.empty());
    for (const auto& [held, n] : slices) EXPECT_LE(n, std::max(10, held)) << held;
    EXPECT_LE(slices.size(), 6u);
    EXPECT_EQ(Titles(t).front(), "T000");
    EXPECT_EQ(Titles(t).back(), "T299");

    // A requery whose rest is still being handed over: Complete hands it all over now.
    t->Refresh_table();
    clock.restart();
    while (t->Rows_pending() && clock.elapsed() < 5000) QCoreApplication::processEvents();
    ASSERT_FALSE(t->Rows_pending());
    EXPECT_LT(m->rowCount(), 300);
    EXPECT_FALSE(m->Is_complete());
    EXPECT_TRUE(m->Complete());
    EXPECT_EQ(m->rowCount(), 300);
    EXPECT_EQ(t->windowTitle(), "Books (items found: 300)");
    EXPECT_EQ(Titles(t).back(), "T299");
    // No slice of the finished list comes after.
    QCoreApplication::processEvents();
    EXPECT_EQ(m->rowCount(), 300);
}

// The rows shown before the rest has come are read again with it: the block they were read in was cut short.
TEST_F(Table_rows_behind, TheRowsAfterTheFirstScreenShowTheirFieldsOnceTheyCome) {
    std::vector<Test_item> items;
    for (int i = 0; i < 100; ++i)
        items.push_back(Test_item("Books", "Novels", QString("T%1").arg(i, 3, 10, QChar('0'))));
    db.add_items(items);
    const Table_setup setup = Make_table_setup(7, "Books");
    const Table_query q = Build_table_query(setup, Table_filters{}, Default_sort(7), false);
    const auto conn = db.open();
    Table_model m(conn.get(), setup);
    m.Set_first_rows(10);
    // The reader waits for the first rows to be shown, unless a loaded machine kept this thread past its longest
    // pause: then another query is tried.
    for (int attempt = 0; attempt < 3 && (m.rowCount() == 0 || m.Is_complete()); ++attempt) m.Set_query(q.key_sql);
    ASSERT_EQ(m.rowCount(), 10);
    EXPECT_EQ(m.Field(9, col_item_title).toString(), "T009");
    ASSERT_TRUE(m.Complete());
    ASSERT_EQ(m.rowCount(), 100);
    EXPECT_EQ(m.Field(10, col_item_title).toString(), "T010");
    EXPECT_EQ(m.Field(Table_model::kBlock_rows - 1, col_item_title).toString(), "T063");
}

// A window closed while its rows are read leaves the reader its connection, with the pages it has read, for the next
// table; the file is let go when the database closes, and can then be opened alone.
TEST_F(Table_rows_behind, AWindowClosedWhileItsRowsAreReadLeavesTheFileToTheReaderUntilTheDatabaseCloses) {
    db.add_items({Test_item("Books", "Novels", "apple")});
    Hold_the_reader();
    f_gentabx* t = Open(7);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->Rows_pending());
    Let_go();
    Unload_all_tables();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The next table reads through the connection kept.
    f_gentabx* again = Open(7);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(Wait_for_rows(again));
    Unload_all_tables();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_THROW(db.open(true), App_error);
    Close_shared_database();
    EXPECT_NO_THROW(db.open(true)->Execute("update repos set mark='x'"));
    db.open_as_glb();
}

// The pages the tables' connections read (the reader's index pages, the window's rows) go back a moment after the last
// table has closed; while a table is open they stay for it.
TEST_F(Table_rows_behind, TheTablesPagesGoBackAMomentAfterTheLastTableCloses) {
    std::vector<Test_item> items;
    // Long titles: the index the keys are read from spans many pages.
    for (int i = 0; i < 150; ++i)
        items.push_back(Test_item("Books", "Novels", QString("T%1 ").arg(i, 3, 10, QChar('0')) + QString(300, 'x')));
    db.add_items(items);
    const auto settle = [](int ms) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    f_gentabx* first = Open(7);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Wait_for_rows(first));
    f_gentabx* second = Open(kAll_collections);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(Wait_for_rows(second));
    const size_t open = dbi::Page_lines_in_use();
    // One table closed, one open: its pages stay.
    first->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle(1500);
    EXPECT_GE(dbi::Page_lines_in_use() + 2, open);
    Unload_all_tables();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle(1500);
    EXPECT_LE(dbi::Page_lines_in_use() + 20, open) << dbi::Page_lines_in_use() << " " << open;
    // The next table reads them again.
    f_gentabx* again = Open(7);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(Wait_for_rows(again));
    EXPECT_EQ(again->model()->rowCount(), 150);
    EXPECT_TRUE(again->model()->Field(149, col_item_title).toString().startsWith("T149"));
}

// After the first rows the reader waits until the window has shown them (or wants them all), so that reading the rest
// does not compete with the first screen.
TEST(Key_reader_pause, TheRestIsReadOnlyWhenTheWindowLetsItGoOnOrAsksForAll) {
    Temp_database db;
    for (int i = 0; i < 10; ++i) db.add_item(Test_item("Books", "Novels", QString("T%1").arg(i)));
    const auto job_of = [&db] {
        auto job = std::make_shared<Key_job>(Db_file_spec{db.path(), db.password()},
                                             "select item_nr from repos order by item_nr", QVariantList{}, 3);
        // Far longer than the test.
        job->longest_pause_ms = 60000;
        Key_reader::Instance().Submit(job);
        return job;
    };
    const auto told = job_of();
    ASSERT_EQ(told->Wait(5000), Key_job::State::first_rows);
    QThread::msleep(50);
    EXPECT_EQ(told->state(), Key_job::State::first_rows);
    told->Go_on();
    EXPECT_EQ(told->Wait(5000, true), Key_job::State::done);
    Key_job::State state;
    EXPECT_EQ(told->Take_keys(&state).size(), 10u);

    const auto asked = job_of();
    ASSERT_EQ(asked->Wait(5000), Key_job::State::first_rows);
    EXPECT_EQ(asked->Wait(5000, true), Key_job::State::done);
    Release_database_readers();
}

// A job queued behind the one being read when the file is let go is read before the letting go returns: none opens
// the file afterwards, while it is being replaced or given a new password.
TEST(Key_reader_pause, AJobQueuedBehindTheReadingIsReadBeforeTheFileIsLetGo) {
    Temp_database db;
    for (int i = 0; i < 10; ++i) db.add_item(Test_item("Books", "Novels", QString("T%1").arg(i)));
    Release_database_readers();
    const auto job_of = [&db] {
        auto job = std::make_shared<Key_job>(Db_file_spec{db.path(), db.password()},
                                             "select item_nr from repos order by item_nr", QVariantList{}, 3);
        // The reading pauses after its first rows, while the next job waits behind it.
        job->longest_pause_ms = 300;
        Key_reader::Instance().Submit(job);
        return job;
    };
    const auto reading = job_of();
    ASSERT_EQ(reading->Wait(5000), Key_job::State::first_rows);
    const auto queued = job_of();
    Release_database_readers();
    EXPECT_EQ(reading->state(), Key_job::State::done);
    EXPECT_EQ(queued->state(), Key_job::State::done);
    ASSERT_EQ(queued->Wait(5000, true), Key_job::State::done);
    // Nothing holds the file: it opens alone.
    EXPECT_NO_THROW(Db_engine::OpenDatabase(db.path(), true, false, db.password()));
}

// A job queued on an idle reader that is let go at once is read before the letting go returns, every time: the
// reader's thread has not taken it up yet, and would otherwise open the file after the return.
TEST(Key_reader_pause, AJobQueuedOnAnIdleReaderIsReadBeforeTheFileIsLetGo) {
    Temp_database db;
    for (int i = 0; i < 10; ++i) db.add_item(Test_item("Books", "Novels", QString("T%1").arg(i)));
    Release_database_readers();
    for (int round = 0; round < 200; ++round) {
        auto job = std::make_shared<Key_job>(Db_file_spec{db.path(), db.password()},
                                             "select item_nr from repos order by item_nr", QVariantList{}, 3);
        job->longest_pause_ms = 0;
        Key_reader::Instance().Submit(job);
        Key_reader::Instance().Let_go();
        ASSERT_EQ(job->state(), Key_job::State::done) << "round " << round;
    }
}

// 12,000 items of about 1 KB each, content_of(i) their contents; their numbers in the order they were added.
std::vector<qint64> Add_large_items(Temp_database& db, const std::function<QString(int)>& content_of) {
    std::vector<qint64> numbers;
    const auto conn = db.open();
    conn->BeginTrans();
    for (int i = 0; i < 12000; ++i) {
        conn->Execute("insert into repos (collection, cat, item_title, item_content) values (?, ?, ?, ?)",
                      {"Books", "Novels", QString("T%1").arg(i), content_of(i)});
        numbers.push_back(conn->LastInsertId());
    }
    conn->CommitTrans();
    return numbers;
}

// A list read on through the index after its first rows (here the items in their stored order, 1 KB each, about 16 MB
// of pages) leaves only a few MB of pages held by the reader once it is read whole, and a write while the first rows
// are shown reaches the rest of the list.
TEST(Key_reader_pause, TheWholeListLeavesFewPagesHeldAndTheRestSeesAWriteMadeWhileTheFirstRowsShow) {
    Temp_database db;
    const std::vector<qint64> numbers = Add_large_items(db, [](int) { return QString(1000, 'x'); });
    Release_database_readers();
    const size_t before = dbi::Page_lines_in_use();
    auto job = std::make_shared<Key_job>(Db_file_spec{db.path(), db.password()},
                                         "select item_nr from repos order by item_nr", QVariantList{}, 30);
    job->longest_pause_ms = 60000;
    Key_reader::Instance().Submit(job);
    ASSERT_EQ(job->Wait(5000), Key_job::State::first_rows);
    db.execute("delete from repos where item_nr = ?", {numbers.back()});
    job->Go_on();
    ASSERT_EQ(job->Wait(10000, true), Key_job::State::done);
    Key_job::State state;
    const std::vector<qint64> keys = job->Take_keys(&state);
    EXPECT_EQ(keys, std::vector<qint64>(numbers.begin(), numbers.end() - 1));
    // 8 MB of page lines at most (a plain file's line is a little over 4 KB); the whole table is twice that.
    const size_t held = dbi::Page_lines_in_use() - before;
    EXPECT_LT(held, 2000u) << held;
    Release_database_readers();
}

// A list sorted whole before its first row (here the items in the order of their 1 KB contents, which no index holds:
// about 16 MB of pages read for the first row) comes in its order and leaves only a few MB of pages held, as a list
// read on through an index does.
TEST(Key_reader_pause, AListSortedWholeLeavesFewPagesHeld) {
    Temp_database db;
    const std::vector<qint64> numbers = Add_large_items(
        db, [](int i) { return QString("c%1").arg(11999 - i, 5, 10, QChar('0')) + QString(1000, 'x'); });
    Release_database_readers();
    const size_t before = dbi::Page_lines_in_use();
    auto job = std::make_shared<Key_job>(Db_file_spec{db.path(), db.password()},
                                         "select item_nr from repos order by item_content", QVariantList{}, 30);
    Key_reader::Instance().Submit(job);
    ASSERT_EQ(job->Wait(10000, true), Key_job::State::done);
    Key_job::State state;
    EXPECT_EQ(job->Take_keys(&state), std::vector<qint64>(numbers.rbegin(), numbers.rend()));
    // 8 MB of page lines at most, as for a list read on through its index.
    const size_t held = dbi::Page_lines_in_use() - before;
    EXPECT_LT(held, 2000u) << held;
    Release_database_readers();
}

// A list whose order is sorted whole before its first row pauses inside its statement after the first rows: a write
// then goes through at once (the reading lets the file go and reads again), and the list comes back without the row
// it deleted.
TEST(Key_reader_pause, AWriteWhileASortedListsFirstRowsShowDoesNotWaitForThePause) {
    Temp_database db;
    std::vector<qint64> numbers;
    {
        const auto conn = db.open();
        conn->BeginTrans();
        for (int i = 0; i < 3000; ++i) {
            conn->Execute("insert into repos (collection, cat, item_title, item_content) values (?, ?, ?, ?)",
                          {"Books", "Novels", QString("T%1").arg(i), QString("c%1").arg(i, 5, 10, QChar('0'))});
            numbers.push_back(conn->LastInsertId());
        }
        conn->CommitTrans();
    }
    Release_database_readers();
    auto job = std::make_shared<Key_job>(Db_file_spec{db.path(), db.password()},
                                         "select item_nr from repos order by item_content", QVariantList{}, 30);
    // Far longer than the engine's wait for a busy file: a write that waited for the pause would fail.
    job->longest_pause_ms = 60000;
    Key_reader::Instance().Submit(job);
    ASSERT_EQ(job->Wait(5000), Key_job::State::first_rows);
    EXPECT_NO_THROW(db.execute("delete from repos where item_nr = ?", {numbers.front()}));
    job->Go_on();
    ASSERT_EQ(job->Wait(10000, true), Key_job::State::done);
    Key_job::State state;
    EXPECT_EQ(job->Take_keys(&state), std::vector<qint64>(numbers.begin() + 1, numbers.end()));
    Release_database_readers();
}

// The small blocks a reading freed on the reader's thread are gathered while the reader waits for the next table, not
// at the start of that table's reading (at a million rows that took a few milliseconds before its first row).
TEST(Key_reader_memory, TheSmallBlocksAReadingFreedAreGatheredWhileTheReaderWaits) {
    Temp_database db;
    for (int i = 0; i < 10; ++i) db.add_item(Test_item("Books", "Novels", QString("T%1").arg(i)));
    const auto freed_small = [] { return mallinfo2().fsmblks; };
    const size_t before = freed_small();
    // Told of nothing first: the listener hears only of the end, on the reader's thread, which then frees as a long
    // reading does: many small blocks.
    auto job = std::make_shared<Key_job>(Db_file_spec{db.path(), db.password()},
                                         "select item_nr from repos order by item_nr", QVariantList{}, 0);
    constexpr int kBlocks = 20000;
    // Held apart: a large block freed on the reader's thread would gather them itself.
    std::vector<void*> blocks(kBlocks);
    job->Set_listener([&blocks] {
        for (void*& b : blocks) b = std::malloc(40);
        for (void* b : blocks) std::free(b);
    });
    Key_reader::Instance().Submit(job);
    ASSERT_EQ(job->Wait(5000, true), Key_job::State::done);
    QElapsedTimer clock;
    clock.start();
    while (freed_small() > before + kBlocks * 8 && clock.elapsed() < 2000) QThread::msleep(5);
    EXPECT_LE(freed_small(), before + kBlocks * 8) << freed_small() << " " << before;
    Release_database_readers();
}

// The key queries of the tables read the index of their orders and filters alone, never the items: for all
// collections, a collection, each sort column and the title filter.
TEST(Table_key_query, ReadsTheIndexOfTheTablesAlone) {
    Temp_database db;
    const auto conn = db.open();
    for (int collection : {45, 7, 6, 11}) {
        const Table_setup setup = Make_table_setup(collection, collection == 45 ? "All collections" : "Books");
        for (int col : {1, 2, 3, 4, 6, 7, 9, 10}) {
            Table_sort sort = Default_sort(collection);
            sort.sort_col = col;
            Table_filters filters;
            filters.title = "word";
            filters.use_or = false;
            const Table_query q = Build_table_query(setup, filters, sort, false);
            QStringList plan;
            conn->ReadRows("explain query plan " + q.key_sql.text, q.key_sql.params,
                           [&plan](const Row_view& row) { plan << row.Text(3); });
            const QString text = plan.join(" | ");
            EXPECT_TRUE(text.contains("COVERING INDEX repos_table_keys"))
                << collection << " " << col << " " << text.toStdString();
        }
    }
}

}  // namespace
