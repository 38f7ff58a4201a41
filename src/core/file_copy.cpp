#include "core/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/common.h"
#include "core/database.h"
#include "platform/clock.h"
#include "platform/db_files.h"
#include "platform/dialogs.h"

namespace {
constexpr qint64 kHelper_timeout_ms = 120000;

int Error_number(int error, bool at_target) {
    switch (error) {
        case ENOENT:
            return at_target ? Copy_err::path_not_found : Copy_err::file_not_found;
        case ENOTDIR:
            return Copy_err::path_not_found;
        case EACCES:
        case EPERM:
            return Copy_err::permission_denied;
        case EROFS:
        case EBUSY:
        case ETXTBSY:
        case EISDIR:
            return Copy_err::path_file_access;
        case ENAMETOOLONG:
        case EINVAL:
            return Copy_err::bad_file_name;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return Copy_err::disk_full;
        default:
            return Copy_err::device_io;
    }
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A new file beside target that is to take its name, readable by the owner only; named after it, the tag and six
// characters.
struct Temp_beside {
    QByteArray name;
    Fd out;
    bool open(const QString& target, const char* tag) {
        name =
            QFile::encodeName(QFileInfo(target).absolutePath() + "/." + QFileInfo(target).fileName() + tag + "-XXXXXX");
        out.fd = ::mkstemp(name.data());
        return out.fd >= 0;
    }
    void discard() const { ::unlink(name.constData()); }
};

int Fail(int error, bool at_target, const QString& path, QString* why) {
    if (why) *why = QString::fromLocal8Bit(std::strerror(error)) + " (" + path + ")";
    return Error_number(error, at_target);
}

bool Is_open_database(const QString& source) {
    return GLB_db_is_open && GLB_database && !GLB_db_path.isEmpty() &&
           dbi::Real_path(source) == dbi::Real_path(GLB_db_path);
}

// The engine writes the copy of the open database from its own consistent view, then it replaces the target.
int Copy_open_database(const QString& target, QString* why) {
    try {
        GLB_database->SaveCopyAs(target);
    } catch (const App_error& e) {
        if (why) *why = e.description();
        return e.number();
    }
    return 0;
}

bool Is_fallback_error(int number) {
    return number == Copy_err::permission_denied || number == Copy_err::path_file_access ||
           number == Copy_err::path_not_found || number == Copy_err::bad_file_name;
}

void Report_unverified(const QString& source) {
    Msg_box("Unable to copy file \"" + source + "\"", Mb::ok_only);
}
}  // namespace

int Copy_file_direct(const QString& source, const QString& target, QString* why) {
    if (source.contains(QChar(0)) || target.contains(QChar(0)) || target.isEmpty()) {
        if (why) *why = "Bad file name or number";
        return Copy_err::bad_file_name;
    }
    if (Is_open_database(source)) return Copy_open_database(target, why);

    Fd in;
    in.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) return Fail(errno, false, source, why);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) return Fail(errno, false, source, why);
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR, false, source, why);

    // A new file beside the target, readable by the owner only until it takes the source's permission bits.
    Temp_beside temp;
    if (!temp.open(target, ".copy")) return Fail(errno, true, target, why);
    Fd& out = temp.out;
    const QByteArray& temp_name = temp.name;
    auto abandon = [&](int error) {
        temp.discard();
        return Fail(error, true, target, why);
    };
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            ::unlink(temp_name.constData());
            return Fail(error, false, source, why);
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out.fd, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return abandon(errno);
            }
            done += w;
        }
    }
    ::fchmod(out.fd, st.st_mode & 07777);
    // The copy keeps the source's last-modified time, which is how a copy is recognised later.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd, times);
    if (::fsync(out.fd) != 0) return abandon(errno);
    if (::close(out.fd) != 0) {
        out.fd = -1;
        return abandon(errno);
    }
    out.fd = -1;
    if (::rename(temp_name.constData(), QFile::encodeName(target).constData()) != 0) return abandon(errno);
    dbi::Sync_folder_of(target);
    return 0;
}

bool Copy_verified(const QString& source, const QString& target) {
    const QFileInfo s(source), t(target);
    if (!t.exists() || !s.exists()) return false;
    if (s.size() != t.size()) return false;
    const qint64 difference = s.lastModified().msecsTo(t.lastModified());
    return std::abs(difference) <= 2000;
}

bool Copy_file(const QString& source, const QString& target) {
    QString why;
    const int number = Copy_file_direct(source, target, &why);
    if (number == 0) return true;
    if (!Is_fallback_error(number) || Is_open_database(source)) {
        Msg_box("Error " + QString::number(number) + " - " + why + "\r\nFile: " + source, Mb::ok_only);
        return false;
    }
    // The system's copy program gets another chance (it may hold rights this process lacks, as with files whose
    // permissions change meanwhile); the names go as arguments, never through a shell.
    QProcess cp;
    cp.start(QStringLiteral("cp"), {QStringLiteral("--preserve=timestamps"), QStringLiteral("--"), source, target});
    if (!cp.waitForStarted(5000)) {
        Report_unverified(source);
        return false;
    }
    const qint64 start = Elapsed_ms();
    while (cp.state() != QProcess::NotRunning && Elapsed_ms() - start < kHelper_timeout_ms) {
        cp.waitForFinished(50);
        QCoreApplication::processEvents();
    }
    if (cp.state() != QProcess::NotRunning) {
        cp.kill();
        cp.waitForFinished(1000);
    }
    const bool done = cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0 && Copy_verified(source, target);
    if (!done) Report_unverified(source);
    return done;
}

int Replace_file_contents(const QString& path, const QByteArray& bytes, QString* why) {
    if (path.isEmpty() || path.contains(QChar(0))) {
        if (why) *why = "Bad file name or number";
        return Copy_err::bad_file_name;
    }
    const QString target = dbi::Real_path(path);
    const bool existed = QFileInfo::exists(target);
    Temp_beside temp;
    if (!temp.open(target, ".new")) return Fail(errno, true, path, why);
    Fd& out = temp.out;
    const QByteArray& temp_name = temp.name;
    auto abandon = [&](int error) {
        temp.discard();
        return Fail(error, true, path, why);
    };
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t w = ::write(out.fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return abandon(errno);
        }
        done += w;
    }
    if (!existed) {
        // mkstemp gives the owner alone access; a new file gets the mode any new file of the user gets.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(out.fd, 0666 & ~mask);
    }
    if (::fsync(out.fd) != 0) return abandon(errno);
    if (::close(out.fd) != 0) {
        out.fd = -1;
        return abandon(errno);
    }
    out.fd = -1;
    if (existed) dbi::Copy_owner_and_mode(target, QFile::decodeName(temp_name));
    if (::rename(temp_name.constData(), QFile::encodeName(target).constData()) != 0) return abandon(errno);
    dbi::Sync_folder_of(target);
    return 0;
}

int Rename_without_replacing(const QString& from, const QString& to, QString* why) {
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
        // File systems that cannot rename without replacing: take the name by a second link, then drop the old.
        if (dbi::Rename_no_replace(from, to)) return 0;
    }
    if (errno == EEXIST) {
        if (why) *why = "File already exists (" + to + ")";
        return kFile_already_exists;
    }
    return Fail(errno, true, to, why);
}
