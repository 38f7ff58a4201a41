#pragma once

#include <QString>

// "--new-database FILE": creates an empty organiser database (no password) with its four tables. Refuses to touch
// an existing file. Returns the exit code of the program; messages go to standard error.
int Run_new_database_command(const QString& path);

// Creates an empty organiser database (no password) at path, set up for a first start: the toolbar shown.
// Raises App_error when the file cannot be made.
void Create_organiser_database(const QString& path);
