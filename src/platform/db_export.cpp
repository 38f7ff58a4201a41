#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <functional>

#include "platform/db_damage.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/db_internal.h"

// The export of a database into a new file, checked before anything relies on it, and the copy of the open
// database made by one.

namespace dbi {

namespace {

// The page cache of a copy of the whole file (the engine's default, in KiB when negative).
constexpr qint64 kCopy_cache_size = -2000;

}  // namespace

// The statement that copies everything reports a failure of its own writes only in its message.
void Run_export(Connection& c, const QString& target) {
    char* err = nullptr;
    const int rc = sqlite3_exec(c.db, "SELECT sqlcipher_export('orv_export')", nullptr, nullptr, &err);
    const QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(c.db));
    sqlite3_free(err);
    if (rc == SQLITE_OK) return;
    if ((rc & 0xFF) == SQLITE_FULL || message.contains(QLatin1String(sqlite3_errstr(SQLITE_FULL)))) {
        Throw(Db_err::disk_full, QStringLiteral("Not enough space on disk to write '%1'.").arg(target));
    }
    // A page the copy could not read comes back as the statement's own failure, with the engine's text.
    if (message.contains(QLatin1String(sqlite3_errstr(SQLITE_CORRUPT))) ||
        message.contains(QLatin1String(sqlite3_errstr(SQLITE_NOTADB)))) {
        Throw(Db_err::damaged,
              Damage_message(
                  c.path,
                  QStringLiteral("The database '%1' is damaged and cannot be copied (%2).").arg(c.path, message)));
    }
    c.Fail(rc, QStringLiteral("sqlcipher_export"));
}

// Copies every table of the connection's database into the new file target, encrypted with key (plain when
// empty), and checks the copy before anything relies on it: check is left open on the copy (read-only, with its
// key), so that a further check or the connections opened on the copy once it has taken the file's name use the
// key derived for it here instead of deriving it again. The copy keeps the values a file carries in its header:
// user version, application id, auto-vacuum, and the page size unless the encryption sets its own.
void Export_to(Connection& c, const QString& target, const QString& key, Connection& check) {
    bool attached = false;
    // The copy reads every page of the file once: a page cache gains it nothing, and filling the connection's large
    // one would take that much fresh memory from the system. The engine's default serves it for the time of the copy.
    const qint64 cache_size = Pragma_value(c, "main.cache_size");
    Exec(c, ("PRAGMA main.cache_size=" + QByteArray::number(kCopy_cache_size)).constData());
    const auto restore_cache = qScopeGuard([&c, cache_size] {
        if (c.db) {
            sqlite3_exec(c.db, ("PRAGMA main.cache_size=" + QByteArray::number(cache_size)).constData(), nullptr,
                         nullptr, nullptr);
        }
    });
    try {
        const qint64 page_size = Pragma_value(c, "main.page_size");
        const qint64 auto_vacuum = Pragma_value(c, "main.auto_vacuum");
        const qint64 user_version = Pragma_value(c, "main.user_version");
        const qint64 application_id = Pragma_value(c, "main.application_id");
        // The export runs SQL of its own that expects the standard like.
        Exec(c, "PRAGMA case_sensitive_like=0");
        {
            Statement_guard guard(c, "ATTACH DATABASE ? AS orv_export KEY ?", false);
            sqlite3_stmt* st = guard.get();
            const QByteArray file = QFile::encodeName(target);
            const QByteArray k = key.toUtf8();
            sqlite3_bind_text(st, 1, file.constData(), static_cast<int>(file.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, k.constData(), static_cast<int>(k.size()), SQLITE_TRANSIENT);
            const int rc = sqlite3_step(st);
            if (rc != SQLITE_DONE) c.Fail(rc);
        }
        attached = true;
        // Both take effect only before the first page of the copy is written. A plain copy of a plain file keeps its
        // page size; that of an encrypted file is the encryption's own (1 KB here), no choice of the user's, so a
        // plain copy of one gets the engine's default, as a new file does (a quarter as many pages to read).
        if (key.isEmpty() && c.key.isEmpty()) {
            Exec(c, ("PRAGMA orv_export.page_size=" + QByteArray::number(page_size)).constData());
        }
        Exec(c, ("PRAGMA orv_export.auto_vacuum=" + QByteArray::number(auto_vacuum)).constData());
        // The copy is a new file that is synced and renamed only once complete, so it needs no journal of its own.
        Exec(c, "PRAGMA orv_export.journal_mode=OFF");
        Exec(c, "PRAGMA orv_export.synchronous=OFF");
        Run_export(c, target);
        Exec(c, ("PRAGMA orv_export.user_version=" + QByteArray::number(user_version)).constData());
        Exec(c, ("PRAGMA orv_export.application_id=" + QByteArray::number(application_id)).constData());
        // Every table must hold as many rows as the original.
        QStringList tables;
        {
            Statement_guard names_guard(c,
                                        "SELECT name FROM main.sqlite_master WHERE type='table' AND rootpage>0 AND "
                                        "substr(name,1,7)<>'sqlite_'",
                                        false);
            sqlite3_stmt* names = names_guard.get();
            for (;;) {
                const int rc = sqlite3_step(names);
                if (rc == SQLITE_DONE) break;
                if (rc != SQLITE_ROW) c.Fail(rc);
                tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names, 0)));
            }
        }
        for (const QString& t : tables) {
            const QByteArray q = ("SELECT (SELECT count(*) FROM main." + Quote_identifier(t) +
                                  ") = (SELECT count(*) FROM orv_export." + Quote_identifier(t) + ")")
                                     .toUtf8();
            Statement_guard cmp_guard(c, q, false);
            sqlite3_stmt* cmp = cmp_guard.get();
            const int rc = sqlite3_step(cmp);
            if (rc != SQLITE_ROW) c.Fail(rc);
            if (sqlite3_column_int(cmp, 0) != 1) {
                Throw(Db_err::reserved, QStringLiteral("The copy of '%1' lost rows of table '%2'.").arg(c.path, t));
            }
        }
    } catch (...) {
        if (attached) sqlite3_exec(c.db, "DETACH DATABASE orv_export", nullptr, nullptr, nullptr);
        Register_like(c.db, &c);
        throw;
    }
    Register_like(c.db, &c);
    Exec(c, "DETACH DATABASE orv_export");
    // An encrypted database must never leave a copy in the clear, whatever the engine did.
    if (Has_plain_header(target) != key.isEmpty()) {
        Throw(Db_err::reserved, QStringLiteral("The copy of '%1' was not written as asked (%2).")
                                    .arg(c.path, key.isEmpty() ? "it is encrypted" : "it is not encrypted"));
    }
    // The copy must open with its key.
    check.Close();
    check.path = target;
    Open_handle(check, target, true, false, key);
    Verify_handle(check);
    // Its check reads every page once, as the copy did: the engine's default cache serves it.
    Exec(check, ("PRAGMA main.cache_size=" + QByteArray::number(kCopy_cache_size)).constData());
}

