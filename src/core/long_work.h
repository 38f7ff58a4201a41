#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

class QEvent;
class QObject;

// What long work tells the window about itself while it runs on its own thread.
class Work_progress {
public:
    // What it does now ("Copying the database").
    void Stage(const QString& text);
    // How far it is, 0 to 1; below 0 when it cannot tell.
    void Fraction(double done);
    // The stage, followed by the share done as " (42 %)" when it is known.
    QString Text() const;
    // Asks the work to stop (work that can stop looks at Cancelled now and then).
    void Cancel() { cancelled_ = true; }
    bool Cancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
    mutable std::mutex m_;
    QString stage_;
    double fraction_ = -1;
};

// How the window shows long work: show is called with the text whenever it changes, hide when the work is over.
struct Work_display {
    std::function<void(const QString& text)> show;
    std::function<void()> hide;
};
// The display of work the user waits for (by default nowhere; the shell installs the please-wait box), and of work
// behind the working windows (the shell shows it in the main caption).
void Set_long_work_display(Work_display display);
void Set_background_work_display(Work_display display);
// Sees each input event to a window (a key, a click, the window manager's close) that long work holds back until it
// is over; true: the watch took it, and it is not delivered afterwards (a CSV import or export takes a quit asked
// meanwhile).
void Set_long_work_input_watch(std::function<bool(QObject* window, QEvent* event)> watch);

// What long work does with a quit asked while it runs (Ctrl+Q to any window, the main window's close) that the watch
// above does not take: asks tells whether an event to a window asks for the program's end (the shell knows its main
// window). Such a quit is taken: the display says that the work finishes first (Long_work_finishes_first), and quit is
// called on the window's thread once no long work runs any more.
struct Long_work_quit {
    std::function<bool(QObject* window, QEvent* event)> asks;
    std::function<void()> quit;
};
void Set_long_work_quit(Long_work_quit quit);
QString Long_work_finishes_first();
// True from a quit taken during long work until quit is called.
bool Long_work_quit_wished();

// Marks work that runs on the window's thread and lets the window's events run now and then (the synchronisation):
// the end of the session waits for it as for long work.
class Command_on_the_windows_thread {
public:
    Command_on_the_windows_thread();
    ~Command_on_the_windows_thread();
    Command_on_the_windows_thread(const Command_on_the_windows_thread&) = delete;
    Command_on_the_windows_thread& operator=(const Command_on_the_windows_thread&) = delete;
};
bool Command_on_the_windows_thread_running();

// Runs work on a thread of its own and returns when it is over, raising what it raised. Meanwhile the window's
// thread shows its progress and goes on painting and answering the window manager, while the user's input to every
// window waits, to be delivered afterwards; work over within a frame returns before any of the window's events has
// run. The work must use no widget. The program's connection (GLB_database) is
// the work's while it runs and comes back when it is over: nothing on the window's thread uses it meanwhile (see
// Long_work_running). Work running behind the windows is waited for first.
void Run_long_work(const QString& first_stage, const std::function<void(Work_progress&)>& work);
// The same, and beside runs on the window's thread as the work begins (building a window while its rows are read).
// Beside uses neither the program's connection, which the work holds, nor the window's events.
void Run_long_work(const QString& first_stage, const std::function<void(Work_progress&)>& work,
                   const std::function<void()>& beside);
// Starts work behind the working windows; its progress shows in the background display. done runs on the window's
// thread when it is over, with the number and text of the error it raised (0 and "" when none).
void Start_background_work(const QString& first_stage, std::function<void(Work_progress&)> work,
                           std::function<void(int error_number, const QString& error)> done);
// True while long work runs, which holds the program's connection: every timer, reaction to the window manager and
// fallback of a reader that would use the connection waits until it is over; so do checks of the database file.
bool Long_work_running();
// True while work behind the windows runs.
bool Background_work_running();
// Waits (showing its progress with the long-work display) until the work behind the windows is over, and any that
// its end starts.
void Wait_for_background_work();
// Asks the work behind the windows to stop and waits until it has (before the database closes).
void Cancel_background_work();

// Gives the memory that large work freed back to the system (the allocator keeps freed blocks for later otherwise):
// after an export, and when a window that held many rows closes.
void Release_free_memory();
