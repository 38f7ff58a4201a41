#include <QApplication>
#include <QWidget>
#include <cstring>

#include "app/program_start.h"
#include "core/long_work.h"
#include "core/new_database.h"
#include "platform/process_guard.h"
#include "platform/program_folder.h"
#include "shell/session_end.h"
#include "shell/start.h"

namespace {
bool Any_window_visible() {
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    // Before anything holds a password.
    Guard_process_memory();
    // Options that do their own work and end without the start-up; they need no display.
    if (argc == 3 && std::strcmp(argv[1], "--new-database") == 0) {
        QCoreApplication tool(argc, argv);
        return Run_new_database_command(tool.arguments().at(2));
    }

    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    Prepare_program(argc, argv);
    // From here a logout or a signal to end keeps what is typed and ends as the quit command does.
    Watch_for_session_end();
    Main(Join_command_line(args));
    int code = 0;
    // The program lives as long as its windows; a start that shows none (or asked to end) is over.
    if (!Program_end_requested() && Any_window_visible()) code = app.exec();
    // A backup still running stops here and is made at the next start; it must not outlive what it uses.
    Cancel_background_work();
    Remove_private_temp_folder();
    return code;
}
