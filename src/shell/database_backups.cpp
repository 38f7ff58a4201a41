#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include "core/cleanup.h"
#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/help.h"
#include "core/index_collation.h"
#include "core/long_work.h"
#include "core/maps.h"
#include "core/new_database.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/db_damage.h"
#include "platform/db_files.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/random_source.h"
#include "platform/settings_keys.h"
#include "shell/db_file_watch.h"
#include "shell/f_password.h"
#include "shell/f_please_wait.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/opening_files.h"
#include "shell/preferences.h"
#include "shell/restart.h"
#include "shell/staggered_opening.h"
#include "shell/start.h"
#include "shell/subsystem_services.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"

// The backups of a database: made at a start and at once, given a new password with the database, noted.

using namespace opening_files;

namespace {
// Copies of the database made for one backup while the windows wrote to it, before it is put off.
constexpr int kBackup_attempts = 3;
}  // namespace

namespace {

std::function<void(int)> g_backup_step_hook;
Backup_direct_refusal g_direct_refusal = Backup_direct_refusal::none;

void Backup_step_done(int step) {
    if (g_backup_step_hook) g_backup_step_hook(step);
}

// Gives the name to the contents of from while from keeps them: whatever moment a crash picks, to holds either its
// old contents or the new ones.
void Share_name(const QString& from, const QString& to, const QString& db_path) {
    const QByteArray f = QFile::encodeName(from);
    const QString spare = dbi::Make_temp_file(db_path);
    if (!spare.isEmpty()) {
        const QByteArray s = QFile::encodeName(spare);
        ::unlink(s.constData());
        if (::link(f.constData(), s.constData()) == 0) {
            // Another file under the temporary name now: noted as such, so that a crash leaves nothing behind.
            Note_temp_file(spare);
            if (!dbi::Rename_replace(spare, to)) {
                const int saved = errno;
                ::unlink(s.constData());
                Forget_temp_file(spare);
                errno = saved;
                throw App_error(Db_err::cannot_open,
                                QStringLiteral("Cannot rename '%1' to '%2': %3").arg(from, to, qt_error_string(errno)));
            }
            // A rename between two names of one file leaves both.
            ::unlink(s.constData());
            return;
        }
    }
    // A file system without hard links: the name moves.
    Rename_file(from, to);
}

// The backup's copy as it is written: straight to the disk where the file system allows it (O_DIRECT), so that no
// megabytes of the copy wait in the page cache. A sync of the window's connection commits the file system's journal,
// which first writes out the data of every file written so far: behind a copy in the page cache, a commit of the
// window would wait seconds. Where the file system refuses, and for a last piece not a whole number of blocks, the
// copy goes through the page cache.
class Backup_writer {
public:
    explicit Backup_writer(const QString& path) {
        const QByteArray name = QFile::encodeName(path);
        constexpr int kFlags = O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
        if (g_direct_refusal != Backup_direct_refusal::at_open) fd_ = ::open(name.constData(), kFlags | O_DIRECT);
        if (fd_ < 0) {
            fd_ = ::open(name.constData(), kFlags);
            return;
        }
        void* block = nullptr;
        if (::posix_memalign(&block, kAlign, kBuffer) == 0) {
            buffer_.reset(static_cast<char*>(block));
        } else {
            Go_buffered();
        }
    }
    ~Backup_writer() {
        if (fd_ >= 0) ::close(fd_);
    }
    Backup_writer(const Backup_writer&) = delete;
    Backup_writer& operator=(const Backup_writer&) = delete;

