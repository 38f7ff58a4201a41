#include "platform/db_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace dbi {

namespace {

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

constexpr qint64 kCipher_page_size = 1024;

// Closing any descriptor of a file drops every fcntl lock this process holds on it, the engine's included. While a
// connection has the file open, descriptors of ours are therefore closed only when its last connection goes.
struct Open_file {
    int connections = 0;
    std::vector<int> to_close;
};
std::map<std::pair<dev_t, ino_t>, Open_file> g_open_files;

std::pair<dev_t, ino_t> Key_of(int fd) {
    struct stat st {};
    ::fstat(fd, &st);
    return {st.st_dev, st.st_ino};
}

void Close_safely(int fd) {
    const auto it = g_open_files.find(Key_of(fd));
    if (it != g_open_files.end() && it->second.connections > 0) {
        it->second.to_close.push_back(fd);
    } else {
        ::close(fd);
    }
}

struct Head {
    bool read = false;
    QByteArray bytes;
    qint64 size = 0;
};

Head Read_head(const QString& path) {
    Head h;
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return h;
    struct stat st {};
    ::fstat(fd, &st);
    h.size = st.st_size;
    char buf[16];
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    h.bytes = QByteArray(buf, n > 0 ? static_cast<int>(n) : 0);
    h.read = true;
    Close_safely(fd);
    return h;
}

bool Plain(const Head& h) {
    return h.bytes.size() == 16 && std::memcmp(h.bytes.constData(), "SQLite format 3", 16) == 0;
}

}  // namespace

bool Has_plain_header(const QString& path) {
    return Plain(Read_head(path));
}

bool Looks_encrypted(const QString& path) {
    const Head h = Read_head(path);
    return h.read && h.size > 0 && h.size % kCipher_page_size == 0 && !Plain(h);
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
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        const int saved = errno;
        Close_safely(fd);
        errno = saved;
        return -1;
    }
    ++g_open_files[Key_of(fd)].connections;
    return fd;
}

void Unlock_file(int fd) {
    if (fd < 0) return;
    ::flock(fd, LOCK_UN);
    const auto it = g_open_files.find(Key_of(fd));
    if (it == g_open_files.end() || --it->second.connections > 0) {
        if (it != g_open_files.end()) it->second.to_close.push_back(fd);
        return;
    }
    for (const int other : it->second.to_close) ::close(other);
    ::close(fd);
    g_open_files.erase(it);
}

QString Make_temp_file(const QString& near_path) {
    QByteArray templ = Native(QFileInfo(near_path).absoluteFilePath()) + ".~XXXXXX";
    const int fd = ::mkstemp(templ.data());
    if (fd < 0) return QString();
    ::close(fd);
    return QFile::decodeName(templ);
}

void Sync_file(const QString& path) {
    const int fd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void Sync_folder_of(const QString& path) {
    const int fd = ::open(Native(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool Rename_no_replace(const QString& from, const QString& to) {
    const QByteArray f = Native(from), t = Native(to);
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP) return false;
    // File systems without hard links: check, then rename.
    if (QFileInfo::exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(f.constData(), t.constData()) == 0;
}

bool Rename_replace(const QString& from, const QString& to) {
    return ::rename(Native(from).constData(), Native(to).constData()) == 0;
}

}  // namespace dbi
