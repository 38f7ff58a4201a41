#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/long_work.h"
#include "platform/db_fwd.h"
#include "shell/shell_state.h"

// Opens the organiser: chooses the database (on a first start the command line "path|topic" and the remembered
// one count), obtains its password, compacts it, keeps backups, upgrades and opens it, and brings up the main
// window and what greets the user. A restart after a change of database passes first_start False. Ends the program
// (End_program) on Cancel in the file dialog or the password dialog and after the third wrong password.
void start_or_restart(bool first_start);

// The window work of the start sequence that other parts of the program provide. An unset entry falls back to
// what the window manager offers, or is skipped.
struct Opening_services {
    // The modal password question; nullopt for Cancel, kChange_database for "Change Database".
    std::function<std::optional<QString>()> ask_password;
    // Shows the main window (and the resource window), and sets the caption.
    std::function<void()> show_main_window;
    // Starts the one-second timer of the resource window.
    std::function<void()> start_timer;
    // The tip of the day.
    std::function<void()> show_tip;
    // Makes the due backup of the opened file; by default behind the working windows (Start_backup_behind).
    std::function<void(const QString& db_path, const QString& password)> start_backup;
    // Told on the thread that writes the database's lock file, just before it does (tests).
    std::function<void()> writing_lock;
};
Opening_services& Opening_hooks();

// The files beside a database.
QString Compaction_file(const QString& db_path);              // "<db>.tmp"
QString Backup_file(const QString& db_path, int generation);  // 1 ".old", 2 ".old.old", 3 ".old.old.old"
QString Lock_file_path(const QString& db_path);               // "<db>.lock"
constexpr qint64 kBackup_interval_ms = qint64(12) * 3600 * 1000;

// Writes a compacted copy to "<db>.tmp" completely, flushes it and puts it in the database's place in one step; a
// leftover "<db>.tmp" that an interrupted run made and noted is removed first, while anything else of that name is
// left alone and the database is not compacted. The database must exist and be locked by the caller.
// A database reached through a symbolic link is compacted where the link leads, and all these files lie there. A file
// whose free pages are no more than kCompaction_free_share of it has little to win and is left as it is; returns
// whether it was compacted.
constexpr double kCompaction_free_share = 0.05;
bool Compact_database_file(const QString& db_path, const QString& password);
// Whether Make_backups would make a new generation now.
bool Backup_is_due(const QString& path, const QDateTime& now);
// Keeps up to three generations; a new one only when ".old" is 12 hours old or more (or missing). Raises App_error
// with a clear description when a backup cannot be written; the database itself is never touched. A crash at any
// moment leaves every generation in place (one may show twice), never a missing one between two others.
// The database may be open and written meanwhile: version, when given, is a number that changes when the file is
// written (Database::DataVersion of a connection of the caller's); a copy made while it changed is made again,
// three times at most. progress, when given, hears how far the copy is, and its cancel stops the backup (3059),
// leaving every generation as it was. The copy reaches the disk piece by piece (synced_piece bytes), so that a write
// of the windows meanwhile never waits for the whole copy of a large file to be synced.
// A backup is a good copy or none: nothing is copied of a file that reported damage in this run
// (dbi::Reported_damaged), and check, when given, checks the finished copy (raising App_error 3049 when it finds
// damage) before any generation moves. Either way App_error 3049 says which backup holds the last good copy.
constexpr qint64 kBackup_synced_piece = qint64(8) << 20;
void Make_backups(const QString& db_path, const QDateTime& now, Work_progress* progress = nullptr,
                  const std::function<qint64()>& version = {}, qint64 synced_piece = kBackup_synced_piece,
                  const std::function<void(const QString& copy)>& check = {});
// Where the backups of the database are, and which holds the last good copy: added to every report of damage.
QString Backups_note(const QString& db_path);
// Makes the backup when it is due, behind the working windows (its progress shows after the main caption); a failure
// is said when it is over.
void Start_backup_behind(const QString& db_path, const QString& password);
// The same, waiting until it is over (tests set it as Opening_services::start_backup, so that a start has its backup
// made when it returns).
void Make_backup_at_once(const QString& db_path, const QString& password);
// Called after each step of the rotation of backups (tests end the process there to play a crash), with step 0
// each time a piece of the copy, or of the overwriting of what a crash left, has reached the disk, and with
// kBackup_step_gives_way when the copy stops to let a write of the windows (a journal beside the file) commit first.
constexpr int kBackup_step_gives_way = -1;
void Set_backup_step_hook(std::function<void(int step)> hook);
// The copy of a backup goes past the page cache where the file system allows it; tests play one that refuses, when
// the copy is opened or at its first write.
enum class Backup_direct_refusal { none, at_open, at_write };
void Set_backup_direct_refusal(Backup_direct_refusal refusal);
// After the password of the database changed from old_password to new_password (either may be empty), every backup
// generation is written anew with the new password, so that no copy stays readable without it (or with a password
// the user gave up). A backup that cannot be (a yet older password, damage) is removed, overwritten first when it
// is in the clear. The backups keep their times, on which the next backup depends.
struct Backup_rekey_report {
    QStringList rekeyed;  // now with the new password
    QStringList removed;  // could not be written anew, so removed
    QStringList kept;     // could be neither: the file, and why
};
Backup_rekey_report Rekey_backups(const QString& db_path, const QString& old_password, const QString& new_password);
// What the user is told of it; empty without backups.
QString Backup_rekey_message(const Backup_rekey_report& report, bool password_removed);
// Removes the temporary files that an interrupted compaction, backup or password change left beside the database
// (those in the clear are overwritten first). Only with the database's lock held.
void Remove_crash_leftovers(const QString& db_path);
// Raises App_error (3343) when the file is not a database of the organiser, before anything writes to it.
void Require_organiser_file(const QString& db_path, const QString& password);
// The database opened exclusively once it is known to be the organiser's (App_error 3343 as above when it is not).
std::unique_ptr<Database> Open_organiser_file(const QString& db_path, const QString& password);
// The same in two halves. The opening touches neither a widget nor the lock, so it may run on a thread of its own:
// the database, or none and the problem that refuses the file. The acceptance, on the window's thread, raises 3343
// for a refused file.
struct Organiser_file_opening {
    std::unique_ptr<Database> db;
    QString problem;
};
Organiser_file_opening Try_organiser_file(const QString& db_path, const QString& password);
std::unique_ptr<Database> Accept_organiser_file(const QString& db_path, Organiser_file_opening opening);

// The lock file held beside the open database for the whole session: a second instance finds it held.
enum class Lock_result { acquired, held_elsewhere, failed };
Lock_result Acquire_database_lock(const QString& db_path, QString* error = nullptr);
// The same, with meanwhile run on the calling thread while another writes the lock file and waits for the disk to
// have it (which a busy disk may take a tenth of a second or more for).
Lock_result Acquire_database_lock_while(const QString& db_path, QString* error, const std::function<void()>& meanwhile);
bool Holds_database_lock(const QString& db_path);
void Release_database_lock();
// Closes the program's connection and its record set, stops the file watch and drops the windows still to open;
// the lock stays.
void Close_shared_database();

// When nothing is remembered and the command line names no database, the first start uses (and creates when
// missing) this one in the user's data folder instead of asking.
QString Default_database_path();
void Set_default_database_folder(const QString& folder);  // tests; "" restores the user's data folder
