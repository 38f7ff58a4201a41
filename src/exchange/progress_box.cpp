#include "exchange/progress_box.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QTimer>

#include "core/long_work.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "shell/f_please_wait.h"

namespace {
// The count is read by a person; messages are answered well within the 100 ms after which a window feels stuck.
constexpr qint64 kShow_interval_ms = 200;
constexpr qint64 kAnswer_interval_ms = 40;
// How often the box looks at the count of work running on a thread of its own.
constexpr int kFollow_interval_ms = 50;
}  // namespace

Progress_box::Progress_box(const QString& message) : message_(message) {
    Unload_please_wait();
    Load(message_);
}

void Progress_box::Load(const QString& text) {
    f_please_wait* box = Please_wait_box();
    box->setWindowModality(Qt::ApplicationModal);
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
    const QLocale locale = Regional_locale();
    QString count = locale.toString(done);
    if (total > 0) count += " of " + locale.toString(total);
    Show(message_ + "\r\n\r\n" + count + " " + what);
}

void Progress_box::Keep_answering() {
    if (running_) return;
    const qint64 now = Elapsed_ms();
    if (now - last_answered_ms_ < kAnswer_interval_ms) return;
    last_answered_ms_ = now;
    QCoreApplication::processEvents();
}

void Progress_box::Run(const QString& what, const std::function<void(Work_count&)>& work) {
    if (taken_ && !Please_wait_loaded()) Load(message_);
    taken_ = false;
    const bool loaded = Please_wait_loaded();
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
    // The long work's display takes the box with it when it is over; it is shown again when the run goes on.
    taken_ = loaded && !Please_wait_loaded();
}

void Progress_box::Show(const QString& text) {
    if (taken_ && !Please_wait_loaded()) {
        taken_ = false;
        Load(text);
        return;
    }
    last_answered_ms_ = Elapsed_ms();
    if (!Please_wait_loaded()) return;
    f_please_wait* box = Please_wait_box();
    box->Label1->setText(text);
    if (!box->isVisible()) box->show();
    box->set_layout();
    // While work runs on its own thread the long work's loop paints the box, and holds the user's input.
    if (!running_) QCoreApplication::processEvents();
}
