#pragma once

#include <sys/stat.h>

#include <QByteArrayView>
#include <QString>

// Copies one file to another name, for saving the open database under a new name and similar commands. The target
// is replaced in one step once the copy is whole, so a failed copy never destroys an existing target. The open
// database is never copied byte by byte while it may be written: the engine writes a consistent copy of it.

// Error numbers of a failed copy.
namespace Copy_err {
constexpr int bad_file_name = 52;
constexpr int file_not_found = 53;
constexpr int device_io = 57;
constexpr int disk_full = 61;
constexpr int permission_denied = 70;
constexpr int path_file_access = 75;
constexpr int path_not_found = 76;
}  // namespace Copy_err

// Copies source to target, falling back to the system's "cp" (with an argument list, no shell) after a permission
// or path error, and verifying that fall-back. Reports a failure itself ("Unable to copy file ..." or "Error N -
// ..."), and returns whether the copy is there; the program always goes on.
bool Copy_file(const QString& source, const QString& target);
// True when target exists, has the size of source, and the two last-modified times differ by at most 2 seconds.
bool Copy_verified(const QString& source, const QString& target);

// The copy itself without messages, through a File_replacer (a symbolic link at target is refused): 0 when done,
// else the error number, with its description in why.
int Copy_file_direct(const QString& source, const QString& target, QString* why);

// What a file written for the user holds, which decides its mode and what may stand at its name.
enum class Written_file {
    plain,         // a new file gets the mode new files get; a replaced one keeps its owner, group and mode
    item_text,     // holds item text: a new file is readable and writable by its owner alone
    secret_text,   // holds the items of an encrypted database in the clear: owner alone, a replaced file too
    own_settings,  // a settings file of the user's desktop, which may be a link the user made: written where it leads
};

// The one way a file is written for the user. The bytes go to a hidden new file beside it (its name, ".new-" and
// six characters), which is flushed, synced, takes the old file's owner, group and mode and is renamed over it, so
// the old file stays whole until the new one is. A symbolic link at the name is refused (the program did not put it
// there, and writing through it would write somewhere else), and so is anything else that is not a regular file. A
// run ended meanwhile leaves only the new file, which the next start removes. Errors are numbers of Copy_err with
// their description in why; the target is then as it was and nothing is left beside it.
class File_replacer {
public:
    explicit File_replacer(const QString& path, Written_file kind = Written_file::plain);
    ~File_replacer();
    File_replacer(const File_replacer&) = delete;
    File_replacer& operator=(const File_replacer&) = delete;

    int Open(QString* why);
    int Write(QByteArrayView bytes, QString* why);
    // The new file takes the mode and times of a file it copies instead of the old file's mode.
    void Take_mode_and_times_of(const struct stat& source);
    int Commit(QString* why);
    // Drops the new file (an uncommitted one is dropped when the replacer goes too).
    void Discard();

private:
    int Fail(int error, QString* why);

    QString path_;
    Written_file kind_;
    QByteArray target_;
    QByteArray temp_;
    QString note_;
    int fd_ = -1;
    bool existed_ = false;
    unsigned old_uid_ = 0, old_gid_ = 0, old_mode_ = 0;
    bool copy_source_ = false;
    unsigned source_mode_ = 0;
    struct timespec source_times_[2] = {};
};

// Replaces the contents of path by bytes through a File_replacer. 0 when done, else the error number with its
// description in why; the old file is then as it was.
int Replace_file_contents(const QString& path, const QByteArray& bytes, QString* why,
                          Written_file kind = Written_file::plain);
// Gives the file the name to, which must not exist yet (an existing file of that name is never replaced). 0 when
// done, else the error number (58 when to exists) with its description in why.
constexpr int kFile_already_exists = 58;
int Rename_without_replacing(const QString& from, const QString& to, QString* why);
