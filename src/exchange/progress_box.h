#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

class QObject;

// The please-wait box as the progress display of a long run: shown for the lifetime of the object with its message
// in 10-point type, followed by the count done. It blocks the other windows meanwhile (work on a thread of its own
// holds their input instead), so that nothing else starts while the run's work is half done; window messages are let
// through every few hundredths of a second, so the program keeps painting and answering the window manager within a
// frame or two.
class Progress_box {
public:
    // What work running on a thread of its own tells the box: how many it has done, of how many (0: not known).
    struct Work_count {
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
    };

    // How the other windows wait meanwhile. modal: the box blocks them (work on the window's thread, which lets
    // messages through). long_work: every piece of work runs through Run, whose long work holds their input; the box is
    // never modal, so that it stays the same window, with the keys, from its first run to its last, and between runs
    // it lets only painting and the window manager's messages through.
    enum class Holding { modal, long_work };

    explicit Progress_box(const QString& message, Holding holding = Holding::modal);
    ~Progress_box();
    Progress_box(const Progress_box&) = delete;
    Progress_box& operator=(const Progress_box&) = delete;

    void Set_message(const QString& message);
    // A line shown below the message and the count from now on.
    void Set_note(const QString& note);
    // The count line reads "done of total" (total 0: the count alone) followed by what; shown at most every few
    // tenths of a second.
    void Show_count(qint64 done, qint64 total, const QString& what);
    // Lets window messages through when they have waited long enough; cheap enough to call for every row.
    void Keep_answering();
    // For a box made with Holding::long_work: runs work on a thread of its own as long work (Run_long_work: the
    // user's input and the timers that write wait until it is over), and returns when it is over, raising what it
    // raised. Meanwhile the window's thread does nothing but paint and answer, and the box shows the count the work
    // reports, followed by what. So a disk that stalls the work's reads and writes never stalls the window. The work
    // may use the program's connection (nothing of the window's thread uses it meanwhile), but no widget.
    void Run(const QString& what, const std::function<void(Work_count&)>& work);

private:
    void Load(const QString& text);
    void Show(const QString& text);

    void Answer();

    Holding holding_;
    QString message_;
    QString note_;
    QString last_text_;
    qint64 last_shown_ms_ = 0;
    qint64 last_answered_ms_ = 0;
    bool running_ = false;
};

// A quit asked while an exchange command runs (Ctrl+Q, or closing the main window, during its long work): the work is
// never broken off halfway; the user is told that the command finishes first, and once it is over (and no transaction
// is open any more) asked whether to quit now. Watches for the lifetime of the object.
class Quit_after_command {
public:
    // finishes_first: what the user is told at once ("The export finishes first; then the program ends.").
    // tell: shows it without waiting for an answer (the progress box's note).
    Quit_after_command(QString finishes_first, std::function<void(const QString&)> tell);
    ~Quit_after_command();
    Quit_after_command(const Quit_after_command&) = delete;
    Quit_after_command& operator=(const Quit_after_command&) = delete;

    bool Wished() const { return wished_; }
    // Tells again what the user was told when the quit was asked (once there is a box to say it in).
    void Remind() const;
    // The command's last message: when a quit was asked, it asks as well whether to quit now, and the program quits
    // once the command has returned.
    void End_with(const QString& text, int icon = 0);
    // After a last message told otherwise (an error): asks whether to quit now, when a quit was asked.
    void Offer();

private:
    void Quit_if(bool yes);

    QString finishes_first_;
    std::function<void(const QString&)> tell_;
    bool wished_ = false;
    // Between the command's runs of long work (the box still up, the keys in it) the quit is taken here.
    std::unique_ptr<QObject> between_runs_;
};
