#pragma once

#include <QDateTime>
#include <QtGlobal>

// The one source of "now". Tests install a fake clock; waits and time-outs use elapsed_ms(), which never jumps
// back at midnight.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual qint64 elapsed_ms() const = 0;
};

Clock& System_clock();
Clock& Current_clock();
// Installs a clock (nullptr restores the system clock); the caller keeps ownership.
void Set_clock(Clock* clock);

QDateTime Now();
QDate Today();
// Seconds since midnight with fractions, as the old Timer function gives them.
double Seconds_since_midnight();
qint64 Elapsed_ms();

// How long the window's thread may wait for work running on another thread before it goes on answering and takes
// the result when it comes: about a frame. Tests that want every result at once set -1 (wait as long as it takes).
int Answer_wait_ms();
void Set_answer_wait_ms(int ms);
