#include <QFile>
#include <QLockFile>
#include <functional>
#include <future>
#include <memory>

#include "platform/db_files.h"
#include "shell/opening.h"

// The lock file beside the database, which tells other instances of the program that it is in use.

namespace {
std::unique_ptr<QLockFile> g_lock;
QString g_lock_db;
}  // namespace

Lock_result Acquire_database_lock(const QString& db_path, QString* error) {
    return Acquire_database_lock_while(db_path, error, {});
}

Lock_result Acquire_database_lock_while(const QString& db_path, QString* error,
                                        const std::function<void()>& meanwhile) {
    if (Holds_database_lock(db_path)) {
        if (meanwhile) meanwhile();
        return Lock_result::acquired;
    }
    Release_database_lock();
    const QString read_only_folder =
        "The folder of the database '" + db_path +
        "' cannot be written, so the database can be neither locked, compacted nor backed up. Copy it to a folder "
        "you may write to, or choose another database.";
    // Checked by the permission bits, which bind the superuser as well.
    if (!dbi::Folder_is_writable(dbi::Real_path(db_path))) {
        if (meanwhile) meanwhile();
        if (error) *error = read_only_folder;
        return Lock_result::failed;
    }
    // Beside the file itself, so that every name that leads to it finds the same lock.
    const QString lock_path = Lock_file_path(dbi::Real_path(db_path));
    auto lock = std::make_unique<QLockFile>(lock_path);
    // A lock of a crashed instance is found stale by its process number; its age does not matter.
    lock->setStaleLockTime(0);
    const auto take = [lock = lock.get(), told = Opening_hooks().writing_lock] {
        if (told) told();
        return lock->tryLock(0);
    };
    bool taken = false;
    if (meanwhile) {
        // The lock file is synced to the disk as it is written: the window's thread does its part meanwhile. Should
        // that part throw, the future's end waits for the writing, and the lock then goes with its object.
        std::future<bool> writing = std::async(std::launch::async, take);
        meanwhile();
        taken = writing.get();
    } else {
        taken = take();
    }
    if (taken) {
        // It names the program and the machine that use the database: for the owner's eyes only.
        QFile::setPermissions(lock_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        g_lock = std::move(lock);
        g_lock_db = db_path;
        return Lock_result::acquired;
    }
    switch (lock->error()) {
        case QLockFile::LockFailedError:
            if (error) *error = "The database '" + db_path + "' is in use by another instance of the program.";
            return Lock_result::held_elsewhere;
        case QLockFile::PermissionError:
            if (error) *error = read_only_folder;
            return Lock_result::failed;
        default:
            if (error) *error = "Cannot create the lock file '" + lock_path + "'.";
            return Lock_result::failed;
    }
}

bool Holds_database_lock(const QString& db_path) {
    return g_lock && g_lock_db == db_path;
}

void Release_database_lock() {
    g_lock.reset();
    g_lock_db.clear();
}
