#include "exchange/progress_box.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include "core/long_work.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "shell/f_please_wait.h"
#include "shell/mdiform.h"
#include "shell/restart.h"
#include "shell/start.h"

namespace {
// The count is read by a person; messages are answered well within the 100 ms after which a window feels stuck.
constexpr qint64 kShow_interval_ms = 200;
constexpr qint64 kAnswer_interval_ms = 40;
// How often the box looks at the count of work running on a thread of its own.
constexpr int kFollow_interval_ms = 50;
}  // namespace

Progress_box::Progress_box(const QString& message, Holding holding) : holding_(holding), message_(message) {
    Unload_please_wait();
    Load(message_);
}

void Progress_box::Load(const QString& text) {
    f_please_wait* box = Please_wait_box();
    box->setWindowModality(holding_ == Holding::modal ? Qt::ApplicationModal : Qt::NonModal);
    QFont font = box->Label1->font();
    font.setPointSize(10);
    font.setBold(false);
    box->Label1->setFont(font);
    Show(text);
    last_shown_ms_ = last_answered_ms_ = Elapsed_ms();
}

Progress_box::~Progress_box() {
    Unload_please_wait();
}

void Progress_box::Set_message(const QString& message) {
    message_ = message;
    Show(message_);
}

void Progress_box::Show_count(qint64 done, qint64 total, const QString& what) {
    const qint64 now = Elapsed_ms();
    if (now - last_shown_ms_ < kShow_interval_ms && done != total) {
        Keep_answering();
        return;
    }
    last_shown_ms_ = now;
    // Digits alone, as the end messages write their counts.
    QString count = QString::number(done);
    if (total > 0) count += " of " + QString::number(total);
    Show(message_ + "\r\n\r\n" + count + " " + what);
}

void Progress_box::Keep_answering() {
    if (running_) return;
    const qint64 now = Elapsed_ms();
    if (now - last_answered_ms_ < kAnswer_interval_ms) return;
    last_answered_ms_ = now;
    Answer();
}

void Progress_box::Answer() {
    // Input that comes between the runs of long work waits for the next (which holds it, and sees a quit asked) or
    // for a question the command asks.
    QCoreApplication::processEvents(holding_ == Holding::modal ? QEventLoop::AllEvents
                                                               : QEventLoop::ExcludeUserInputEvents);
}

void Progress_box::Run(const QString& what, const std::function<void(Work_count&)>& work) {
    // The long work holds the user's input itself, and sees a quit asked meanwhile: a modal box would keep the main
    // window's close from it.
    Q_ASSERT(holding_ == Holding::long_work);
    Work_count count;
    QTimer follow;
    follow.setInterval(kFollow_interval_ms);
    QObject::connect(&follow, &QTimer::timeout, [&] {
        const qint64 done = count.done.load(std::memory_order_relaxed);
        if (done > 0) Show_count(done, count.total.load(std::memory_order_relaxed), what);
    });
    follow.start();
    running_ = true;
    try {
        // No text of its own: the long work's display would only write over the count.
        Run_long_work(QString(), [&](Work_progress&) { work(count); });
    } catch (...) {
        running_ = false;
        throw;
    }
    running_ = false;
    follow.stop();
}

void Progress_box::Set_note(const QString& note) {
    note_ = note;
    Show(last_text_.isEmpty() ? message_ : last_text_);
}

void Progress_box::Show(const QString& text) {
    last_text_ = text;
    last_answered_ms_ = Elapsed_ms();
    if (!Please_wait_loaded()) return;
    f_please_wait* box = Please_wait_box();
    box->Label1->setText(note_.isEmpty() ? text : text + "\r\n\r\n" + note_);
    if (!box->isVisible()) box->show();
    box->set_layout();
    // While work runs on its own thread the long work's loop paints the box, and holds the user's input.
    if (!running_) Answer();
}

namespace {
// Hands the quit keys and the main window's close to take, as long work's input watch does while long work runs.
class Quit_filter : public QObject {
public:
    explicit Quit_filter(std::function<bool(QObject*, QEvent*)> take) : take_(std::move(take)) {}

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        return receiver->isWindowType() && (event->type() == QEvent::KeyPress || event->type() == QEvent::Close) &&
               take_(receiver, event);
    }

private:
    std::function<bool(QObject*, QEvent*)> take_;
};
}  // namespace

Quit_after_command::Quit_after_command(QString finishes_first, std::function<void(const QString&)> tell)
    : finishes_first_(std::move(finishes_first)), tell_(std::move(tell)) {
    // during_work: any window's Ctrl+Q (long work holds every window's input); otherwise only the main window's and
    // the progress box's, so that a question the command asks keeps its keys.
    const auto take = [this](QObject* window, QEvent* event, bool during_work) {
        const MDIForm1* main = Mdiform();
        const bool ctrl_q = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Q &&
                            static_cast<QKeyEvent*>(event)->modifiers() == Qt::ControlModifier &&
                            (during_work || (main && main->windowHandle() == window) ||
                             (Please_wait_loaded() && Please_wait_box()->windowHandle() == window));
        const bool closing = event->type() == QEvent::Close && main && main->windowHandle() == window;
        if (!ctrl_q && !closing) return false;
        if (closing) event->ignore();
        if (!wished_ && tell_) tell_(finishes_first_);
        wished_ = true;
        return true;
    };
    Set_long_work_input_watch([take](QObject* window, QEvent* event) { return take(window, event, true); });
    between_runs_ =
        std::make_unique<Quit_filter>([take](QObject* window, QEvent* event) { return take(window, event, false); });
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(between_runs_.get());
}

Quit_after_command::~Quit_after_command() {
    Set_long_work_input_watch({});
}

void Quit_after_command::Remind() const {
    if (wished_ && tell_) tell_(finishes_first_);
}

void Quit_after_command::End_with(const QString& text, int icon) {
    if (!wished_) {
        Msg_box(text, icon);
        return;
    }
    Quit_if(Msg_box(text + "\r\n\r\nQuit the program now?", Mb::yes_no | (icon ? icon : Mb::question)) == Mb::yes);
}

void Quit_after_command::Offer() {
    if (wished_) Quit_if(Msg_box("Quit the program now?", Mb::yes_no | Mb::question) == Mb::yes);
}

void Quit_after_command::Quit_if(bool yes) {
    wished_ = false;
    // Once the command has returned: the quit closes the database it still holds.
    // The end of the session may have ended the program meanwhile.
    if (yes)
        QTimer::singleShot(0, [] {
            if (!Program_end_requested()) Quit_program();
        });
}
