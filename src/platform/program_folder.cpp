#include "platform/program_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/db_files.h"

namespace {
QString g_folder;

void Remove_private_folder(const QString& path, int fd);

// The private temporary folder and the descriptor that holds its lock. A process that ends without removing it
// (tests) removes it as it ends.
struct Private_temp {
    QString path;
    int lock_fd = -1;
    ~Private_temp() { Remove_private_folder(path, lock_fd); }
};
Private_temp g_temp;

QString Private_prefix() {
    return QStringLiteral("orvane-private-%1-").arg(::getuid());
}

// The names in the folder open as dir_fd, without "." and "..". They are read through a descriptor of their own,
// which shares its place in the folder with dir_fd: that place is put back to the start for the next reader.
std::vector<std::string> Entry_names(int dir_fd) {
    std::vector<std::string> names;
    const int walk_fd = ::dup(dir_fd);
    if (walk_fd < 0) return names;
    DIR* dir = ::fdopendir(walk_fd);
    if (!dir) {
        ::close(walk_fd);
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::rewinddir(dir);
    ::closedir(dir);
    return names;
}

// Removes everything inside the folder open as dir_fd without following a symbolic link; regular files are
// overwritten with zeros first (unless another name still leads to them).
void Wipe_folder_contents(int dir_fd) {
    for (const std::string& name : Entry_names(dir_fd)) {
        struct stat st {};
        if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                Wipe_folder_contents(sub);
                ::close(sub);
            }
            ::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR);
            continue;
        }
        if (S_ISREG(st.st_mode) && st.st_nlink == 1) {
            const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            if (fd >= 0) {
                dbi::Zero_contents(fd, st.st_size);
                ::close(fd);
            }
        }
        ::unlinkat(dir_fd, name.c_str(), 0);
    }
}

