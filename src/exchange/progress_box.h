#pragma once

#include <QString>
#include <QtGlobal>

// The please-wait box as the progress display of a long run: shown for the lifetime of the object with its message
// in 10-point type, followed by the count done. It blocks the other windows meanwhile, so that nothing else starts
// while the run's work is half done; window messages are let through every few hundredths of a second, so the
// program keeps painting and answering the window manager within a frame or two.
class Progress_box {
public:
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

private:
    void Show(const QString& text);

    QString message_;
    qint64 last_shown_ms_ = 0;
    qint64 last_answered_ms_ = 0;
};
