/*
 * Opens the path first and then checks the open descriptor with fstat, so the file judged is the
 * very one read; the check by name alone promises nothing about a later open.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

std::unique_ptr<QFile> Open_regular_file(const QString& path, Open_failure* failure) {
    const auto fail = [failure](Open_failure why) {
        if (failure) *failure = why;
        return std::unique_ptr<QFile>();
    };
    if (path.isEmpty()) return fail(Open_failure::not_found);
    // Not blocking: opening a named pipe without a writer would wait until one comes.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // ENOTDIR means a part of the path before the last is not a folder, so "a.txt/b" counts as not
    // found.
    if (fd < 0) return fail(errno == ENOENT || errno == ENOTDIR ? Open_failure::not_found : Open_failure::no_access);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Open_failure::not_regular);
    }
    // Only the open needed O_NONBLOCK; the reader gets a descriptor without it, its other flags
    // kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(Open_failure::no_access);
    }
    if (failure) *failure = Open_failure::none;
    return file;
}

bool Is_regular_file(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
