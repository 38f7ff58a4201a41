/*
 * Notices when the open database's file loses its name while the program holds it, and helps the
 * user keep the data. The device and inode behind the watched path are compared with those of the
 * file the engine holds, which is then looked up among the process's own descriptors. The timer
 * only tells the user; Ask_about_database_file() turns the status into a plan, and
 * Carry_out_database_file_plan() writes a deleted file back and reopens the database. They share
 * g_watch, so Watch_database_file() has to come first.
 */
#include "shell/db_file_watch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "core/common.h"
#include "core/database.h"
#include "core/long_work.h"
#include "platform/app_error.h"
#include "platform/db_files.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_keys.h"
#include "shell/f_password.h"
#include "shell/opening.h"

namespace {

constexpr int kCheck_interval_ms = 3000;
const QString kCaption = QStringLiteral("Database file missing");

// The flag told goes back to false only with the whole record, so the timer's message comes at
// most once per watch.
struct Watch {
    QString path;
    bool active = false;
    bool told = false;
};
Watch g_watch;
// The application object owns the timer; the QPointer turns null when the timer is destroyed, so
// later calls do not touch a dead object.
QPointer<QTimer> g_timer;

using File_id = std::pair<quint64, quint64>;

// The file the open database holds now: after a replacement the program made itself (a change of password) it is
// the new one, so only a replacement by someone else is seen as a move or a deletion.
std::optional<File_id> Held_file_id() {
    return GLB_database ? GLB_database->HeldFileId() : std::nullopt;
}

// The file as this process holds it open: the engine keeps a descriptor on it for as long as it is open.
struct Held_file {
    QString fd_path;  // "/proc/self/fd/<n>": opens the very file, whatever its name now is
    QString name;     // where it lives now; ends in " (deleted)" when it has no name
    nlink_t links = 0;
    mode_t mode = 0;
};

// Matches each descriptor by device and inode, since the name may have changed or gone. For
// descriptor 7, stat on "/proc/self/fd/7" follows the link to the open file itself, while readlink
// gives the path the kernel now reports for it. The first match is enough; nullopt means there is
// no id to look for, or no descriptor bears it.
std::optional<Held_file> Find_held_file() {
    const std::optional<File_id> id = Held_file_id();
    if (!id) return std::nullopt;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return std::nullopt;
    std::optional<Held_file> found;
    while (dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
        struct stat st {};
        if (::stat(link.constData(), &st) != 0) continue;
        if (File_id(st.st_dev, st.st_ino) != *id || !S_ISREG(st.st_mode)) continue;
        char target[4096];
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n < 0) continue;
        found =
            Held_file{QFile::decodeName(link), QFile::decodeName(QByteArray(target, int(n))), st.st_nlink, st.st_mode};
        break;
    }
    ::closedir(dir);
    return found;
}

// The path is compared as well as the flags, so a watch left on one database says nothing about
// another opened since.
bool Watching_the_open_database() {
    return g_watch.active && GLB_db_is_open && GLB_database && GLB_db_path == g_watch.path;
}

// For a deletion the target may differ from the watched path, when that name has been taken, so
// the text gives both.
QString Question_of(const Db_file_status& s, const QString& target) {
    if (s.state == Db_file_state::moved) {
        return "The database file '" + g_watch.path + "' was moved to '" + s.new_path +
               "' while it was open; everything it holds is kept there.\r\nOpen it from its new place at the next "
               "start?";
    }
    return "The database file '" + g_watch.path +
           "' was deleted while it was open. What it held is still open in the program and is lost when the "
           "program lets it go.\r\n\r\nWrite it back to '" +
           target + "' now, so that the windows can save into it?";
}

}  // namespace

void Watch_database_file(const QString& path) {
    g_watch = Watch{};
    if (!QFileInfo::exists(path)) return;
    g_watch.path = path;
    g_watch.active = true;
    // Without an application object no timer is made, but the status can still be asked for
    // directly. A later call uses the existing timer again.
    if (!g_timer && QCoreApplication::instance()) {
        g_timer = new QTimer(QCoreApplication::instance());
        g_timer->setInterval(kCheck_interval_ms);
        // Its message waits while a dialog or a transaction is open.
        QObject::connect(g_timer, &QTimer::timeout, [] {
            if (!Timer_work_must_wait()) Check_database_file();
        });
    }
    if (g_timer) g_timer->start();
}

