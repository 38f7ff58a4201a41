/*
 * Routes termination signals and the session manager's save request to End_session, signals by way
 * of a socket pair and a notifier because a handler may call only async-signal-safe functions.
 */
#include "shell/session_end.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

#include "core/common.h"
#include "shell/restart.h"

namespace {

// The signal handler only writes a byte into this pair; the windows' thread reads it at its next event.
int g_signal_pair[2] = {-1, -1};

void On_end_signal(int) {
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signal_pair[0], &byte, 1);
    errno = saved;
}

}  // namespace

void Watch_for_session_end() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || g_signal_pair[0] >= 0) return;
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager&) {
        Write_trace("The session manager asks to save: the session ends");
        End_session();
    });
    // Non-blocking at both ends: a full pair cannot hang the handler, and the read loop ends once
    // empty.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signal_pair) != 0) {
        Write_trace(QStringLiteral("Watch_for_session_end: no socket pair: ") + qt_error_string(errno));
        return;
    }
    auto* notifier = new QSocketNotifier(g_signal_pair[1], QSocketNotifier::Read, app);
    QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
        char bytes[16];
        // Signals pending together are drained at once and share one End_session call.
        while (::read(g_signal_pair[1], bytes, sizeof bytes) > 0) {
        }
        Write_trace("A signal to end: the session ends");
        End_session();
    });
    // Handlers go in last, once their pair exists.
    struct sigaction action {};
    action.sa_handler = On_end_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}
