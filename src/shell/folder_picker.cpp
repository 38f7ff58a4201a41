#include "shell/folder_picker.h"

#include <QDir>

#include "core/utils.h"
#include "platform/dialogs.h"

void Show_folder_picker() {
    QString start = Selected_dir();
    if (start.isEmpty())
        start = QDir::currentPath();
    else if (!Path_exist(start))
        // One tree on Linux: the home folder stands in for the first drive.
        start = QDir::homePath();
    Set_selected_dir(Show_folder_dialog("Select directory", start).value_or(QString()));
}
