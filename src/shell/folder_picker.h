#pragma once

#include <QString>

#include "shell/shell_state.h"

// The modal folder picker "Select directory". It starts at Selected_dir() (the current folder when that is
// empty, the home folder when that folder no longer exists) and leaves its answer there.
void Show_folder_picker();
