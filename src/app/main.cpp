#include <QApplication>
#include <QWidget>

#include "core/new_database.h"
#include "platform/program_folder.h"
#include "shell/start.h"

namespace {
bool Any_window_visible() {
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    // Options that do their own work and end without the start-up.
    if (args.size() == 2 && args[0] == "--new-database") return Run_new_database_command(args[1]);

    Main(Join_command_line(args));
    int code = 0;
    // The program lives as long as its windows; a start that shows none (or asked to end) is over.
    if (!Program_end_requested() && Any_window_visible()) code = app.exec();
    Remove_private_temp_folder();
    return code;
}
