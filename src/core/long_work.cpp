#include "core/long_work.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <exception>
#include <memory>
#include <semaphore>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "core/database.h"
#include "platform/app_error.h"
#include "platform/page_memory.h"

namespace {

// How often the display follows the work, and how long work runs before it is shown.
constexpr int kDisplay_interval_ms = 50;
constexpr qint64 kShow_after_ms = 150;
// Work over within a frame is waited for without running the window's events: they would only paint what the
// caller's next step paints again (the main window before the calendar opens in it), and nobody sees so short a wait.
constexpr std::chrono::milliseconds kQuiet_wait{16};
// The number of an error that is no App_error (the engine's reserved one).
constexpr int kOther_error = 3000;

Work_display g_long_display;
std::function<bool(QObject*, QEvent*)> g_input_watch;
Work_display g_background_display;
bool g_long_running = false;
Long_work_quit g_quit;
bool g_quit_wished = false;
int g_window_commands = 0;

// A quit asked during long work that no command's own watch took: taken here, and carried out after the work.
bool Take_quit(QObject* window, QEvent* event) {
    if (!g_quit.asks || !g_quit.asks(window, event)) return false;
    if (event->type() == QEvent::Close) event->ignore();
    g_quit_wished = true;
    return true;
}

// Once no long work runs any more (work that long work started, or the next of a series, keeps it waiting).
void Quit_after_long_work() {
    if (!g_quit_wished) return;
    if (g_long_running) return;
    g_quit_wished = false;
    if (g_quit.quit) g_quit.quit();
}

struct Background {
    // The program may end while it runs: it is asked to stop and waited for.
    ~Background() {
        progress.Cancel();
        if (thread.joinable()) thread.join();
    }
    std::thread thread;
    Work_progress progress;
    std::atomic<bool> finished{false};
    int error_number = 0;
    QString error;
    std::function<void(int, const QString&)> done;
    QPointer<QTimer> timer;
    QString shown;
};
// Shared: whoever waits for it keeps it while its own loop of events runs, where Finish_background drops it.
std::shared_ptr<Background> g_background;

// True once the display has shown something.
bool Show(const Work_display& display, const QString& text, QString& shown) {
    if (text == shown || !display.show) return false;
    shown = text;
    display.show(text);
    return true;
}

void Finish_background() {
    if (!g_background || !g_background->finished) return;
    const std::shared_ptr<Background> b = std::move(g_background);
    b->thread.join();
    delete b->timer;
    if (g_background_display.hide) g_background_display.hide();
    if (b->done) b->done(b->error_number, b->error);
}

// The number (App_error's, or its reserved one) and the text of what work raised.
std::pair<int, QString> Error_of(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const App_error& e) {
        return {e.number(), e.description()};
    } catch (const std::exception& e) {
        return {kOther_error, QString::fromUtf8(e.what())};
    } catch (...) {
        return {kOther_error, QStringLiteral("unknown error")};
    }
}

