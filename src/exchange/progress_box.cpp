#include "exchange/progress_box.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLocale>

#include "core/utils.h"
#include "platform/clock.h"
#include "shell/f_please_wait.h"

namespace {
// The count is read by a person; messages are answered well within the 100 ms after which a window feels stuck.
constexpr qint64 kShow_interval_ms = 200;
constexpr qint64 kAnswer_interval_ms = 40;
}  // namespace

Progress_box::Progress_box(const QString& message) : message_(message) {
    Unload_please_wait();
    f_please_wait* box = Please_wait_box();
    box->setWindowModality(Qt::ApplicationModal);
    QFont font = box->Label1->font();
    font.setPointSize(10);
    font.setBold(false);
    box->Label1->setFont(font);
    Show(message_);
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
    const qint64 now = Elapsed_ms();
    if (now - last_answered_ms_ < kAnswer_interval_ms) return;
    last_answered_ms_ = now;
    QCoreApplication::processEvents();
}

void Progress_box::Show(const QString& text) {
    last_answered_ms_ = Elapsed_ms();
    if (!Please_wait_loaded()) return;
    f_please_wait* box = Please_wait_box();
    box->Label1->setText(text);
    if (!box->isVisible()) box->show();
    box->set_layout();
    QCoreApplication::processEvents();
}
