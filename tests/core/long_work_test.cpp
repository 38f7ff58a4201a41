#include "core/long_work.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/database.h"
#include "platform/app_error.h"
#include "support/during_long_work.h"
#include "support/test_db.h"

namespace {

struct Display_spy {
    QStringList shown;
    int hidden = 0;
    Work_display display() {
        return {[this](const QString& text) { shown << text; }, [this] { ++hidden; }};
    }
};

class Long_work : public ::testing::Test {
protected:
    void SetUp() override {
        Set_long_work_display(spy.display());
        Set_background_work_display(behind.display());
    }
    void TearDown() override {
        Wait_for_background_work();
        Set_long_work_display({});
        Set_background_work_display({});
    }
    Display_spy spy, behind;
};

// The work runs on a thread of its own while the window's thread goes on with its events (a timer fires meanwhile);
// the display says what it does once it has taken a moment, and goes when it is over.
TEST_F(Long_work, RunsOnAThreadOfItsOwnWhileTheWindowGoesOn) {
    const auto window = std::this_thread::get_id();
    std::thread::id worker;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&ticks] { ++ticks; });
    tick.start(5);
    Run_long_work("Copying", [&](Work_progress& progress) {
        worker = std::this_thread::get_id();
        EXPECT_TRUE(Long_work_running());
        for (int i = 0; i <= 10; ++i) {
            progress.Fraction(i / 10.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        }
    });
    EXPECT_NE(worker, window);
    EXPECT_GT(ticks, 10);
    EXPECT_FALSE(Long_work_running());
    ASSERT_FALSE(spy.shown.isEmpty());
    EXPECT_TRUE(spy.shown.last().startsWith("Copying (")) << spy.shown.last().toStdString();
    EXPECT_EQ(spy.hidden, 1);
}

TEST_F(Long_work, ItsErrorReachesTheCallerAndShortWorkShowsNothing) {
    try {
        Run_long_work("Copying", [](Work_progress&) { throw App_error(3026, "full"); });
        ADD_FAILURE() << "no error";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), 3026);
    }
    EXPECT_TRUE(spy.shown.isEmpty());
    EXPECT_EQ(spy.hidden, 0);
}

// Work behind the windows shows in its own display, says how it ended on the window's thread, and is waited for by
// long work; asked to stop, it stops.
TEST_F(Long_work, WorkBehindTheWindowsIsWaitedForAndCanBeStopped) {
    std::atomic<bool> finished{false};
    int done_number = -1;
    Start_background_work(
        "Backing up",
        [&finished](Work_progress&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            finished = true;
        },
        [&done_number](int number, const QString&) { done_number = number; });
    EXPECT_TRUE(Background_work_running());
    Run_long_work("Exporting", [&finished](Work_progress&) { EXPECT_TRUE(finished); });
    EXPECT_EQ(done_number, 0);
    EXPECT_FALSE(Background_work_running());
    EXPECT_TRUE(behind.shown.contains("Backing up"));
    EXPECT_EQ(behind.hidden, 1);

    Start_background_work(
        "Backing up",
        [](Work_progress& progress) {
            while (!progress.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            throw App_error(3059, "stopped");
        },
        [&done_number](int number, const QString&) { done_number = number; });
    Cancel_background_work();
    EXPECT_EQ(done_number, 3059);
    EXPECT_FALSE(Background_work_running());
}

// The program's connection is the work's while it runs: the work reads through it, and the window's thread has it
// back once the work is over. A use on the window's thread meanwhile (a timer's) is stopped at once.
TEST_F(Long_work, TheProgramsConnectionIsTheWorksWhileItRunsAndComesBackAfter) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Temp_database db;
    db.add_items({{"Books", "Novels", "Dune"}, {"Books", "Novels", "Emma"}});
    db.open_as_glb();
    const auto count = [] {
        qint64 n = 0;
        GLB_database->ReadRows("select count(*) from repos", {}, [&n](const Row_view& row) { n = row.Int(0); });
        return n;
    };
    qint64 counted_by_work = 0;
    Run_long_work("Exporting", [&](Work_progress&) { counted_by_work = count(); });
    EXPECT_EQ(counted_by_work, 2);
    EXPECT_EQ(count(), 2);
    EXPECT_DEATH(During_long_work([&] { count(); }), "used by a thread that does not hold it");
    During_long_work([] {});
    EXPECT_EQ(count(), 2);
    db.close_glb();
}

}  // namespace