// Holds back the user's input to the windows while long work runs, and delivers it afterwards: a click meanwhile
// could close the database under the work or start a write it would not see. Held here rather than by the event loop,
// so that a quit asked meanwhile is seen (Set_long_work_input_watch) and not only once the work is over, when a
// message box may stand in its way.
class Input_hold : public QObject {
public:
    Input_hold() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }
    ~Input_hold() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }
    Input_hold(const Input_hold&) = delete;
    Input_hold& operator=(const Input_hold&) = delete;

    // What was held goes to its windows when the window's thread next runs its events, as the window system's own
    // input would: not to a window that has gone or that a modal window blocks by then, and held again by long work
    // running then.
    void Deliver() {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
        for (auto& [window, event] : held_) {
            if (!window) continue;
            QMetaObject::invokeMethod(
                window.data(),
                [window = window.data(), event = std::shared_ptr<QEvent>(std::move(event))] {
                    const QWindow* modal = QGuiApplication::modalWindow();
                    const auto* to = qobject_cast<const QWindow*>(window);
                    if (modal && to && modal != to && !modal->isAncestorOf(to)) return;
                    QCoreApplication::sendEvent(window, event.get());
                },
                Qt::QueuedConnection);
        }
        held_.clear();
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        // The windows get the input first and pass it on to their widgets: held there, it is held once.
        if (!receiver->isWindowType()) return false;
        switch (event->type()) {
            case QEvent::MouseMove:
                // Only where the pointer was: nothing to deliver afterwards.
                return true;
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TouchEnd:
            case QEvent::TabletPress:
            case QEvent::TabletRelease:
                if (g_input_watch && g_input_watch(receiver, event)) return true;
                if (event->type() == QEvent::KeyPress && Take_quit(receiver, event)) return true;
                held_.emplace_back(QPointer<QObject>(receiver), std::unique_ptr<QEvent>(event->clone()));
                return true;
            case QEvent::Close:
                // A close is not held: the window's own close handling runs as ever (closing the viewer panel ends
                // its folder's reading); the watch may take it (the main window's close during an export).
                return (g_input_watch && g_input_watch(receiver, event)) || Take_quit(receiver, event);
            default:
                return false;
        }
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

// Runs the window's events in loop until it is quit (or finished says the work is over), showing the work's text with
// display once it has taken a moment: work that is over at once shows nothing.
void Follow(QEventLoop& loop, const Work_display& display, const std::function<QString()>& text,
            const std::function<bool()>& finished) {
    QString shown;
    // Work without a text of its own (a progress box shows its count) leaves the display alone, so that the box
    // stays up, the same window with the keys, from one run to the next.
    bool showing = false;
    QElapsedTimer since;
    since.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (finished()) {
            loop.quit();
            return;
        }
        // A quit taken is told at once. Work without a text of its own (a command's progress box) tells it itself.
        if (since.elapsed() < kShow_after_ms && !g_quit_wished) return;
        QString now = text();
        if (g_quit_wished && !now.isEmpty()) now += QStringLiteral("\r\n\r\n") + Long_work_finishes_first();
        if (Show(display, now, shown)) showing = true;
    });
    tick.start(kDisplay_interval_ms);
    // The windows repaint and answer the window manager, but take no input until the work is over.
    Input_hold input;
    if (!finished()) loop.exec();
    if (showing && display.hide) display.hide();
    input.Deliver();
    // After the caller has gone on: the next step of a series may be long work again, which the quit then waits for.
    if (g_quit_wished) QTimer::singleShot(0, QCoreApplication::instance(), [] { Quit_after_long_work(); });
}

// Waits for the work behind the windows, and for any that its end starts (its done may): once none runs, nothing
// started meanwhile can run behind long work or the database's closing. cancel asks each to stop first.
void Wait_for_background(bool cancel) {
    while (const std::shared_ptr<Background> b = g_background) {
        if (cancel) b->progress.Cancel();
        QEventLoop loop;
        Follow(
            loop, g_long_display, [&b] { return QStringLiteral("Waiting for it to finish: ") + b->progress.Text(); },
            [&b] { return b->finished.load(); });
        Finish_background();
    }
}

}  // namespace

void Work_progress::Stage(const QString& text) {
    const std::lock_guard<std::mutex> lock(m_);
    stage_ = text;
    fraction_ = -1;
}

void Work_progress::Fraction(double done) {
    const std::lock_guard<std::mutex> lock(m_);
    fraction_ = done;
}

QString Work_progress::Text() const {
    const std::lock_guard<std::mutex> lock(m_);
    if (fraction_ < 0) return stage_;
    return stage_ + QStringLiteral(" (%1 %)").arg(static_cast<int>(std::min(fraction_, 1.0) * 100));
}

void Set_long_work_display(Work_display display) {
    g_long_display = std::move(display);
}