    bool Open() const { return fd_ >= 0; }
    qint64 Pos() const { return pos_; }
    // False with errno set.
    bool Write(QByteArrayView piece) {
        // Only whole blocks from a block's start go past the cache; the file's offset stays on one until then.
        if (buffer_ && (piece.size() % qsizetype(kAlign) != 0 || piece.size() > kBuffer)) Go_buffered();
        const char* data = piece.data();
        if (buffer_) {
            std::memcpy(buffer_.get(), piece.data(), static_cast<size_t>(piece.size()));
            data = buffer_.get();
        }
        for (qsizetype done = 0; done < piece.size();) {
            ssize_t n = 0;
            if (buffer_ && g_direct_refusal == Backup_direct_refusal::at_write) {
                n = -1;
                errno = EINVAL;
            } else {
                n = ::write(fd_, data + done, static_cast<size_t>(piece.size() - done));
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EINVAL && buffer_) {
                // A file system that opened the file for it but refuses the write: the rest goes through the cache.
                Go_buffered();
                data = piece.data();
                continue;
            }
            if (n <= 0) {
                if (n == 0) errno = EIO;
                return false;
            }
            done += n;
        }
        pos_ += piece.size();
        return true;
    }
    bool Sync() { return ::fdatasync(fd_) == 0; }
    void Set_modified(const QDateTime& when) {
        const qint64 ms = when.toMSecsSinceEpoch();
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000}};
        ::futimens(fd_, times);
    }
    // False with errno set.
    bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
    static constexpr size_t kAlign = 4096;
    static constexpr qsizetype kBuffer = qsizetype(1) << 20;
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    void Go_buffered() {
        buffer_.reset();
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
    }

    int fd_ = -1;
    std::unique_ptr<char, Free> buffer_;
    qint64 pos_ = 0;
};

}  // namespace

void Set_backup_step_hook(std::function<void(int step)> hook) {
    g_backup_step_hook = std::move(hook);
}

void Set_backup_direct_refusal(Backup_direct_refusal refusal) {
    g_direct_refusal = refusal;
}

bool Backup_is_due(const QString& path, const QDateTime& now) {
    const QString old1 = Backup_file(dbi::Real_path(path), 1);
    // File times are local; both sides are compared as wall-clock times. A backup dated after now was stamped by a
    // clock set ahead: it tells nothing of its age.
    if (!QFileInfo::exists(old1)) return true;
    const qint64 age = Wall_clock(QFileInfo(old1).lastModified()).msecsTo(Wall_clock(now));
    return age < 0 || age >= kBackup_interval_ms;
}

namespace {
// The copy gives way to a write of the windows: while a transaction of theirs is open (its journal is beside the
// file), no piece goes to the disk, so that the syncs of its commit do not queue behind the copy's. A journal that
// stays longer than kGive_way_ms (a transaction held open, one that a crash left) is not waited for again.
constexpr int kGive_way_ms = 200;

class Give_way {
public:
    Give_way(const QString& path, const QString& real_path)
        : journals_{QFile::encodeName(path + "-journal"), QFile::encodeName(real_path + "-journal")} {}

