#include "core/long_work.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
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

// Work over at once returns before the window's events run: a paint then would be one the caller's next step repeats.
// Work that lasts runs them from a frame on.
TEST_F(Long_work, WorkOverAtOnceRunsNoEventsAndWorkThatLastsDoes) {
    for (const int work_ms : {1, 200}) {
        bool ran = false;
        QTimer::singleShot(0, [&ran] { ran = true; });
        QElapsedTimer call;
        call.start();
        Run_long_work("Checking", [work_ms](Work_progress&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(work_ms));
        });
        if (work_ms > 100) {
            EXPECT_TRUE(ran) << work_ms;
        } else if (call.elapsed() < 10) {
            // A machine too busy to start the work's thread within a frame may rightly run the events meanwhile.
            EXPECT_FALSE(ran) << work_ms;
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran) << work_ms;
    }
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

// The work waited for ends inside the wait's own loop of events, and its end starts more: the wait lasts until none
// runs, so that long work never runs beside it and the database never closes under it.
TEST_F(Long_work, WorkThatTheEndOfTheAwaitedWorkStartsIsAwaitedToo) {
    std::atomic<bool> next_finished{false};
    bool next_done = false;
    const auto then_more = [&](int, const QString&) {
        Start_background_work(
            "Backing up again",
            [&next_finished](Work_progress&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                next_finished = true;
            },
            [&next_done](int, const QString&) { next_done = true; });
    };
    const auto briefly = [](Work_progress&) { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
    Start_background_work("Backing up", briefly, then_more);
    Run_long_work("Exporting", [&next_finished](Work_progress&) { EXPECT_TRUE(next_finished); });
    EXPECT_TRUE(next_done);
    EXPECT_FALSE(Background_work_running());

    // Stopped the same way: what the stopped work's end starts is stopped as well.
    bool stopped = false;
    Start_background_work("Backing up", briefly, [&stopped](int, const QString&) {
        Start_background_work(
            "Backing up again",
            [](Work_progress& progress) {
                while (!progress.Cancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            },
            [&stopped](int, const QString&) { stopped = true; });
    });
    Cancel_background_work();
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(Background_work_running());
    Cancel_background_work();
}

// Keys typed into a window while the work runs reach it once the work is over, in their order; the watch sees each
// first and may take it (the quit of an export), which then never reaches the window.
TEST_F(Long_work, InputWaitsUntilTheWorkIsOverAndTheWatchMayTakeIt) {
    struct Keys : QWidget {
        void keyPressEvent(QKeyEvent* e) override { typed << QString("%1%2").arg(Long_work_running()).arg(e->text()); }
        QStringList typed;
    } window;
    window.setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    window.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QStringList watched;
    Set_long_work_input_watch([&watched](QObject*, QEvent* e) {
        if (e->type() != QEvent::KeyPress) return false;
        watched << static_cast<QKeyEvent*>(e)->text();
        return static_cast<QKeyEvent*>(e)->key() == Qt::Key_Q;
    });
    QTimer typing;
    // Typed on the window's thread, looked at by the work's.
    std::atomic<int> next = 0;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (next < 3) QTest::keyClick(window.windowHandle(), QString("aqb").at(next++).toLatin1());
    });
    typing.start(20);
    Run_long_work("Working", [&next](Work_progress&) {
        while (next < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    Set_long_work_input_watch({});
    EXPECT_EQ(watched, QStringList({"a", "q", "b"}));
    EXPECT_TRUE(window.typed.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(window.typed, QStringList({"0a", "0b"}));
}

// Ctrl+Q to any window or the close of the main window while long work runs: taken, never delivered, the display
// says at once that the work finishes first, and the quit comes once no long work runs any more (not between two works
// of a series, nor while one that long work started runs).
TEST_F(Long_work, AQuitAskedDuringTheWorkIsToldAndCarriedOutAfterIt) {
    struct Window : QWidget {
        void keyPressEvent(QKeyEvent* e) override {
            if (e->key() == Qt::Key_Q) typed << e->text();
        }
        void closeEvent(QCloseEvent* e) override {
            ++closes;
            e->accept();
        }
        QStringList typed;
        int closes = 0;
    };
    enum class Ask { ctrl_q, close };
    for (const Ask ask : {Ask::ctrl_q, Ask::close}) {
        SCOPED_TRACE(ask == Ask::ctrl_q ? "Ctrl+Q" : "close");
        spy.shown.clear();
        Window main, other;
        for (QWidget* w : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&other)}) {
            w->setFocusPolicy(Qt::StrongFocus);
            w->show();
        }
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
        std::atomic<int> quits{0};
        Set_long_work_quit({[&main](QObject* window, QEvent* e) {
                                if (e->type() == QEvent::KeyPress)
                                    return static_cast<QKeyEvent*>(e)->key() == Qt::Key_Q &&
                                           static_cast<QKeyEvent*>(e)->modifiers() == Qt::ControlModifier;
                                return e->type() == QEvent::Close && window == main.windowHandle();
                            },
                            [&quits] { ++quits; }});
        std::atomic<bool> asked{false};
        QTimer::singleShot(30, [&] {
            if (ask == Ask::ctrl_q) {
                QTest::keyClick(other.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
            } else {
                QCloseEvent close;
                QCoreApplication::sendEvent(main.windowHandle(), &close);
            }
            asked = true;
        });
        std::atomic<int> quits_in_second = -1;
        Run_long_work("Rebuilding the indexes", [&asked](Work_progress&) {
            while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        });
        EXPECT_TRUE(Long_work_quit_wished());
        // The next work of a series runs before the caller returns to its events; the quit waits for it too.
        Run_long_work("Building the indexes", [&](Work_progress&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            quits_in_second = quits.load();
        });
        EXPECT_EQ(quits_in_second, 0);
        EXPECT_EQ(quits, 0);
        ASSERT_FALSE(spy.shown.isEmpty());
        EXPECT_EQ(spy.shown.first(),
                  "Rebuilding the indexes\r\n\r\nThe work under way finishes first; then the program ends.");
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(quits, 1);
        EXPECT_FALSE(Long_work_quit_wished());
        EXPECT_TRUE(other.typed.isEmpty()) << other.typed.join("|").toStdString();
        EXPECT_EQ(main.closes, 0);
        EXPECT_TRUE(main.isVisible());
        Set_long_work_quit({});
    }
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

// Beside runs on the window's thread while the work runs (each waits to see the other under way); the connection is
// the work's meanwhile. An error of beside reaches the caller once the work is over, with the connection back.
TEST_F(Long_work, BesideRunsOnTheWindowsThreadWhileTheWorkRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Temp_database db;
    db.add_items({{"Books", "Novels", "Dune"}});
    db.open_as_glb();
    const auto count = [] {
        qint64 n = 0;
        GLB_database->ReadRows("select count(*) from repos", {}, [&n](const Row_view& row) { n = row.Int(0); });
        return n;
    };
    const auto window = std::this_thread::get_id();
    std::atomic<bool> work_started{false}, beside_started{false};
    bool work_saw_beside = false, beside_saw_work = false;
    std::thread::id beside_thread;
    const auto wait_for = [](const std::atomic<bool>& flag) {
        QElapsedTimer waited;
        waited.start();
        while (!flag && waited.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return flag.load();
    };
    qint64 counted = 0;
    Run_long_work(
        "Opening",
        [&](Work_progress&) {
            work_started = true;
            work_saw_beside = wait_for(beside_started);
            counted = count();
        },
        [&] {
            beside_thread = std::this_thread::get_id();
            beside_started = true;
            beside_saw_work = wait_for(work_started);
        });
    EXPECT_EQ(beside_thread, window);
    EXPECT_TRUE(work_saw_beside);
    EXPECT_TRUE(beside_saw_work);
    EXPECT_EQ(counted, 1);

    bool work_over = false;
    try {
        Run_long_work(
            "Opening",
            [&](Work_progress&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                work_over = true;
            },
            [] { throw App_error(3026, "full"); });
        ADD_FAILURE() << "no error";
    } catch (const App_error& e) {
        EXPECT_EQ(e.number(), 3026);
    }
    EXPECT_TRUE(work_over);
    EXPECT_FALSE(Long_work_running());
    EXPECT_EQ(count(), 1);
    EXPECT_DEATH(Run_long_work(
                     "Opening", [](Work_progress&) { std::this_thread::sleep_for(std::chrono::milliseconds(50)); },
                     [&] { count(); }),
                 "used by a thread that does not hold it");
    db.close_glb();
}

}  // namespace