void Stop_watching_database_file() {
    g_watch = Watch{};
    if (g_timer) g_timer->stop();
}

Db_file_status Database_file_status() {
    if (!Watching_the_open_database()) return {};
    const std::optional<File_id> held = Held_file_id();
    if (!held) return {};
    struct stat st {};
    // Both a missing path and another file standing under the old name fail this test. stat
    // follows links, so a database opened through a symbolic link is judged by the file the link
    // leads to.
    if (::stat(QFile::encodeName(g_watch.path).constData(), &st) == 0 && File_id(st.st_dev, st.st_ino) == *held)
        return {};
    const std::optional<Held_file> file = Find_held_file();
    // The link count alone would not do: a file with a second hard link still counts 1 after this
    // name is deleted, yet its reported name ends in " (deleted)". That counts as deleted, as
    // there is no path to offer.
    if (file && file->links > 0 && !file->name.endsWith(QLatin1String(" (deleted)")))
        return {Db_file_state::moved, file->name};
    return {Db_file_state::deleted, QString()};
}

bool Check_database_file() {
    // Long work may replace the file (a password change) and opens it again itself.
    if (Long_work_running()) return false;
    const Db_file_status s = Database_file_status();
    if (s.state == Db_file_state::in_place) return false;
    if (g_watch.told) return true;
    // Set before the message opens, so that a check made while it is up does not open a second
    // one.
    g_watch.told = true;
    Write_trace("database file gone: " + g_watch.path + " -> " + s.new_path);
    if (s.state == Db_file_state::moved) {
        Msg_box("The database file '" + g_watch.path + "' has been moved or renamed to '" + s.new_path +
                    "' while the organiser had it open. Changes can no longer be saved to it; when you quit, the "
                    "program offers to open it at its new place, where the windows can save what they hold.",
                Mb::exclamation, kCaption);
    } else {
        Msg_box("The database file '" + g_watch.path +
                    "' has been deleted while the organiser had it open. Changes can no longer be saved to it, but "
                    "everything it held is still open here; when you quit, the program offers to write it back.",
                Mb::exclamation, kCaption);
    }
    return true;
}

// Tries the old name first, then for "a.mdb" the names "a.mdb.recovered", "a.mdb.recovered2",
// "a.mdb.recovered3" and so on. The name is not reserved: the renaming at the end of the
// write-back refuses it if it has been taken meanwhile.
QString Write_back_target(const QString& old_path) {
    // A leftover journal beside the name would be played into the new file when it is next opened.
    const auto free = [](const QString& p) {
        return !QFileInfo::exists(p) && !QFileInfo::exists(p + "-journal") && !QFileInfo::exists(p + "-wal");
    };
    if (free(old_path)) return old_path;
    for (int n = 1;; ++n) {
        const QString candidate = old_path + ".recovered" + (n > 1 ? QString::number(n) : QString());
        if (free(candidate)) return candidate;
    }
}

// Copies the held file into a temporary one and gives that the target's name only once it is
// complete and synced, so a half-written file never stands under that name. Failures are thrown as
// App_error.
void Write_back_deleted_database(const QString& target) {
    const std::optional<Held_file> held = Find_held_file();
    if (!held)
        throw App_error(Db_err::file_not_found, "The open database '" + g_watch.path + "' can no longer be reached.");
    // The file is copied byte by byte, and in mid-transaction those bytes may hold only part of
    // its changes.
    if (GLB_database && GLB_database->TransactionDepth() > 0)
        throw App_error(Db_err::invalid_operation, "A transaction of the open database is still under way.");
    const QString temp = dbi::Make_temp_file(target);
    if (temp.isEmpty())
        throw App_error(Db_err::cannot_open,
                        QStringLiteral("Cannot write a file beside '%1': %2").arg(target, qt_error_string(errno)));
    // Opening the /proc link reaches the file although its name is gone, and gives this copy a
    // read position of its own.
    const int in = ::open(QFile::encodeName(held->fd_path).constData(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    const auto fail = [&](int number, const QString& what) {
        // Taken first, because close and remove may overwrite errno. This lambda always throws, so
        // the code after a call to it runs only when the step succeeded.
        const QString reason = qt_error_string(errno);
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        if (QFile::remove(temp)) Forget_temp_file(temp);
        throw App_error(number, what + ": " + reason);
    };
    if (in < 0) fail(Db_err::cannot_open, "Cannot read the open database");
    if (out < 0) fail(Db_err::cannot_open, "Cannot write '" + temp + "'");
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(Db_err::disk_error, "Cannot read the open database");
        }
        // write may take less than it was given: if 65536 bytes were read and 40000 written, the
        // next round writes the remaining 25536 from buffer + 40000.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                fail(errno == ENOSPC ? Db_err::disk_full : Db_err::disk_error, "Cannot write '" + target + "'");
            }
            done += w;
        }
    }
    ::fchmod(out, held->mode & 07777);
    // The contents have to reach the disk before the renaming, or a crash could leave the target's
    // name on an incomplete file.
    if (::fsync(out) != 0) fail(Db_err::disk_error, "Cannot write '" + target + "'");
    ::close(in);
    ::close(out);
    if (!dbi::Rename_no_replace(temp, target)) {
        const QString reason = qt_error_string(errno);
        if (QFile::remove(temp)) Forget_temp_file(temp);
        throw App_error(Db_err::cannot_open, "Cannot give the written copy the name '" + target + "': " + reason);
    }
    dbi::Sync_folder_of(target);
}

