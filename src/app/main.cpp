#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <cstring>

#include "calendar/calendar_command_wiring.h"
#include "calendar/due_check.h"
#include "core/long_work.h"
#include "core/new_database.h"
#include "exchange/f_sync.h"
#include "items/items_registration.h"
#include "pictures/picture_windows.h"
#include "platform/program_folder.h"
#include "random/random_registration.h"
#include "shell/shell_wiring.h"
#include "shell/start.h"
#include "table/f_gentabx.h"
#include "tagmap/tagmap_registration.h"
#include "viewer/viewer_lists.h"

namespace {
bool Any_window_visible() {
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    // Options that do their own work and end without the start-up; they need no display.
    if (argc == 3 && std::strcmp(argv[1], "--new-database") == 0) {
        QCoreApplication tool(argc, argv);
        return Run_new_database_command(tool.arguments().at(2));
    }

    QApplication app(argc, argv);
    // What an earlier run left in its private temporary folder when it did not end by itself (exported item text).
    Remove_stale_private_temp_folders();
    const QStringList args = app.arguments().mid(1);
    // Every window without an icon of its own, dialogs and message boxes included, shows the program's.
    QApplication::setWindowIcon(QIcon(Program_file(QStringLiteral("icons/pic70.png"))));
    QList<QByteArray> raw_args;
    for (int i = 1; i < argc; ++i) raw_args << QByteArray(argv[i]);
    Set_raw_arguments(raw_args);

    // The shell first, then every view subsystem in layer order registers itself.
    Install_shell_services();
    Register_tagmap_views();
    Register_table_windows();
    Register_calendar_services();
    Register_calendar_commands();
    Register_item_windows();
    Register_random_windows();
    Register_picture_windows();
    Register_viewer_windows();
    Register_exchange_windows();
    Main(Join_command_line(args));
    int code = 0;
    // The program lives as long as its windows; a start that shows none (or asked to end) is over.
    if (!Program_end_requested() && Any_window_visible()) code = app.exec();
    // A backup still running stops here and is made at the next start; it must not outlive what it uses.
    Cancel_background_work();
    Remove_private_temp_folder();
    return code;
}