// Export_to, telling progress the share of source written so far (the copy is about as large, or smaller).
void Export_with_progress(Connection& c, const QString& target, const QString& key, const QString& source,
                          const std::function<void(double)>& progress, Connection& check) {
    if (!progress) {
        Export_to(c, target, key, check);
        return;
    }
    const double total = std::max<double>(1, static_cast<double>(QFileInfo(source).size()));
    std::function<bool()> kept = std::move(c.cancel_check);
    c.cancel_check = [&progress, target, total] {
        progress(std::min(0.95, static_cast<double>(QFileInfo(target).size()) / total));
        return false;
    };
    Install_cancel_check(c);
    try {
        Export_to(c, target, key, check);
    } catch (...) {
        c.cancel_check = std::move(kept);
        Install_cancel_check(c);
        throw;
    }
    c.cancel_check = std::move(kept);
    Install_cancel_check(c);
    progress(1);
}

// A copy that will not be used, with the journal the engine may have left beside it when a write failed.
void Remove_temp_copy(const QString& temp) {
    Remove_leftover(temp);
    Remove_leftover(temp + "-journal");
}

// Refuses to replace a file that other names share: they would keep the old contents, in the clear after a
// password was set.
void Require_single_name(const QString& real, const QString& path, const QString& what) {
    const int links = Link_count(real);
    if (links <= 1) return;
    Throw(Db_err::invalid_operation, QStringLiteral("Cannot %1 '%2': the file has %3 names (hard links), which would "
                                                    "keep the old contents. Remove the other names first.")
                                         .arg(what, path)
                                         .arg(links));
}

}  // namespace dbi

using namespace dbi;

void Database::SaveCopyAs(const QString& target) {
    Connection& c = *conn_;
    c.Require_open();
    if (c.transaction_depth > 0) {
        Throw(Db_err::invalid_operation, QStringLiteral("Invalid operation: a transaction is open."));
    }
    const QFileInfo target_info(target);
    // A link in a folder others may write to can lead anywhere: the copy is never written through one. (Were one
    // put there after this check, the rename below would replace the link itself.)
    if (target_info.isSymLink()) {
        Throw(Db_err::cannot_open, QStringLiteral("Cannot write '%1': it is a symbolic link, and the copy is not "
                                                  "written through it. Choose another name.")
                                       .arg(target));
    }
    if (target_info.isDir()) {
        Throw(Db_err::cannot_open, QStringLiteral("Cannot write '%1': it is a folder.").arg(target));
    }
    if (target_info.exists() && Real_path(c.path) == Real_path(target)) {
        Throw(Db_err::invalid_operation, QStringLiteral("Cannot copy '%1' onto itself.").arg(c.path));
    }
    const QString real = target_info.absoluteFilePath();
    // Checked by the permission bits, which bind the superuser as well.
    if (!Folder_is_writable(real)) {
        Throw(Db_err::cannot_open, QStringLiteral("Cannot write '%1': its folder is read-only.").arg(target));
    }
    const QString temp = Make_temp_file(real);
    if (temp.isEmpty()) Throw_write_failure(errno, real, QStringLiteral("Cannot write a new file beside"));
    try {
        // One statement reads the whole database, so the copy is as it was at one moment.
        Connection check;
        Export_to(c, temp, c.key, check);
        Quick_check(check);
        // The copy holds the user's items: for the owner alone, whatever the original's mode or the umask.
        if (::chmod(QFile::encodeName(temp).constData(), S_IRUSR | S_IWUSR) != 0)
            Throw_write_failure(errno, target, QStringLiteral("Cannot write"));
        if (!Sync_file(temp)) Throw_write_failure(errno, target, QStringLiteral("Cannot write"));
        if (!Rename_replace(temp, real)) Throw_write_failure(errno, real, QStringLiteral("Cannot replace"));
    } catch (const App_error& e) {
        Remove_temp_copy(temp);
        // The user chose the target; the temporary beside it means nothing to them.
        if (e.number() == Db_err::disk_full) Throw_write_failure(ENOSPC, target, QString());
        throw;
    } catch (...) {
        Remove_temp_copy(temp);
        throw;
    }
    Sync_folder_of(real);
}
