#include "platform/db_files.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/app_error.h"
#include "platform/db_damage.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"

namespace dbi {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

constexpr qint64 kCipher_page_size = 1024;

// Closing any descriptor of a file drops every fcntl lock this process holds on it, the engine's included. While a
// connection has the file open, descriptors of ours are therefore closed only when its last connection goes. Until
// then they wait to be used again: reading or locking the file takes one of them instead of opening the file once
// more, so that no more of them are open than were ever in use at once, however long the program runs.
struct Open_file {
    int connections = 0;
    std::vector<int> idle;
};
using Open_files = std::map<std::pair<dev_t, ino_t>, Open_file>;
// Never destroyed: connections held in static variables close at exit, after the statics of this file may have gone.
Open_files& Files() {
    static auto* files = new Open_files;
    return *files;
}
// Connections are opened and closed on the window's thread and on threads of their own (the tables' reader, long
// work, the backup).
std::mutex& Files_lock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::pair<dev_t, ino_t> Key_of(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return {st.st_dev, st.st_ino};
}

void Close_safely(int fd) {
    const std::lock_guard<std::mutex> lock(Files_lock());
    Open_files& open_files = Files();
    const auto it = open_files.find(Key_of(fd));
    if (it != open_files.end() && it->second.connections > 0) {
        it->second.idle.push_back(fd);
    } else {
        ::close(fd);
    }
}

// A descriptor of the regular file at path, read-only and holding no lock of ours: one waiting to be used again
// when there is one, else the file opened anew. -1 (with errno set) when it cannot be opened or is no regular file.
int Open_regular(const QString& path) {
    const QByteArray native = Native(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        const std::lock_guard<std::mutex> lock(Files_lock());
        const auto it = Files().find({st.st_dev, st.st_ino});
        if (it != Files().end() && !it->second.idle.empty()) {
            const int fd = it->second.idle.back();
            it->second.idle.pop_back();
            return fd;
        }
    }
    // Not blocking: a named pipe would wait for a writer for ever.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

struct Head {
    bool read = false;
    QByteArray bytes;
    qint64 size = 0;
};

Head Read_head(const QString& path) {
    Head h;
    const int fd = Open_regular(path);
    if (fd < 0) return h;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        Close_safely(fd);
        return h;
    }
    h.size = st.st_size;
    // The first page as an encrypted file has it: enough to tell one from a file of zeros.
    char buf[kCipher_page_size];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    h.bytes = QByteArray(buf, n > 0 ? static_cast<int>(n) : 0);
    h.read = true;
    Close_safely(fd);
    return h;
}

bool Plain(const Head& h) {
    return h.bytes.size() >= 16 && std::memcmp(h.bytes.constData(), "SQLite format 3", 16) == 0;
}

}  // namespace

bool Has_plain_header(const QString& path) {
    return Plain(Read_head(path));
}

int Head_read_error(const QString& path) {
    const int fd = Open_regular(path);
    if (fd < 0) return errno;
    char byte = 0;
    const int error = ::pread(fd, &byte, 1, 0) < 0 ? errno : 0;
    Close_safely(fd);
    return error;
}

bool In_wal_mode(const QString& path) {
    const Head h = Read_head(path);
    // The file format numbers at offsets 18 and 19 are 2 for a write-ahead log.
    return Plain(h) && h.bytes.size() >= 20 && (h.bytes[18] == 2 || h.bytes[19] == 2);
}

namespace {

// A plain file whose header was damaged: most of the header's text is still there, or the fixed payload fractions
// of its bytes 21 to 23 are (an encrypted file has random bytes there; the chance of either is nil).
bool Damaged_plain(const Head& h) {
    if (h.bytes.size() < 24 || Plain(h)) return false;
    static const char kMagic[] = "SQLite format 3";
    int same = 0;
    for (int i = 0; i < 16; ++i) same += h.bytes[i] == kMagic[i] ? 1 : 0;
    return same >= 8 || (h.bytes[21] == 64 && h.bytes[22] == 32 && h.bytes[23] == 32);
}

// What a failed copy leaves: a first page of nothing but zeros.
bool Zero_first_page(const Head& h) {
    return h.size > 0 && std::all_of(h.bytes.cbegin(), h.bytes.cend(), [](char c) { return c == 0; });
}

std::mutex& Damage_lock() {
    static auto* lock = new std::mutex;
    return *lock;
}
QStringList& Damaged_files() {
    static auto* files = new QStringList;
    return *files;
}
std::function<QString(const QString&)>& Damage_note() {
    static auto* note = new std::function<QString(const QString&)>;
    return *note;
}

}  // namespace