    void operator()(const Work_progress* progress) {
        if (!Journal()) {
            waited_out_ = false;
            return;
        }
        if (waited_out_) return;
        Backup_step_done(kBackup_step_gives_way);
        for (int waited = 0; Journal(); ++waited) {
            if (waited >= kGive_way_ms || (progress && progress->Cancelled())) {
                waited_out_ = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

private:
    bool Journal() const {
        struct stat st {};
        for (const QByteArray& j : journals_)
            if (::stat(j.constData(), &st) == 0) return true;
        return false;
    }
    const QByteArray journals_[2];
    bool waited_out_ = false;
};
}  // namespace

QString Backups_note(const QString& db_path) {
    const QString real = dbi::Real_path(db_path);
    QStringList found;
    for (int generation = 1; generation <= 3; ++generation) {
        const QFileInfo info(Backup_file(real, generation));
        if (info.isFile()) found << "'" + info.filePath() + "' of " + info.lastModified().toString("yyyy-MM-dd HH:mm");
    }
    if (found.isEmpty())
        return "There is no backup of it beside it (backups are named '" + Backup_file(real, 1) + "' and so on).";
    QString note = "The last good copy is the backup " + found.takeFirst();
    if (!found.isEmpty()) note += "; older backups: " + found.join(", ");
    return note + ". Copy a backup under another name and open the copy.";
}

void Make_backups(const QString& path, const QDateTime& now, Work_progress* progress,
                  const std::function<qint64()>& version, qint64 synced_piece,
                  const std::function<void(const QString& copy)>& check) {
    const QString db_path = dbi::Real_path(path);
    Give_way give_way(path, db_path);
    const QString old1 = Backup_file(db_path, 1), old2 = Backup_file(db_path, 2), old3 = Backup_file(db_path, 3);
    if (!Backup_is_due(path, now)) return;
    const auto damaged = [&db_path] {
        return App_error(Db_err::damaged, "The database '" + db_path +
                                              "' is damaged, so no backup was made of it and every backup was "
                                              "left as it was. " +
                                              Backups_note(db_path));
    };
    // A damaged file never becomes a backup nor pushes a good one down.
    if (dbi::Reported_damaged(db_path)) throw damaged();
    const QString folder = QFileInfo(db_path).absolutePath();
    if (!dbi::Folder_is_writable(db_path))
        throw App_error(Db_err::cannot_open,
                        "Cannot make a backup of '" + db_path + "': the folder '" + folder + "' cannot be written.");
    // The copy is complete before any generation moves, so a failure leaves every backup as it was.
    const QString temp = dbi::Make_temp_file(db_path);
    if (temp.isEmpty()) {
        const int saved = errno;
        throw App_error(
            dbi::Is_no_space(saved) ? Db_err::disk_full : Db_err::cannot_open,
            QStringLiteral("Cannot make a backup of '%1' in '%2': %3").arg(db_path, folder, qt_error_string(saved)));
    }
    try {
        for (int attempt = 1;; ++attempt) {
            const qint64 before = version ? version() : 0;
            Backup_writer target(temp);
            if (!target.Open())
                throw App_error(Db_err::cannot_open, "Cannot write '" + temp + "': " + qt_error_string(errno));
            const auto write_failed = [&db_path] {
                const int saved = errno;
                return App_error(dbi::Is_no_space(saved) ? Db_err::disk_full : Db_err::disk_error,
                                 "Cannot write the backup of '" + db_path + "': " + qt_error_string(saved));
            };
            qint64 unsynced = 0;
            // Read through the engine's file layer: the connections open on the file keep their locks.
            dbi::Read_file_through_engine(db_path, 1 << 20, [&](QByteArrayView piece, qint64 size) {
                give_way(progress);
                if (!target.Write(piece)) throw write_failed();
                unsynced += piece.size();
                if (synced_piece > 0 && unsynced >= synced_piece) {
                    give_way(progress);
                    // Synced at the end only, gigabytes would be written out at once, and every sync of the windows'
                    // connections meanwhile would wait for them.
                    if (!target.Sync()) throw write_failed();
                    unsynced = 0;
                    Backup_step_done(0);
                }
                if (progress) {
                    progress->Fraction(static_cast<double>(target.Pos()) / static_cast<double>(size));
                    if (progress->Cancelled())
                        throw App_error(Db_err::cancelled, QStringLiteral("The backup was stopped."));
                }
                return true;
            });
            const QDateTime local_now = QDateTime(now.date(), now.time(), Qt::LocalTime);
            target.Set_modified(local_now.isValid() ? local_now : QDateTime::currentDateTime());
            if (!target.Close()) throw write_failed();
            if (!version || version() == before) break;
            // Written meanwhile: the copy may hold half of that write.
            if (attempt == kBackup_attempts)
                throw App_error(Db_err::locked, "The database '" + db_path +
                                                    "' was written to all the time its backup was copied; the backup "
                                                    "is made at the next start.");
        }
        if (!dbi::Sync_file(temp)) {
            const int saved = errno;
            throw App_error(dbi::Is_no_space(saved) ? Db_err::disk_full : Db_err::disk_error,
                            "Cannot write the backup of '" + db_path + "': " + qt_error_string(saved));
        }
        if (check) {
            try {
                check(temp);
            } catch (const App_error& e) {
                if (e.number() != Db_err::damaged) throw;
                dbi::Note_damaged_file(db_path);
                throw damaged();
            }
        }

        if (QFileInfo::exists(old2)) {
            Share_name(old2, old3, db_path);
        } else {
            Remove_file(old3);
        }
        Backup_step_done(1);
        if (QFileInfo::exists(old1)) Share_name(old1, old2, db_path);
        Backup_step_done(2);
        Rename_file(temp, old1);
        Backup_step_done(3);
    } catch (...) {
        dbi::Remove_leftover(temp);
        throw;
    }
    dbi::Sync_folder_of(db_path);
}

namespace {

// The copy of a start reads the whole file, which the window's first paint and answers should not share the disk
// with: it starts kBackup_delay_ms after the window's thread has come back to its events, or after kBackup_wait_ms
// at most when it never does.
constexpr int kBackup_delay_ms = 500;
constexpr int kBackup_wait_ms = 2000;

// Removes a leftover behind the windows as Remove_leftover does, overwriting one in the clear piece by piece, each
// piece synced (a sync of the whole at its end would hold the windows' commits meanwhile). Cancelled, it stops
// between pieces and leaves the file to the next start. False (errno set) when the file stays.
bool Remove_leftover_behind(const QString& path, const Work_progress& progress) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) return errno == ENOENT;
    if (S_ISREG(st.st_mode) && st.st_nlink == 1 && !dbi::Looks_encrypted(path)) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd >= 0) {
            const QByteArray zeros(1 << 20, '\0');
            qint64 unsynced = 0;
            for (qint64 at = 0; at < st.st_size;) {
                if (progress.Cancelled()) {
                    ::fdatasync(fd);
                    ::close(fd);
                    errno = ECANCELED;
                    return false;
                }
                const auto n = static_cast<size_t>(std::min<qint64>(zeros.size(), st.st_size - at));
                if (::pwrite(fd, zeros.constData(), n, at) != static_cast<ssize_t>(n)) break;
                at += static_cast<qint64>(n);
                unsynced += static_cast<qint64>(n);
                if (unsynced >= kBackup_synced_piece) {
                    ::fdatasync(fd);
                    unsynced = 0;
                    Backup_step_done(0);
                }
            }
            ::fdatasync(fd);
            ::close(fd);
        }
    }
    return ::unlink(name.constData()) == 0;
}

