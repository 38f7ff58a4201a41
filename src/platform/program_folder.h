#pragma once

#include <QString>

// The folder where "trace.flg", "trace.txt", sounds, icons, help and "general.dat" live: the executable's
// folder when it is writable, else a per-user data folder seeded with the shipped data files.
QString Program_folder();

// A file inside the program folder.
QString Program_file(const QString& name);

// Tests and the first start point the program folder elsewhere.
void Set_program_folder(const QString& folder);

// The program's private temporary folder (mode 0700), created on first use; emptied at quit.
QString Private_temp_folder();
void Remove_private_temp_folder();