// Opens a private folder of ours and takes its lock; -1 when it is not ours or another process holds it.
int Lock_private_folder(const QString& path) {
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

constexpr char kUnfinished_prefix[] = "unfinished-";
// Notes on temporary files beside databases: of this run, and of ended runs that this run took over.
constexpr char kTemp_prefix[] = "temp-";
constexpr char kEnded_temp_prefix[] = "ended-temp-";

bool Is_temporary_name(const QByteArray& name) {
    if (name.size() < 9 || !name.startsWith('.') || name[name.size() - 7] != '-') return false;
    for (qsizetype i = name.size() - 6; i < name.size(); ++i) {
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    }
    return true;
}

// A note: the full path of a file and the device and inode it had when it was noted.
std::optional<Noted_file> Read_note(int dir_fd, const std::string& note) {
    const int fd = ::openat(dir_fd, note.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    char buffer[8192];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    const QList<QByteArray> lines = QByteArray(buffer, n).split('\n');
    if (lines.size() < 3 || lines[0].isEmpty()) return std::nullopt;
    return Noted_file{lines[0], lines[1].toULongLong(), lines[2].toULongLong()};
}

// The notes this run wrote on its temporary files, by the file's path: a note goes when the program removes or
// renames its file. Files are made on the thread of long work too.
std::mutex g_temp_notes_mutex;
std::multimap<QByteArray, QString> g_temp_notes;

void Forget_temp_notes() {
    const std::lock_guard lock(g_temp_notes_mutex);
    g_temp_notes.clear();
}

bool Has_prefix(const std::string& name, const char* prefix) {
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// Writes a note of kind (its name's prefix) on the file at native into folder; the note's path, or empty.
QString Write_note(const QString& folder, const char* kind, const Noted_file& file) {
    static std::atomic<int> counter{0};
    if (folder.isEmpty()) return {};
    const QString note = folder + "/" + kind + QString::number(++counter);
    const int fd =
        ::open(QFile::encodeName(note).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {};
    const QByteArray text =
        file.path + "\n" + QByteArray::number(file.device) + "\n" + QByteArray::number(file.inode) + "\n";
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (written) return note;
    ::unlink(QFile::encodeName(note).constData());
    return {};
}

QString Note_file(const QString& folder, const char* kind, const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) return {};
    return Write_note(folder, kind, {native, quint64(st.st_dev), quint64(st.st_ino)});
}

// Removes the files that the notes in the folder open as dir_fd name, each only while it is still the file noted.
void Remove_unfinished_files(int dir_fd) {
    for (const std::string& note : Entry_names(dir_fd)) {
        if (!Has_prefix(note, kUnfinished_prefix)) continue;
        const std::optional<Noted_file> noted = Read_note(dir_fd, note);
        if (!noted || !Still_the_noted_file(*noted)) continue;
        if (!Is_temporary_name(noted->path.mid(noted->path.lastIndexOf('/') + 1))) continue;
        ::unlink(noted->path.constData());
    }
}

// The temporary files beside databases that an ended run noted (in the folder open as dir_fd) and that are still
// there as they were: noted again in this run's folder, for the opening of their database to remove.
void Take_over_temp_notes(int dir_fd) {
    for (const std::string& note : Entry_names(dir_fd)) {
        if (!Has_prefix(note, kTemp_prefix) && !Has_prefix(note, kEnded_temp_prefix)) continue;
        const std::optional<Noted_file> noted = Read_note(dir_fd, note);
        if (noted && Still_the_noted_file(*noted)) Write_note(Private_temp_folder(), kEnded_temp_prefix, *noted);
    }
}

void Remove_private_folder(const QString& path, int fd) {
    if (fd < 0) return;
    Remove_unfinished_files(fd);
    Wipe_folder_contents(fd);
    ::rmdir(QFile::encodeName(path).constData());
    ::close(fd);
}

// Whether path still names the folder open as fd (a cleaner of another start may have removed it meanwhile).
bool Still_named(const QString& path, int fd) {
    struct stat named {};
    struct stat held {};
    return ::lstat(QFile::encodeName(path).constData(), &named) == 0 && ::fstat(fd, &held) == 0 &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

bool Folder_is_writable(const QString& folder) {
    QFileInfo fi(folder);
    return fi.isDir() && fi.isWritable();
}

// Copies the shipped files into a fresh per-user folder without replacing what the user already has there.
void Seed_from(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + "/" + rel;
        if (!QFileInfo::exists(dst)) {
            QDir().mkpath(QFileInfo(dst).path());
            QFile::copy(src, dst);
        }
    }
}
}  // namespace

QString Program_folder() {
    if (!g_folder.isEmpty()) return g_folder;
    const QString exe_dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (Folder_is_writable(exe_dir)) {
        g_folder = QDir::cleanPath(exe_dir);
    } else {
        QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (data.isEmpty()) data = QDir::homePath() + "/.local/share/orvane";
        Seed_from(exe_dir, data);
        g_folder = QDir::cleanPath(data);
    }
    return g_folder;
}

QString Program_file(const QString& name) {
    return Program_folder() + "/" + name;
}

void Set_program_folder(const QString& folder) {
    g_folder = QDir::cleanPath(folder);
}

QString Private_temp_folder() {
    for (int attempt = 0; g_temp.path.isEmpty() && attempt < 10; ++attempt) {
        QByteArray templ = QFile::encodeName(QDir::tempPath() + "/" + Private_prefix()) + "XXXXXX";
        // mkdtemp makes the folder with access for the owner alone.
        if (!::mkdtemp(templ.data())) break;
        const QString path = QFile::decodeName(templ);
        const int fd = Lock_private_folder(path);
        if (fd >= 0 && Still_named(path, fd)) {
            g_temp.path = path;
            g_temp.lock_fd = fd;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    return g_temp.path;
}

void Remove_private_temp_folder() {
    Forget_temp_notes();
    Remove_private_folder(g_temp.path, g_temp.lock_fd);
    g_temp.path.clear();
    g_temp.lock_fd = -1;
}

void Remove_stale_private_temp_folders() {
    const QDir temp(QDir::tempPath());
    // The shared temporary folder may hold tens of thousands of entries: their names are compared as they are read,
    // and only the few of this user's private folders are looked at further (a listing by Qt looks at each).
    const QByteArray prefix = QFile::encodeName(Private_prefix());
    QStringList names;
    if (DIR* dir = ::opendir(QFile::encodeName(temp.path()).constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strncmp(entry->d_name, prefix.constData(), static_cast<size_t>(prefix.size())) == 0)
                names << QFile::decodeName(entry->d_name);
        }
        ::closedir(dir);
    }
    for (const QString& name : names) {
        const QString path = temp.filePath(name);
        if (path == g_temp.path || !QFileInfo(path).isDir()) continue;
        // A running instance holds its folder's lock; only a folder nobody holds is left over.
        const int fd = Lock_private_folder(path);
        if (fd >= 0) Take_over_temp_notes(fd);
        Remove_private_folder(path, fd);
    }
}

QString Note_unfinished_file(const QString& path) {
    return Note_file(Private_temp_folder(), kUnfinished_prefix, path);
}

bool Note_temp_file(const QString& path, const QString& folder) {
    const QString note = Note_file(folder.isEmpty() ? Private_temp_folder() : folder, kTemp_prefix, path);
    if (note.isEmpty()) return false;
    if (folder.isEmpty()) {
        const std::lock_guard lock(g_temp_notes_mutex);
        g_temp_notes.emplace(QFile::encodeName(path), note);
    }
    return true;
}

bool Note_temp_file_to_be_named(const QString& path, quint64 device, quint64 inode) {
    const QByteArray native = QFile::encodeName(path);
    const QString note = Write_note(Private_temp_folder(), kTemp_prefix, {native, device, inode});
    if (note.isEmpty()) return false;
    const std::lock_guard lock(g_temp_notes_mutex);
    g_temp_notes.emplace(native, note);
    return true;
}

void Forget_temp_file(const QString& path) {
    const std::lock_guard lock(g_temp_notes_mutex);
    const auto [first, last] = g_temp_notes.equal_range(QFile::encodeName(path));
    for (auto it = first; it != last; ++it) ::unlink(QFile::encodeName(it->second).constData());
    g_temp_notes.erase(first, last);
}

bool Still_the_noted_file(const Noted_file& noted) {
    struct stat st {};
    return ::lstat(noted.path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
           st.st_dev == noted.device && st.st_ino == noted.inode;
}

QList<Noted_file> Temp_files_of_ended_runs() {
    QList<Noted_file> files;
    if (g_temp.lock_fd < 0) return files;
    for (const std::string& note : Entry_names(g_temp.lock_fd)) {
        if (!Has_prefix(note, kEnded_temp_prefix)) continue;
        if (const std::optional<Noted_file> noted = Read_note(g_temp.lock_fd, note)) files << *noted;
    }
    return files;
}

void Forget_unfinished_file(const QString& note) {
    if (!note.isEmpty()) ::unlink(QFile::encodeName(note).constData());
}