bool Looks_encrypted(const QString& path) {
    const Head h = Read_head(path);
    return h.read && h.size > 0 && h.size % kCipher_page_size == 0 && !Plain(h) && !Damaged_plain(h) &&
           !Zero_first_page(h);
}

bool Looks_damaged(const QString& path) {
    const Head h = Read_head(path);
    return h.read && (Damaged_plain(h) || Zero_first_page(h));
}

void Note_damaged_file(const QString& path) {
    const QString real = Real_path(path);
    const std::lock_guard<std::mutex> lock(Damage_lock());
    if (!Damaged_files().contains(real)) Damaged_files().append(real);
}

bool Reported_damaged(const QString& path) {
    const QString real = Real_path(path);
    const std::lock_guard<std::mutex> lock(Damage_lock());
    return Damaged_files().contains(real);
}

void Forget_damaged_files() {
    const std::lock_guard<std::mutex> lock(Damage_lock());
    Damaged_files().clear();
}

void Set_damage_note(std::function<QString(const QString& path)> note) {
    Damage_note() = std::move(note);
}

QString Damage_message(const QString& path, const QString& what) {
    Note_damaged_file(path);
    const std::function<QString(const QString&)>& note = Damage_note();
    const QString more = note ? note(path) : QString();
    return more.isEmpty() ? what : what + " " + more;
}

bool File_is_read_only(const QString& path) {
    struct stat st {};
    const QByteArray p = Native(path);
    if (::stat(p.constData(), &st) != 0) return true;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
    return ::access(p.constData(), W_OK) != 0;
}

bool Folder_is_writable(const QString& path) {
    const QByteArray dir = Native(QFileInfo(path).absolutePath());
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0) return false;
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
    return ::access(dir.constData(), W_OK | X_OK) == 0;
}

int Lock_file(const QString& path, bool exclusive) {
    // flock locks belong to the open file, so they neither disturb nor are disturbed by the engine's own fcntl locks.
    const int fd = Open_regular(path);
    if (fd < 0) return -1;
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int saved = errno;
        Close_safely(fd);
        errno = saved;
        return -1;
    }
    const std::lock_guard<std::mutex> lock(Files_lock());
    Open_files& open_files = Files();
    ++open_files[Key_of(fd)].connections;
    return fd;
}

bool Share_lock(int fd) {
    return fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
}

void Unlock_file(int fd) {
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    const std::lock_guard<std::mutex> lock(Files_lock());
    Open_files& open_files = Files();
    const auto it = open_files.find(Key_of(fd));
    if (it == open_files.end()) {
        ::close(fd);
        return;
    }
    if (--it->second.connections > 0) {
        it->second.idle.push_back(fd);
        return;
    }
    for (const int other : it->second.idle) ::close(other);
    ::close(fd);
    open_files.erase(it);
}

QString Real_path(const QString& path) {
    QString p = QFileInfo(path).absoluteFilePath();
    // As many steps as the system itself follows before it gives up on a loop.
    for (int step = 0; step < 40; ++step) {
        const QFileInfo fi(p);
        if (!fi.isSymLink()) return p;
        const QString target = fi.symLinkTarget();
        if (target.isEmpty()) return p;
        p = target;
    }
    return p;
}

int Link_count(const QString& path) {
    struct stat st {};
    if (::stat(Native(path).constData(), &st) != 0) return 0;
    return static_cast<int>(st.st_nlink);
}

void Copy_owner_and_mode(const QString& from, const QString& to) {
    struct stat st {};
    const QByteArray target = Native(to);
    if (::stat(Native(from).constData(), &st) != 0) return;
    mode_t mode = st.st_mode & 07777;
    struct stat now {};
    if (::stat(target.constData(), &now) == 0 && (now.st_uid != st.st_uid || now.st_gid != st.st_gid)) {
        if (::chown(target.constData(), st.st_uid, st.st_gid) != 0 &&
            ::chown(target.constData(), static_cast<uid_t>(-1), st.st_gid) != 0) {
            mode &= ~static_cast<mode_t>(S_IRWXG | S_IRWXO);
        }
    }
    ::chmod(target.constData(), mode);
}