// The backup behind the windows, after what a crash left beside the database (leftovers) is removed; answered (when
// given) holds both back until it is set, or kBackup_wait_ms have passed.
void Start_backup(const QString& db_path, const QString& password, std::shared_ptr<std::atomic<bool>> answered,
                  const QStringList& leftovers = {}) {
    const bool due = Backup_is_due(db_path, Now());
    if (!due && leftovers.isEmpty()) return;
    const QDateTime now = Now();
    auto kept = std::make_shared<QStringList>(leftovers);
    Start_background_work(
        due ? QStringLiteral("making the backup of the database")
            : QStringLiteral("removing what an interrupted run left"),
        [db_path, password, now, answered, due, kept](Work_progress& progress) {
            for (int waited = 0; answered && !answered->load() && waited < kBackup_wait_ms && !progress.Cancelled();
                 waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (progress.Cancelled()) return;
            // Those left now are tried again at the next start.
            QStringList left;
            for (const QString& file : *kept) {
                if (!Remove_leftover_behind(file, progress) && errno != ECANCELED)
                    left << file + ": " + qt_error_string(errno);
            }
            *kept = left;
            if (progress.Cancelled()) return;
            if (!due) return;
            // A connection of its own tells whether the windows wrote to the file while it was copied.
            const std::unique_ptr<Database> watch = Db_engine::OpenReader({db_path, password});
            Make_backups(
                db_path, now, &progress, [&watch] { return watch->DataVersion(); }, kBackup_synced_piece,
                [&password](const QString& copy) { dbi::Check_database_file(copy, password); });
        },
        [db_path, kept](int number, const QString& error) {
            for (const QString& file : *kept) Write_trace("start_or_restart cannot remove the leftover " + file);
            if (number == 0) return;
            Write_trace("backup failed: " + error);
            // A backup stopped for the end of the session is made at the next start; nothing needs saying.
            if (number == Db_err::cancelled) return;
            if (number == Db_err::damaged) {
                Msg_box(error, Mb::exclamation);
                return;
            }
            Msg_box("No backup of database '" + File_name_of(db_path) + "' could be made: " + error +
                        "\r\nThe database itself is as it was.",
                    Mb::exclamation);
        });
}

}  // namespace

