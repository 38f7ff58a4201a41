#pragma once

#include <QString>
#include <functional>

class App_error;

// Per-user settings: an INI file named after the executable, section "general". Values are kept as given.
// A settings file that is a symbolic link is read and written through only when the file it leads to holds this
// program's settings (and, for writing, is not read-only); anything else it leads to is never written, and the link
// stays as it is. A value the file could not take is kept in memory and read from there until the program ends.
QString Settings_read(const QString& key);                      // "" when never written or unreadable
void Settings_write(const QString& key, const QString& value);  // raises App_error when the store cannot be written

// Writes in the background: reads see the value at once, the file gets it on a worker thread, one write after the
// other in the order given, so the window's thread never waits for the disk. A write that fails calls `failed` on
// the program's main thread (from its event loop); the file keeps what it had, the value is kept in memory.
// Settings_write and a change of the settings file first wait for the writes still under way.
void Settings_write_soon(const QString& key, const QString& value, std::function<void(const App_error&)> failed);
// Waits until every background write has reached the file (or failed).
void Settings_wait_for_writes();
// Removes the copies of the settings file that a run ended in the middle of a background write left beside it.
void Remove_stale_settings_copies();

// Why the last read found the settings file unusable ("" when it was fine or absent).
QString Settings_read_problem();
// Where the last read kept a damaged settings file, renamed beside itself ("" when none was, or it could not be).
QString Settings_kept_aside();

// Where the settings file lives; tests point it at a temporary file.
QString Settings_file_path();
void Set_settings_file(const QString& path);
