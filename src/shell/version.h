#pragma once

#include <QString>

// The whole version history (lines separated by CR LF), or with only_version the current version string.
QString Version_history_text(bool only_version);
QString Get_version();

// The texts that the two commands show, built apart from the window so that they can be checked.
QString Version_history_window_text();
QString About_text();

void Show_version_history();
void About_this_program();
// The edition's readme in the desktop's opener for text; "Path not found: <path>" when it is missing.
void Show_readme();
