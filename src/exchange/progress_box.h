#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>

// The please-wait box as the progress display of a long run: shown for the lifetime of the object with its message
// in 10-point type, followed by the count done. It blocks the other windows meanwhile, so that nothing else starts
// while the run's work is half done; window messages are let through every few hundredths of a second, so the
// program keeps painting and answering the window manager within a frame or two.
class Progress_box {
public:
    // What work running on a thread of its own tells the box: how many it has done, of how many (0: not known).
    struct Work_count {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
    };

    explicit Progress_box(const QString& message);
    ~Progress_box();
    Progress_box(const Progress_box&) = delete;
    Progress_box& operator=(const Progress_box&) = delete;

    void Set_message(const QString& message);
    // The count line reads "done of total" (total 0: the count alone) followed by what; shown at most every few
    // tenths of a second.
    void Show_count(qint64 done, qint64 total, const QString& what);
    // Lets window messages through when they have waited long enough; cheap enough to call for every row.
    void Keep_answering();
    // Runs work on a thread of its own as long work (Run_long_work: the user's input and the timers that write wait
    // until it is over), and returns when it is over, raising what it raised. Meanwhile the window's thread does
    // nothing but paint and answer, and the box shows the count the work reports, followed by what. So a disk that
    // stalls the work's reads and writes never stalls the window. The work may use the program's connection (nothing
    // of the window's thread uses it meanwhile), but no widget.
    void Run(const QString& what, const std::function<void(Work_count&)>& work);

private:
    void Load(const QString& text);
    void Show(const QString& text);

    QString message_;
    qint64 last_shown_ms_ = 0;
    qint64 last_answered_ms_ = 0;
    bool running_ = false;
    bool taken_ = false;  // the long work's display took the box with it
};
