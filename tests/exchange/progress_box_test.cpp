#include "exchange/progress_box.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>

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

}  // namespace
