#include "app/program_start.h"

#include <QApplication>
#include <QByteArray>
#include <QIcon>
#include <QList>

#include "calendar/calendar_command_wiring.h"
#include "calendar/due_check.h"
#include "exchange/f_sync.h"
#include "items/items_registration.h"
#include "pictures/picture_windows.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "random/random_registration.h"
#include "shell/shell_wiring.h"
#include "shell/start.h"
#include "table/f_gentabx.h"
#include "tagmap/tagmap_registration.h"
#include "viewer/viewer_lists.h"

void Prepare_program(int argc, char** argv) {
    // What an earlier run left in its private temporary folder when it did not end by itself (exported item text).
    Remove_stale_private_temp_folders();
    // A copy of the settings file that a run killed in the middle of writing a setting left beside it.
    Remove_stale_settings_copies();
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
}
