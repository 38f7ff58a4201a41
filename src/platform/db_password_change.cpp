#include <malloc.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/db_damage.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/db_internal.h"
#include "platform/page_memory.h"

// A new password for a database: set on the open file, or written into a copy that takes the file's place.

using namespace dbi;

void Database::NewPassword(const QString& old_password, const QString& new_password) {
    Connection& c = *conn_;
    c.Require_open();
    if (!c.exclusive) {
        Throw(Db_err::shared_password_change,
              QStringLiteral("Cannot change the password of '%1': it is not open exclusively.").arg(c.path));
    }
    if (c.read_only) Throw(Db_err::read_only, QStringLiteral("Cannot update '%1'. Database is read-only.").arg(c.path));
    if (c.transaction_depth > 0) {
        Throw(Db_err::invalid_operation, QStringLiteral("Invalid operation: a transaction is open."));
    }
    if (old_password != c.key)
        Throw(Db_err::not_valid_password, QStringLiteral("Not a valid password for '%1'.").arg(c.path));
    // A link stays a link: the file it leads to is the one rewritten.
    const QString real = Real_path(c.path);
    Require_single_name(real, c.path, QStringLiteral("change the password of"));
    const QString temp = Make_temp_file(real);
    if (temp.isEmpty()) Throw_write_failure(errno, real, QStringLiteral("Cannot write a new file beside"));
    int new_lock = -1;
    // Open on the copy until this connection is open on it again: that one takes the key derived for the check.
    Connection check;
    try {
        Export_to(c, temp, new_password, check);
        Quick_check(check);
        Copy_owner_and_mode(real, temp);
        if (!Sync_file(temp)) Throw_write_failure(errno, temp, QStringLiteral("Cannot write"));
        // Held before the new file takes the name, so that no other connection slips in.
        new_lock = Lock_file(temp, true);
        if (new_lock < 0)
            Throw(Db_err::file_in_use, QStringLiteral("Could not use '%1'; file already in use.").arg(temp));
        if (!Rename_replace(temp, real)) Throw_write_failure(errno, real, QStringLiteral("Cannot replace"));
    } catch (...) {
        check.Close();
        Unlock_file(new_lock);
        Remove_temp_copy(temp);
        throw;
    }
    Sync_folder_of(real);
    // The name now leads to the new file: reconnect to it.
    c.statements->Clear();
    c.Forget_tables();
    sqlite3_close_v2(c.db);
    c.db = nullptr;
    Unlock_file(c.lock_fd);
    c.lock_fd = new_lock;
    try {
        Open_handle(c, c.path, false, false, new_password);
        Exec(c, "PRAGMA locking_mode=EXCLUSIVE");
        Verify_handle(c);
    } catch (...) {
        c.Close();
        throw;
    }
}

struct Password_change::Impl {
    QString path;
    QString real;
    QString old_key;
    QString new_key;
    QString temp;
    // The copy reads through a connection of its own, which is no part of the swap; its data version tells whether
    // anything was written to the file since the copy began.
    std::shared_ptr<Connection> reader;
    // Open on the copy (read-only) from its check until the connections are open on it again under the file's
    // name: they take the key derived for the check instead of deriving it once more.
    std::unique_ptr<Connection> check;
    qint64 version = -1;
    bool copied = false;
};

Password_change::Password_change(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

Password_change::~Password_change() {
    if (d->reader) d->reader->Close();
    if (d->check) d->check->Close();
    if (!d->temp.isEmpty()) Remove_temp_copy(d->temp);
}

std::unique_ptr<Password_change> Db_engine::BeginPasswordChange(const QString& path, const QString& old_password,
                                                                const QString& new_password) {
    Require_key_changeable(Hold_open_connections_to(path), path, old_password);
    auto d = std::make_unique<Password_change::Impl>();
    d->path = path;
    // A link stays a link: the file it leads to is the one rewritten.
    d->real = Real_path(path);
    d->old_key = old_password;
    d->new_key = new_password;
    Require_single_name(d->real, path, QStringLiteral("change the password of"));
    if (File_is_read_only(d->real) || !Folder_is_writable(d->real))
        Throw(Db_err::read_only, QStringLiteral("Cannot update '%1'. Database is read-only.").arg(path));
    return std::unique_ptr<Password_change>(new Password_change(std::move(d)));
}

void Password_change::Copy(const std::function<void(double)>& progress) {
    if (d->copied) return;
    // It writes the copy through a file it attaches, so it may not be read-only.
    d->reader = Open_connection(d->path, false, false, d->old_key, false);
    Connection& c = *d->reader;
    d->version = Pragma_value(c, "data_version");
    d->temp = Make_temp_file(d->real);
    if (d->temp.isEmpty()) Throw_write_failure(errno, d->real, QStringLiteral("Cannot write a new file beside"));
    d->check = std::make_unique<Connection>();
    Export_with_progress(c, d->temp, d->new_key, d->real, progress, *d->check);
    Quick_check(*d->check);
    Copy_owner_and_mode(d->real, d->temp);
    if (!Sync_file(d->temp)) Throw_write_failure(errno, d->temp, QStringLiteral("Cannot write"));
    if (progress) progress(1);
    d->copied = true;
}

void Password_change::Commit() {
    if (!d->copied) Throw(Db_err::invalid_operation, QStringLiteral("Invalid operation: the copy is not made."));
    const qint64 version = Pragma_value(*d->reader, "data_version");
    d->reader->Close();
    d->reader.reset();
    if (version != d->version) {
        Throw(Db_err::locked, QStringLiteral("'%1' was written to while its copy with the new password was made, so "
                                             "nothing was changed. Try again.")
                                  .arg(d->path));
    }
    Swap_file_under_connections(d->path, d->old_key, d->new_key, [this] {
        // Nothing else may hold the file while it is replaced, nor open the copy before it has the name.
        const int old_lock = Lock_file(d->real, true);
        if (old_lock < 0)
            Throw(Db_err::file_in_use, QStringLiteral("Could not use '%1'; file already in use.").arg(d->path));
        const int new_lock = Lock_file(d->temp, true);
        if (new_lock < 0 || !Rename_replace(d->temp, d->real)) {
            const int error = errno;
            Unlock_file(new_lock);
            Unlock_file(old_lock);
            if (new_lock < 0)
                Throw(Db_err::file_in_use, QStringLiteral("Could not use '%1'; file already in use.").arg(d->temp));
            Throw_write_failure(error, d->real, QStringLiteral("Cannot replace"));
        }
        d->temp.clear();
        Sync_folder_of(d->real);
        Unlock_file(new_lock);
        Unlock_file(old_lock);
    });
    d->check.reset();
}
