#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <ctime>

#include "platform/clock.h"
#include "support/test_env.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Expected times are written as local times; the tests of time zones choose their own.
    qputenv("TZ", "UTC");
    // A connection used by a thread that does not hold it aborts, here and in the programs the scenarios start.
    qputenv("ORVANE_CHECK_DB_OWNER", "1");
    tzset();
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    // Work of other threads (a table's rows) is there when the call that started it returns; the tests of answering
    // while it runs choose their own wait.
    Set_answer_wait_ms(-1);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Test_global_environment);
    return RUN_ALL_TESTS();
}
