#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The folder where "trace.flg", "trace.txt", sounds, icons, help and "general.dat" live: the executable's
// folder when it is writable, else a per-user data folder seeded with the shipped data files.
QString Program_folder();

// A file inside the program folder.
QString Program_file(const QString& name);

// Tests and the first start point the program folder elsewhere.
void Set_program_folder(const QString& folder);

// The program's private temporary folder (mode 0700), created on first use; emptied at quit. The folder stays
// locked while the process lives, so that a later start can tell the folders of ended runs from those in use.
QString Private_temp_folder();
void Remove_private_temp_folder();
// Removes the private temporary folders that runs of this user ended without removing (a crash, kill -9), their
// files overwritten first: they may hold exported item text. Folders of running instances stay.
void Remove_stale_private_temp_folders();

// A file that a run ended by a crash or a kill would leave behind half made (the temporary file of a replace): it is
// noted in the private temporary folder, and a later start that finds the run ended removes it, as long as it is
// still the very file noted (the same regular file of this user, under a hidden name ending in "-" and six
// characters). Returns the note, to be forgotten once the file has taken its name or is gone; empty when no note
// could be made.
QString Note_unfinished_file(const QString& path);
void Forget_unfinished_file(const QString& note);

// A file as noted: its full path and the device and inode numbers it had then.
struct Noted_file {
    QByteArray path;
    quint64 device = 0;
    quint64 inode = 0;
};
// A temporary file beside a database (see dbi::Make_temp_file) is noted in the private temporary folder (or in folder),
// so that a later start removes it only while it is still the very file this program made. The start takes over the
// notes of ended runs (Remove_stale_private_temp_folders) whose files are still there as noted.
bool Note_temp_file(const QString& path, const QString& folder = {});
// As Note_temp_file, for a file that does not have its name yet: noted by its identity before it takes path.
bool Note_temp_file_to_be_named(const QString& path, quint64 device, quint64 inode);
// The program removed or renamed a file it noted so: the notes of that path go (dbi's removals and renames call it).
void Forget_temp_file(const QString& path);
// The files of those notes taken over; whether each is still the file noted is for the caller to check.
QList<Noted_file> Temp_files_of_ended_runs();
// Whether the noted path still names the very file noted: a regular file of this user with the same identity.
bool Still_the_noted_file(const Noted_file& noted);