void Set_long_work_input_watch(std::function<bool(QObject* window, QEvent* event)> watch) {
    g_input_watch = std::move(watch);
}

void Set_long_work_quit(Long_work_quit quit) {
    g_quit = std::move(quit);
    g_quit_wished = false;
}

QString Long_work_finishes_first() {
    return QStringLiteral("The work under way finishes first; then the program ends.");
}

bool Long_work_quit_wished() {
    return g_quit_wished;
}

Command_on_the_windows_thread::Command_on_the_windows_thread() {
    ++g_window_commands;
}

Command_on_the_windows_thread::~Command_on_the_windows_thread() {
    --g_window_commands;
}

bool Command_on_the_windows_thread_running() {
    return g_window_commands > 0;
}

void Set_background_work_display(Work_display display) {
    g_background_display = std::move(display);
}

bool Long_work_running() {
    return g_long_running;
}

bool Background_work_running() {
    return static_cast<bool>(g_background);
}

void Run_long_work(const QString& first_stage, const std::function<void(Work_progress&)>& work) {
    Run_long_work(first_stage, work, {});
}

void Run_long_work(const QString& first_stage, const std::function<void(Work_progress&)>& work,
                   const std::function<void()>& beside) {
    Wait_for_background_work();
    Work_progress progress;
    progress.Stage(first_stage);
    // Long work asked for while long work runs (from its display's events) runs within it.
    if (g_long_running || !QCoreApplication::instance()) {
        if (beside) beside();
        work(progress);
        return;
    }
    g_long_running = true;
    std::exception_ptr error;
    std::atomic<bool> finished{false};
    std::atomic<bool> handed{false};
    std::binary_semaphore over{0};
    QEventLoop loop;
    std::thread worker([&] {
        handed.wait(false);
        try {
            work(progress);
        } catch (...) {
            error = std::current_exception();
        }
        finished = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        over.release();
    });
    // The one place the program's connection changes threads: the work holds it from its first step, and the window's
    // thread again once the work's thread has ended.
    Hand_program_connection_to(worker.get_id());
    handed = true;
    handed.notify_one();
    std::exception_ptr beside_error;
    if (beside) {
        try {
            beside();
        } catch (...) {
            beside_error = std::current_exception();
        }
    }
    if (!over.try_acquire_for(kQuiet_wait)) {
        Follow(
            loop, g_long_display, [&] { return progress.Text(); }, [&] { return finished.load(); });
    }
    worker.join();
    Hand_program_connection_to(std::this_thread::get_id());
    g_long_running = false;
    if (beside_error) std::rethrow_exception(beside_error);
    if (error) std::rethrow_exception(error);
}

void Start_background_work(const QString& first_stage, std::function<void(Work_progress&)> work,
                           std::function<void(int error_number, const QString& error)> done) {
    Wait_for_background_work();
    auto b = std::make_shared<Background>();
    b->progress.Stage(first_stage);
    b->done = std::move(done);
    Background* raw = b.get();
    g_background = std::move(b);
    raw->thread = std::thread([raw, work = std::move(work)] {
        try {
            work(raw->progress);
        } catch (...) {
            std::tie(raw->error_number, raw->error) = Error_of(std::current_exception());
        }
        raw->finished = true;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [] { Finish_background(); }, Qt::QueuedConnection);
    });
    raw->timer = new QTimer(QCoreApplication::instance());
    QObject::connect(raw->timer, &QTimer::timeout,
                     [raw] { Show(g_background_display, raw->progress.Text(), raw->shown); });
    raw->timer->start(kDisplay_interval_ms);
    Show(g_background_display, raw->progress.Text(), raw->shown);
}

void Wait_for_background_work() {
    Wait_for_background(false);
}

void Release_free_memory() {
    Release_free_page_memory();
    malloc_trim(0);
}

void Cancel_background_work() {
    Wait_for_background(true);
}