bool Make_private_folders(const QString& path) {
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    QString p = clean;
    while (!p.isEmpty() && !QFileInfo(p).exists()) {
        missing.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p) break;
        p = up;
    }
    for (const QString& dir : missing) {
        if (::mkdir(Native(dir).constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    return QFileInfo(clean).isDir();
}

QString Temp_marker() {
    return QStringLiteral(".~");
}

namespace {
std::function<void(const QString&)> g_temp_named_hook;

// Six letters or digits, as mkstemp picks them.
QString Temp_name_part() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < 6; ++i) part += QLatin1Char(kChars[QRandomGenerator::system()->bounded(62)]);
    return part;
}

// The file is made without a name, noted, and only then named: a kill at any moment leaves either no file or one
// whose note a later start finds. Empty where the file system cannot make a file without a name.
QString Make_noted_then_named(const QFileInfo& near) {
    const int fd = ::open(Native(near.absolutePath()).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return QString();
    QString made;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        for (int attempt = 0; attempt < 100 && made.isEmpty(); ++attempt) {
            const QString path = near.absoluteFilePath() + Temp_marker() + Temp_name_part();
            if (!Note_temp_file_to_be_named(path, quint64(st.st_dev), quint64(st.st_ino))) break;
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, Native(path).constData(), AT_SYMLINK_FOLLOW) == 0) {
                made = path;
                if (g_temp_named_hook) g_temp_named_hook(path);
                break;
            }
            const int saved = errno;
            Forget_temp_file(path);
            if (saved != EEXIST) break;
        }
    }
    ::close(fd);
    return made;
}
}  // namespace

QString Make_temp_file(const QString& near_path) {
    const QFileInfo near(near_path);
    QString path = Make_noted_then_named(near);
    if (path.isEmpty()) {
        // Named first, then noted.
        QByteArray templ = Native(near.absoluteFilePath() + Temp_marker()) + "XXXXXX";
        const int fd = ::mkstemp(templ.data());
        if (fd < 0) return QString();
        ::close(fd);
        path = QFile::decodeName(templ);
        if (g_temp_named_hook) g_temp_named_hook(path);
        Note_temp_file(path);
    }
    return path;
}

void Set_temp_file_named_hook(std::function<void(const QString& path)> hook) {
    g_temp_named_hook = std::move(hook);
}

namespace {
// The suffixes of the program's temporary files: the compaction file, temporary copies, copies made of such a copy,
// and the journal the engine writes beside one.
const QRegularExpression& Temp_suffix() {
    static const QRegularExpression form(
        QStringLiteral("(\\.tmp(\\.~[A-Za-z0-9]{6})*|(\\.~[A-Za-z0-9]{6})+)(-journal)?"));
    return form;
}
}  // namespace

bool Is_temp_name_of(const QString& entry, const QString& name) {
    return entry.startsWith(name) && Temp_suffix()
                                             .match(entry, name.size(), QRegularExpression::NormalMatch,
                                                    QRegularExpression::AnchorAtOffsetMatchOption)
                                             .capturedEnd() == entry.size();
}

bool Is_temp_name(const QString& entry) {
    for (qsizetype at = entry.indexOf(u'.', 1); at > 0; at = entry.indexOf(u'.', at + 1)) {
        if (Is_temp_name_of(entry, entry.left(at))) return true;
    }
    return false;
}

QStringList Leftover_files(const QString& real_path) {
    const QFileInfo db(real_path);
    const QString folder = db.absoluteDir().canonicalPath();
    QStringList beside, elsewhere;
    const auto take = [&](const QString& path) {
        const QFileInfo file(path);
        if (beside.contains(path) || elsewhere.contains(path) || !Is_temp_name(file.fileName())) return;
        if (file.absoluteDir().canonicalPath() == folder && Is_temp_name_of(file.fileName(), db.fileName())) {
            beside << path;
        } else {
            // Named after another file: Save as names its copy after the file chosen.
            elsewhere << path;
        }
    };
    // Only what an ended run of this program made and noted, while it is still the very file noted: a user's file
    // of a similar name (a numbered backup "x.mdb.~1~", a "x.mdb.tmp" of their own) stays.
    for (const Noted_file& noted : Temp_files_of_ended_runs()) {
        if (!Still_the_noted_file(noted)) continue;
        const QString path = QFile::decodeName(noted.path);
        take(path);
        const QString journal = path + "-journal";
        if (QFileInfo(journal).isFile() && !QFileInfo(journal).isSymLink()) take(journal);
    }
    return beside + elsewhere;
}

