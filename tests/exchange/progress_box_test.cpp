#include "exchange/progress_box.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <thread>

#include "core/long_work.h"
#include "shell/f_please_wait.h"
#include "support/test_env.h"

namespace {

// Work of a thousand records of 5 ms each reports every record; a message posted to the window at any moment is
// answered within 50 ms of work, whether the record is reported with its count or only lets messages through.
TEST(Progress_box, WindowMessagesAreAnsweredWithinFiftyMillisecondsOfWork) {
    for (const bool counted : {true, false}) {
        SCOPED_TRACE(counted ? "Show_count" : "Keep_answering");
        Temp_program_env env;
        Fake_clock clock;
        Progress_box box("Working");
        QObject window;
        qint64 posted_at = -1;
        qint64 longest = 0;
        int answered = 0;
        for (int n = 1; n <= 1000; ++n) {
            if (posted_at < 0) {
                posted_at = clock.elapsed_ms();
                QMetaObject::invokeMethod(
                    &window,
                    [&] {
                        longest = std::max(longest, clock.elapsed_ms() - posted_at);
                        posted_at = -1;
                        ++answered;
                    },
                    Qt::QueuedConnection);
            }
            clock.advance_ms(5);
            if (counted) {
                box.Show_count(n, 0, "records");
            } else {
                box.Keep_answering();
            }
        }
        EXPECT_LE(longest, 50);
        EXPECT_GE(answered, 5000 / 50);
        QCoreApplication::processEvents();
    }
}

// When the long work's display takes the box with it at the end of work on a thread of its own (as the program's
// does), the box is back for the run's next step and its next count.
TEST(Progress_box, TheBoxCountsWorkOnItsOwnThreadAndComesBackForTheNextStep) {
    Temp_program_env env;
    Set_long_work_display({[](const QString&) {}, [] { Unload_please_wait(); }});
    Progress_box box("Working");
    box.Run("records", [&](Progress_box::Work_count& work) {
        work.total = 2;
        work.done = 1;
        // Long enough for the display to show the work, and the box the count.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
    EXPECT_FALSE(Please_wait_loaded());
    box.Show_count(2, 2, "records");
    ASSERT_TRUE(Please_wait_loaded());
    EXPECT_TRUE(Please_wait_box()->Label1->text().endsWith("2 of 2 records"));
    EXPECT_TRUE(Please_wait_box()->isVisible());
    box.Run("records", [&](Progress_box::Work_count&) {});
    Set_long_work_display({});
}

}  // namespace
