#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The state the start-up fixes for the whole run (Opening_state; the edition is in core/edition.h).
#include "shell/shell_state.h"

// The development copy's marker file and the command-line marker that skips its recompilation check.
inline const QString kProject_file = "CMakeLists.txt";
inline const QString kDev_start_marker = "--dev";

struct Screen_size_twips {
    double width = 0;
    double height = 0;
};
// The primary screen in twips at the screen's own scale (1440 per logical inch: 15 per pixel, 12 with large fonts).
Screen_size_twips Primary_screen_twips();

// The entry point: fixes the edition, measures the frame, starts the trace, checks the screen, prepares the image
// viewer and dispatches the command line. The screen is injectable for tests.
void Main(const QString& command_line, std::optional<Screen_size_twips> screen = std::nullopt);

void Set_edition();
void Measure_window_frame();

// The program's arguments as the one command-line text.
QString Join_command_line(const QStringList& arguments);

// What a command line names: a file, and the map or collection written after "|". A file that exists under the
// whole text is that file, whatever "|" its name holds; otherwise the last "|" whose text before it names an
// existing file splits the two; otherwise the first "|" does.
struct Command_line_target {
    QString path;          // absolute when a start folder was given; empty when the line names no file
    QString topic;         // trimmed
    bool has_bar = false;  // the line was split at a "|"
};
Command_line_target Split_command_line(const QString& comando, const QString& start_folder = QString());

// A file named relative to the folder the program was started in, made absolute before the start moves into the
// program folder; a database may carry "|" and a map after its name.
QString Absolute_command_line(const QString& comando, const QString& start_folder);

// The raw bytes of the program's arguments, handed over by main(). File names are decoded as UTF-8; a name that is
// not UTF-8 cannot be reached through its decoded text, which might even name another file.
void Set_raw_arguments(const QList<QByteArray>& arguments);
// The decoded texts of the arguments that are not UTF-8.
QStringList Undecodable_arguments(const QList<QByteArray>& arguments);

enum class Start_branch { picture, slide_show, thumbnails, organiser };
// Which way the start goes for a command line already stripped of its quotes.
Start_branch Command_line_branch(const QString& comando);

// Shows the low-resolution warning when the screen is below 800 x 600 pixels at 15 twips per pixel and the warning
// was not switched off; true when it was shown.
bool Check_screen_resolution(const Screen_size_twips& screen);
int Screen_class(double screen_height_twips);

// Ends the program: the event loop returns and main() empties the private temporary folder. Tests install a
// handler of their own (nullptr restores the default).
void End_program(int code = 0);
void Set_program_end_handler(std::function<void(int)> handler);
bool Program_end_requested();
void Reset_program_end_request();