bool Is_noted_leftover(const QString& path) {
    const QByteArray native = Native(QFileInfo(path).absoluteFilePath());
    for (const Noted_file& noted : Temp_files_of_ended_runs()) {
        if (noted.path == native && Still_the_noted_file(noted)) return true;
    }
    return false;
}

void Zero_contents(int fd, qint64 size) {
    const QByteArray zeros(1 << 16, '\0');
    off_t done = 0;
    while (done < size) {
        const size_t n = static_cast<size_t>(std::min<off_t>(zeros.size(), size - done));
        const ssize_t w = ::pwrite(fd, zeros.constData(), n, done);
        if (w <= 0) break;
        done += w;
    }
    ::fsync(fd);
}

bool Remove_leftover(const QString& path) {
    const QByteArray p = Native(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0) {
        if (errno != ENOENT) return false;
        Forget_temp_file(path);
        return true;
    }
    if (S_ISREG(st.st_mode) && st.st_nlink == 1 && !Looks_encrypted(path)) {
        const int fd = ::open(p.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            Zero_contents(fd, st.st_size);
            ::close(fd);
        }
    }
    if (::unlink(p.constData()) != 0) return false;
    Forget_temp_file(path);
    return true;
}

bool Is_no_space(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

bool Sync_file(const QString& path) {
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

void Sync_folder_of(const QString& path) {
    const int fd = ::open(Native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool Rename_no_replace(const QString& from, const QString& to) {
    const QByteArray f = Native(from), t = Native(to);
    // One rename, so that a process holding the file open sees it move (a link and an unlink would show it
    // deleted).
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
        // File systems that cannot refuse to replace by themselves: check, then rename.
        struct stat st {};
        if (::lstat(t.constData(), &st) == 0) {
            errno = EEXIST;
            return false;
        }
        if (::rename(f.constData(), t.constData()) != 0) return false;
    }
    Forget_temp_file(from);
    return true;
}

bool Rename_no_replace_noted(const QString& from, const QString& to) {
    struct stat st {};
    if (::lstat(Native(from).constData(), &st) != 0) return false;
    if (!Note_temp_file_to_be_named(to, quint64(st.st_dev), quint64(st.st_ino))) return false;
    if (Rename_no_replace(from, to)) return true;
    const int saved = errno;
    Forget_temp_file(to);
    errno = saved;
    return false;
}

bool Rename_replace(const QString& from, const QString& to) {
    if (::rename(Native(from).constData(), Native(to).constData()) != 0) return false;
    Forget_temp_file(from);
    return true;
}

void Read_file_through_engine(const QString& path, qint64 piece_size,
                              const std::function<bool(QByteArrayView, qint64)>& piece) {
    const auto fail = [&path](const char* what) {
        throw App_error(Db_err::disk_error, QStringLiteral("Cannot read '%1' (%2).").arg(path, QLatin1String(what)));
    };
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) fail("no file layer");
    const QByteArray name = QFile::encodeName(path);
    std::unique_ptr<char[]> storage(new char[static_cast<size_t>(vfs->szOsFile)]());
    auto* file = reinterpret_cast<sqlite3_file*>(storage.get());
    int out_flags = 0;
    if (vfs->xOpen(vfs, name.constData(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &out_flags) != SQLITE_OK)
        fail("it cannot be opened");
    struct Closer {
        sqlite3_file* f;
        ~Closer() {
            if (f->pMethods) f->pMethods->xClose(f);
        }
    } closer{file};
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK) fail("its size cannot be read");
    QByteArray buffer(static_cast<qsizetype>(std::max<qint64>(1, piece_size)), Qt::Uninitialized);
    for (qint64 at = 0; at < size;) {
        const int n = static_cast<int>(std::min<qint64>(buffer.size(), size - at));
        if (file->pMethods->xRead(file, buffer.data(), n, at) != SQLITE_OK) fail("a read failed");
        at += n;
        if (!piece(QByteArrayView(buffer.constData(), n), size)) return;
    }
}

bool Rename_replace_wiping(const QString& from, const QString& to) {
    // Held open across the rename, the old contents can still be reached once their name has gone.
    const bool plain = !Looks_encrypted(to);
    const int old_fd = ::open(Native(to).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (!Rename_replace(from, to)) {
        const int saved = errno;
        if (old_fd >= 0) ::close(old_fd);
        errno = saved;
        return false;
    }
    if (old_fd >= 0) {
        struct stat st {};
        if (plain && ::fstat(old_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0)
            Zero_contents(old_fd, st.st_size);
        ::close(old_fd);
    }
    return true;
}

}  // namespace dbi
