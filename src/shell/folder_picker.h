#pragma once

#include <QString>

#include "shell/shell_state.h"

// The modal folder picker "Select directory". It starts at start (the current folder when that is empty, the home
// folder when that folder no longer exists). The folder chosen, "" for Cancel; a folder chosen is also kept as
// Selected_dir(), where a picker without a start of its own begins.
[[nodiscard]] QString Show_folder_picker(const QString& start);
