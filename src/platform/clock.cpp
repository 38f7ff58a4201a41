/*
 * Gives the rest of the program its time, from an installed clock or else from the system clock.
 * Now, Today, Seconds_since_midnight and Elapsed_ms all ask Current_clock, so one Set_clock call
 * changes them together.
 */
#include "platform/clock.h"

#include <QElapsedTimer>

namespace {
class System_clock_impl : public Clock {
public:
    // Elapsed time counts from the first use of the system clock, so just differences between two
    // readings mean something.
    System_clock_impl() { timer_.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 elapsed_ms() const override { return timer_.elapsed(); }

private:
    QElapsedTimer timer_;
};

Clock* g_clock = nullptr;
int g_answer_wait_ms = 16;
}  // namespace

Clock& System_clock() {
    static System_clock_impl clock;
    return clock;
}

Clock& Current_clock() {
    return g_clock ? *g_clock : System_clock();
}

void Set_clock(Clock* clock) {
    g_clock = clock;
}

QDateTime Now() {
    // The wall clock, as dates are stored: comparisons with stored dates never pass through a time zone.
    const QDateTime now = Current_clock().now();
    // The time is relabelled, not converted: local 14:30 becomes 14:30 UTC.
    return now.timeSpec() == Qt::UTC ? now : QDateTime(now.date(), now.time(), Qt::UTC);
}

QDate Today() {
    return Now().date();
}

double Seconds_since_midnight() {
    const QTime t = Now().time();
    return t.msecsSinceStartOfDay() / 1000.0;
}

qint64 Elapsed_ms() {
    return Current_clock().elapsed_ms();
}

int Answer_wait_ms() {
    return g_answer_wait_ms;
}

void Set_answer_wait_ms(int ms) {
    g_answer_wait_ms = ms;
}
