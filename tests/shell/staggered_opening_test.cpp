/*
 * Checks the sequence behind Open_staggered with two kinds of time: the tests advance a fake clock
 * by hand, and event-loop runs of real time give the pending work a chance to notice. The first
 * opening happens inside the call itself and later ones from the event loop, so counts are read
 * after both steps. Pending sequences are program-wide, so the fixture cancels what a test leaves
 * behind.
 */
#include "shell/staggered_opening.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <thread>

#include "core/long_work.h"
#include "support/test_env.h"

namespace {

// Lets the event loop run for a while of real time.
void Run_events_for(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class Staggered_opening : public ::testing::Test {
protected:
    // The openings capture locals of the test by reference, so one left pending would touch dead
    // variables if a later test ran the event loop.
    void TearDown() override { Cancel_staggered_openings(); }
    Fake_clock clock;
};

TEST_F(Staggered_opening, TheFirstOpensAtOnceTheOthersOnlyWhenTheirTimeHasCome) {
    int opened = 0;
    Open_staggered(3, 2000, [&] {
        ++opened;
        return true;
    });
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(Staggered_openings_pending());
    Run_events_for(250);
    EXPECT_EQ(opened, 1) << "the clock has not moved";
    clock.advance_ms(1999);
    Run_events_for(250);
    EXPECT_EQ(opened, 1);
    clock.advance_ms(1);
    Run_events_for(250);
    EXPECT_EQ(opened, 2);
    clock.advance_ms(2000);
    Run_events_for(250);
    EXPECT_EQ(opened, 3);
    EXPECT_FALSE(Staggered_openings_pending());
}

TEST_F(Staggered_opening, AnOpeningThatRefusesEndsTheSequenceAndCancelDropsTheRest) {
    int opened = 0;
    // The first call gives 1 < 2 and goes on; the second gives 2 < 2, which is false and ends the
    // sequence with three openings unused.
    Open_staggered(5, 10, [&] { return ++opened < 2; });
    clock.advance_ms(10);
    Run_events_for(250);
    clock.advance_ms(10);
    Run_events_for(250);
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(Staggered_openings_pending());

    int other = 0;
    Open_staggered(5, 10, [&] {
        ++other;
        return true;
    });
    Cancel_staggered_openings();
    clock.advance_ms(100);
    Run_events_for(250);
    EXPECT_EQ(other, 1) << "a cancel drops the windows still to come";
}

TEST_F(Staggered_opening, NoOpeningRunsInsideAnotherThatWaitsForTheUser) {
    int running = 0;
    int most = 0;
    int first = 0;
    int second = 0;
    const auto enter = [&] {
        ++running;
        most = std::max(most, running);
    };
    Open_staggered(2, 100, [&] {
        enter();
        ++first;
        // The clock jump makes the other sequence due while this opening is still on the stack. If
        // it ran here, running would reach 2 and most would record it.
        if (first == 2) {
            // The second opening shows a message: the event loop runs while the user reads it.
            clock.advance_ms(1000);
            Run_events_for(400);
        }
        --running;
        return true;
    });
    Open_staggered(3, 100, [&] {
        enter();
        ++second;
        --running;
        return true;
    });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    clock.advance_ms(100);
    for (int i = 0; i < 10 && (first < 2 || second < 3); ++i) {
        clock.advance_ms(100);
        Run_events_for(150);
    }
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(most, 1);
}

// The windows read through the program's connection as they open: none opens while long work holds it, and the
// next opens once it is over.
TEST_F(Staggered_opening, NoOpeningRunsWhileLongWorkHoldsTheConnection) {
    int opened = 0;
    bool during_long_work = false;
    Open_staggered(2, 10, [&] {
        ++opened;
        during_long_work = during_long_work || Long_work_running();
        return true;
    });
    EXPECT_EQ(opened, 1);
    clock.advance_ms(10);
    // The second opening is already due when the work begins, so the running work is what holds it
    // back for these 300 ms.
    Run_long_work("Exporting", [](Work_progress&) { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(during_long_work);
    Run_events_for(250);
    EXPECT_EQ(opened, 2);
    EXPECT_FALSE(during_long_work);
}

}  // namespace
