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
#include "platform/program_folder.h"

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

// The process's umask, read without changing it: setting it to read it would give a file that another thread makes
// in that moment (the settings writer) the mode 0666. Where the system does not tell, the strictest mask.
mode_t Process_umask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:")) continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok) return static_cast<mode_t>(mask & 0777);
        }
    }
    return 077;
}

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
    in.fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in.fd < 0) return Fail(errno, false, source, why);
    struct stat st {};
    if (::fstat(in.fd, &st) != 0) return Fail(errno, false, source, why);
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR, false, source, why);
    // A pipe or a device would block the copy or never end it.
    if (!S_ISREG(st.st_mode)) return Fail(EINVAL, false, source, why);
    ::fcntl(in.fd, F_SETFL, ::fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);

    File_replacer out(target);
    if (const int number = out.Open(why)) return number;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            out.Discard();
            return Fail(error, false, source, why);
        }
        if (const int number = out.Write(QByteArrayView(buffer, n), why)) return number;
    }
    // The copy keeps the source's permission bits and last-modified time, which is how a copy is recognised later.
    out.Take_mode_and_times_of(st);
    return out.Commit(why);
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
    // The system's copy would write through a link, or read or write a pipe, that the copy refused.
    const QFileInfo at_target(target);
    const bool refused = at_target.isSymLink() || (at_target.exists() && !at_target.isFile()) ||
                         (QFileInfo::exists(source) && !QFileInfo(source).isFile());
    if (!Is_fallback_error(number) || Is_open_database(source) || refused) {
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

File_replacer::File_replacer(const QString& path, Written_file kind) : path_(path), kind_(kind) {}

File_replacer::~File_replacer() {
    Discard();
}

int File_replacer::Fail(int error, QString* why) {
    Discard();
    return ::Fail(error, true, path_, why);
}

int File_replacer::Open(QString* why) {
    if (path_.isEmpty() || path_.contains(QChar(0))) {
        if (why) *why = "Bad file name or number";
        return Copy_err::bad_file_name;
    }
    const QString absolute = QFileInfo(path_).absoluteFilePath();
    target_ = QFile::encodeName(kind_ == Written_file::own_settings ? dbi::Real_path(absolute) : absolute);
    struct stat st {};
    existed_ = ::lstat(target_.constData(), &st) == 0;
    if (existed_ && S_ISLNK(st.st_mode)) {
        if (why)
            *why =
                "The name is a symbolic link, and nothing is written through it (" + path_ + "). Choose another name.";
        return Copy_err::path_file_access;
    }
    if (existed_ && S_ISDIR(st.st_mode)) return Fail(EISDIR, why);
    if (existed_ && !S_ISREG(st.st_mode)) {
        if (why) *why = "The name is not a regular file (" + path_ + ").";
        return Copy_err::path_file_access;
    }
    old_uid_ = st.st_uid;
    old_gid_ = st.st_gid;
    old_mode_ = st.st_mode & 07777;
    // Hidden and named after the file; a long name is shortened so that the new name still fits.
    const qsizetype slash = target_.lastIndexOf('/');
    temp_ = target_.left(slash + 1) + "." + target_.mid(slash + 1).left(200) + ".new-XXXXXX";
    // mkstemp gives the owner alone access.
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
        const int error = errno;
        temp_.clear();
        return Fail(error, why);
    }
    note_ = Note_unfinished_file(QFile::decodeName(temp_));
    return 0;
}

int File_replacer::Write(QByteArrayView bytes, QString* why) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t w = ::write(fd_, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (w < 0) {
            if (errno == EINTR) continue;
            return Fail(errno, why);
        }
        done += w;
    }
    return 0;
}

void File_replacer::Take_mode_and_times_of(const struct stat& source) {
    copy_source_ = true;
    source_mode_ = source.st_mode & 07777;
    source_times_[0] = source.st_atim;
    source_times_[1] = source.st_mtim;
}

int File_replacer::Commit(QString* why) {
    if (fd_ < 0) return Fail(EBADF, why);
    mode_t mode = 0;
    if (kind_ == Written_file::secret_text || (kind_ == Written_file::item_text && !existed_)) {
        mode = S_IRUSR | S_IWUSR;
    } else if (copy_source_) {
        mode = source_mode_;
    } else if (existed_) {
        mode = old_mode_;
    } else {
        // A new file gets the mode any new file of the user gets.
        mode = 0666 & ~Process_umask();
    }
    if (existed_) {
        struct stat now {};
        if (::fstat(fd_, &now) == 0 && (now.st_uid != old_uid_ || now.st_gid != old_gid_) &&
            ::fchown(fd_, old_uid_, old_gid_) != 0 && ::fchown(fd_, static_cast<uid_t>(-1), old_gid_) != 0) {
            // The old group cannot be given: nobody else gets in instead.
            mode &= ~static_cast<mode_t>(S_IRWXG | S_IRWXO);
        }
    }
    ::fchmod(fd_, mode);
    if (copy_source_) ::futimens(fd_, source_times_);
    if (::fsync(fd_) != 0) return Fail(errno, why);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(errno, why);
    // rename replaces whatever stands at the name, a link put there meanwhile too, and never writes through it.
    if (::rename(temp_.constData(), target_.constData()) != 0) return Fail(errno, why);
    temp_.clear();
    Forget_unfinished_file(note_);
    note_.clear();
    dbi::Sync_folder_of(QFile::decodeName(target_));
    return 0;
}

void File_replacer::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty()) ::unlink(temp_.constData());
    temp_.clear();
    Forget_unfinished_file(note_);
    note_.clear();
}

int Replace_file_contents(const QString& path, const QByteArray& bytes, QString* why, Written_file kind) {
    File_replacer out(path, kind);
    if (const int number = out.Open(why)) return number;
    if (const int number = out.Write(bytes, why)) return number;
    return out.Commit(why);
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
