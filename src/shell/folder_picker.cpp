#include "shell/folder_picker.h"

#include <QDir>

#include "core/utils.h"
#include "platform/dialogs.h"

QString Show_folder_picker(const QString& start) {
    QString from = start;
    if (from.isEmpty())
        from = QDir::currentPath();
    else if (!Path_exist(from))
        // One tree on Linux: the home folder stands in for the first drive.
        from = QDir::homePath();
    const QString chosen = Show_folder_dialog("Select directory", from).value_or(QString());
    if (!chosen.isEmpty()) g_dialogs.GLB_selected_dir = chosen;
    return chosen;
}