namespace opening_files {

// The backup of a start, and the removal of what a crash left: behind the windows, once the window answers.
void Start_backup_once_answering(const QString& db_path, const QString& password, const QStringList& leftovers) {
    auto answered = std::make_shared<std::atomic<bool>>(false);
    QTimer::singleShot(kBackup_delay_ms, QCoreApplication::instance(), [answered] { answered->store(true); });
    Start_backup(db_path, password, answered, leftovers);
}

}  // namespace opening_files

void Start_backup_behind(const QString& db_path, const QString& password) {
    Start_backup(db_path, password, nullptr);
}

void Make_backup_at_once(const QString& db_path, const QString& password) {
    Start_backup_behind(db_path, password);
    Wait_for_background_work();
}

namespace {

// Writes the backup anew with new_password through a copy beside the database (named as its temporary files are,
// so that a crash leaves nothing the next start does not remove), keeping the backup's time.
void Rekey_backup(const QString& backup, const QString& db_path, const QString& old_password,
                  const QString& new_password) {
    const QFileInfo info(backup);
    if (info.isSymLink() || !info.isFile())
        throw App_error(Db_err::cannot_open, "'" + backup + "' is not a file of its own.");
    const QDateTime modified = info.lastModified();
    const QString copy = dbi::Make_temp_file(db_path);
    if (copy.isEmpty())
        throw App_error(Db_err::cannot_open, "Cannot write beside '" + db_path + "': " + qt_error_string(errno));
    QFile::remove(copy);
    try {
        Db_engine::CompactDatabase(backup, copy, old_password, new_password);
        Note_temp_file(copy);
        QFile written(copy);
        if (written.open(QIODevice::ReadWrite)) {
            written.setFileTime(modified, QFileDevice::FileModificationTime);
            written.close();
        }
        if (!dbi::Rename_replace_wiping(copy, backup))
            throw App_error(Db_err::cannot_open, "Cannot replace '" + backup + "': " + qt_error_string(errno));
    } catch (...) {
        dbi::Remove_leftover(copy);
        throw;
    }
}

}  // namespace

Backup_rekey_report Rekey_backups(const QString& path, const QString& old_password, const QString& new_password) {
    Backup_rekey_report report;
    const QString db_path = dbi::Real_path(path);
    for (int generation = 1; generation <= 3; ++generation) {
        const QString backup = Backup_file(db_path, generation);
        const QFileInfo info(backup);
        if (!info.exists() && !info.isSymLink()) continue;
        try {
            Rekey_backup(backup, db_path, old_password, new_password);
            report.rekeyed << backup;
        } catch (const std::exception& e) {
            Write_trace("Rekey_backups: " + backup + ": " + QString::fromUtf8(e.what()));
            if (dbi::Remove_leftover(backup)) {
                report.removed << backup;
            } else {
                report.kept << backup + " (" + qt_error_string(errno) + ")";
            }
        }
    }
    dbi::Sync_folder_of(db_path);
    return report;
}

QString Backup_rekey_message(const Backup_rekey_report& report, bool password_removed) {
    QString text;
    if (!report.rekeyed.isEmpty()) {
        text += (password_removed ? QStringLiteral("These backups no longer have a password either:")
                                  : QStringLiteral("These backups now have the new password too:")) +
                "\r\n" + report.rekeyed.join("\r\n");
    }
    if (!report.removed.isEmpty()) {
        if (!text.isEmpty()) text += "\r\n\r\n";
        text += "These backups could not be given the new password and were deleted:\r\n" + report.removed.join("\r\n");
    }
    if (!report.kept.isEmpty()) {
        if (!text.isEmpty()) text += "\r\n\r\n";
        text +=
            "These backups could be neither given the new password nor deleted; they still open as before. "
            "Delete them yourself:\r\n" +
            report.kept.join("\r\n");
    }
    return text;
}
