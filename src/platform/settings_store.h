#pragma once

#include <QString>

// Per-user settings: an INI file named after the executable, section "general". Values are kept as given.
QString Settings_read(const QString& key);                      // "" when never written or unreadable
void Settings_write(const QString& key, const QString& value);  // raises App_error when the store cannot be written

// Why the last read found the settings file unusable ("" when it was fine or absent).
QString Settings_read_problem();
// Where the last read kept a damaged settings file, renamed beside itself ("" when none was, or it could not be).
QString Settings_kept_aside();

// Where the settings file lives; tests point it at a temporary file.
QString Settings_file_path();
void Set_settings_file(const QString& path);
