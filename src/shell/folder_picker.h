#pragma once

#include <QString>

// The folder handed to the folder picker, and after it the folder chosen there ("" after Cancel).
extern QString GLB_selected_dir;

// The modal folder picker "Select directory". It starts at GLB_selected_dir (the current folder when that is
// empty, the home folder when that folder no longer exists) and leaves its answer there.
void Show_folder_picker();