// Returns nullopt when the user goes back to the program; a plan whose act is false means going on
// without rescuing the file.
std::optional<Db_close_plan> Ask_about_database_file(bool can_stay) {
    const Db_file_status s = Database_file_status();
    Db_close_plan plan;
    plan.state = s.state;
    if (s.state == Db_file_state::in_place) return plan;
    // The question says it all; the timer must not add its own message.
    g_watch.told = true;
    // Worked out once and kept in the plan, so the file is written to the very name the question
    // showed.
    plan.target = s.state == Db_file_state::moved ? s.new_path : Write_back_target(g_watch.path);
    const int buttons = (can_stay ? Mb::yes_no_cancel : Mb::yes_no) |
                        (s.state == Db_file_state::moved ? Mb::question : Mb::exclamation);
    QString text = Question_of(s, plan.target);
    if (can_stay) text += "\r\n(Cancel: go back to the program.)";
    const int answer = Msg_box(text, buttons, kCaption);
    if (answer == Mb::cancel) return std::nullopt;
    plan.act = answer == Mb::yes;
    return plan;
}

bool Carry_out_database_file_plan(const Db_close_plan& plan) {
    if (plan.state == Db_file_state::in_place || !plan.act) return true;
    const QString old_path = g_watch.path;
    try {
        if (plan.state == Db_file_state::deleted) Write_back_deleted_database(plan.target);
        // Opened again where it now is, the windows can write what they still hold when they close. The tables'
        // reader lets go of the file it had and opens this one when it reads next.
        Release_database_readers();
        // Opened into a local first: if this throws, GLB_database still holds the old file.
        auto reopened = Db_engine::OpenDatabase(plan.target, false, false, GLB_password_entered.value_or(QString()));
        Drop_recordset();
        Set_database(std::move(reopened));
        Set_db_path(plan.target);
        // Written back under its old path, the database still has its lock. Under a new path,
        // acquiring lets the old lock go first, and a failure is only traced: the database stays
        // open.
        if (!Holds_database_lock(plan.target) && Acquire_database_lock(plan.target) != Lock_result::acquired)
            Write_trace("no lock on the reopened database " + plan.target);
        // Starts a fresh record, so a second loss is told again.
        Watch_database_file(plan.target);
    } catch (const App_error& e) {
        Msg_box("The database could not be " +
                    QString(plan.state == Db_file_state::deleted ? "written back to '" : "opened again at '") +
                    plan.target + "': " + e.description() +
                    "\r\nNothing was changed; make room or free the name, then try again.",
                Mb::critical, kCaption);
        return false;
    }
    // A database written back beside a file that took its name is not the one the user chose to open next time.
    if (plan.state == Db_file_state::moved) {
        try {
            // A setting that already names another database is left alone.
            if (Parametro_da_registro(Setting_key::last_db_file) == old_path)
                Scrivi_parametro_in_registro(Setting_key::last_db_file, plan.target);
        } catch (const std::exception& e) {
            // The database is already open at its new place, so a setting that cannot be stored is
            // shown but does not make the plan fail.
            Show_error(e);
        }
    }
    return true;
}
