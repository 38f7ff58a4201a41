#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "shell/shell_state.h"

class QEvent;
class QObject;

// Asks for a restart on another database: it runs once the current event has been handled. Rename database sets
// GLB_next_db_path first.
void Request_restart();
// The same restart, with work on the database's files done while no window and no connection holds the database
// (between closing it and opening the next one); the work tells the user itself when it fails.
void Request_restart(std::function<void()> with_database_closed);
// The restart itself: closes every window and the database, then runs the opening again (no command line).
void Restart_organiser();

// Ends the program: views close through their own handling, the database closes, temporary files go. When a view
// refuses to close (its text could not be saved), the quit is abandoned and false returned.
bool Quit_program();

// True for an input event that asks for the program's end: Ctrl+Q to any window, the window manager's close of the
// main window.
bool Asks_to_quit(QObject* window, QEvent* event);
// Quit_program once nothing stands in its way: no long work or command of the window's thread running, no question
// open, the start over and the window's thread back at its own loop of events.
void Quit_once_free();

// The session ends and nobody can be asked (SIGTERM, SIGHUP, the session manager's request to save): every view
// keeps its unsaved text without a question (View::Save_at_session_end), any question left gets its default
// answer, and the program ends as by Quit_program, even where a view would stay open. Runs once.
void End_session();

// "<database name> (<short name>) <date and time without seconds>", and the development suffixes.
QString Main_caption(const QString& db_path, const QDateTime& now);
void Set_main_caption();
// What work behind the windows is doing, shown after the main caption ("" for nothing).
void Set_main_caption_note(const QString& note);

// Fixed points of the start sequence that do nothing.
void Reserved_startup_step();
void Empty_start_step();
