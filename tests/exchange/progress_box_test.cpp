#include "exchange/progress_box.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QObject>
#include <algorithm>
#include <chrono>
#include <thread>

#include "core/long_work.h"
#include "core/utils.h"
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

// Work on its own thread shows its count in the box, and the box stays the same window, never modal, with the keys,
// from one run to the next: the long work's display does not take it away.
TEST(Progress_box, TheBoxCountsWorkOnItsOwnThreadAndStaysTheSameWindowFromRunToRun) {
    Temp_program_env env;
    Set_long_work_display({[](const QString&) {}, [] { Unload_please_wait(); }});
    Progress_box box("Working", Progress_box::Holding::long_work);
    ASSERT_TRUE(Please_wait_loaded());
    const f_please_wait* first = Please_wait_box();
    EXPECT_FALSE(first->isModal());
    box.Run("records", [&](Progress_box::Work_count& work) {
        work.total = 2;
        work.done = 1;
        // Long enough for the display to show the work, and the box the count.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    });
    ASSERT_TRUE(Please_wait_loaded());
    EXPECT_EQ(Please_wait_box(), first);
    EXPECT_TRUE(Please_wait_box()->Label1->text().endsWith("1 of 2 records"));
    box.Show_count(2, 2, "records");
    EXPECT_TRUE(Please_wait_box()->Label1->text().endsWith("2 of 2 records"));
    EXPECT_TRUE(Please_wait_box()->isVisible());
    box.Run("records", [&](Progress_box::Work_count&) {});
    EXPECT_EQ(Please_wait_box(), first);
    Set_long_work_display({});
}

// The box writes a count as the end messages do, digits alone, whatever the language setting groups them with.
TEST(Progress_box, CountsAreWrittenAsTheEndMessagesWriteThem) {
    Temp_program_env env;
    Fake_clock clock;
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                  QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        SCOPED_TRACE(locale.name().toStdString());
        Set_regional_locale(locale);
        Progress_box box("Importing");
        clock.advance_ms(1000);
        box.Show_count(30030, 100000, "records imported");
        ASSERT_TRUE(Please_wait_loaded());
        EXPECT_TRUE(Please_wait_box()->Label1->text().endsWith("\n30030 of 100000 records imported"))
            << Please_wait_box()->Label1->text().toStdString();
    }
    Reset_regional_locale();
}

}  // namespace
