#include "core/desktop_open.h"

#include <QDesktopServices>
#include <QProcess>
#include <memory>

#include "platform/dialogs.h"

namespace {

// xdg-open takes the target as one argument and reports by its exit code whether an opener took it.
void Launch_with_xdg_open(const QUrl& target, std::function<void(bool)> done) {
    auto* process = new QProcess;
    auto finish = std::make_shared<std::function<void(bool)>>(std::move(done));
    QObject::connect(process, &QProcess::finished, process, [process, finish](int code, QProcess::ExitStatus status) {
        (*finish)(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finish, target](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart) return;
        // Without xdg-open, Qt's own way to the desktop is the last resort; its answer is all there is to check.
        (*finish)(QDesktopServices::openUrl(target));
        process->deleteLater();
    });
    const QString argument = target.isLocalFile() ? target.toLocalFile() : target.toString(QUrl::FullyEncoded);
    process->start(QStringLiteral("xdg-open"), {argument});
}

Desktop_launcher& Launcher() {
    static Desktop_launcher launcher;
    return launcher;
}

}  // namespace

void Set_desktop_launcher(Desktop_launcher launcher) {
    Launcher() = std::move(launcher);
}

QString Cannot_open_message(const QString& shown) {
    return "\"" + shown +
           "\" could not be opened.\r\nCheck that it exists and that a program is set to open it on this computer.";
}

void Open_on_desktop(const QUrl& target, const QString& shown) {
    const Desktop_launcher& launch = Launcher() ? Launcher() : Desktop_launcher(Launch_with_xdg_open);
    launch(target, [shown](bool opened) {
        if (!opened) Msg_box(Cannot_open_message(shown), Mb::exclamation);
    });
}
