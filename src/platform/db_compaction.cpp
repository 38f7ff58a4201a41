/*
 * Writes a copy of a database without its free pages to a new file. The engine's functions open
 * the source for the purpose, while CompactInto uses the connection a Database already holds; both
 * end in Compact_from, which exports to a temporary file, closes the source and renames the result
 * to the target. Putting the target in the source's place is left to the caller.
 */
#include <QFileInfo>
#include <cerrno>
#include <functional>

#include "platform/db_damage.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/db_files.h"
#include "platform/db_internal.h"

// Compaction: a copy of the file without its free pages, which then takes the file's place.

using namespace dbi;

namespace {

qint64 Pragma_number(Connection& c, const char* sql) {
    Statement_guard guard(c, sql, false);
    const int rc = sqlite3_step(guard.get());
    if (rc != SQLITE_ROW) c.Fail(rc, QString::fromUtf8(sql));
    return sqlite3_column_int64(guard.get(), 0);
}

// Writes a compacted copy of the file of c (at source) into target, which must not exist, and closes c once the
// copy is complete.
void Compact_from(Connection& c, const QString& source, const QString& target, const QString& key,
                  const std::function<void(double)>& progress = {}) {
    if (QFileInfo::exists(target))
        Throw(Db_err::database_exists, QStringLiteral("Database '%1' already exists.").arg(target));
    // The copy grows under a temporary name and gets the target's name when it is complete and
    // synced, so a half-written file does not appear there.
    const QString temp = Make_temp_file(target);
    if (temp.isEmpty()) Throw_write_failure(errno, target, QStringLiteral("Cannot write the file"));
    try {
        Connection check;
        Export_with_progress(c, temp, key, source, progress, check);
        check.Close();
        // From here on the source connection is closed, even if a later step throws; a caller of
        // CompactInto must open it again to go on.
        c.Close();
        Copy_owner_and_mode(source, temp);
        if (!Sync_file(temp)) Throw_write_failure(errno, temp, QStringLiteral("Cannot write"));
        // The target is the caller's temporary file until it takes the database's place: noted as one.
        if (!Rename_no_replace_noted(temp, target)) {
            // Another process may have created the target since the check at the top; the rename
            // that refuses to replace a file settles it.
            if (errno == EEXIST)
                Throw(Db_err::database_exists, QStringLiteral("Database '%1' already exists.").arg(target));
            Throw_write_failure(errno, target, QStringLiteral("Cannot write the file"));
        }
    } catch (...) {
        Remove_temp_copy(temp);
        throw;
    }
    Sync_folder_of(target);
}

// With 1000 pages of which 250 are free the share is 0.25; a file without pages gives 0 and avoids
// the division.
double Free_share(Connection& c) {
    const qint64 pages = Pragma_number(c, "PRAGMA page_count");
    if (pages <= 0) return 0;
    return static_cast<double>(Pragma_number(c, "PRAGMA freelist_count")) / static_cast<double>(pages);
}

// min_free_share 0: always.
bool Compact(const QString& source, const QString& target, const QString& password, const QString* new_password,
             double min_free_share = 0) {
    if (!QFileInfo::exists(source))
        Throw(Db_err::file_not_found, QStringLiteral("Could not find file '%1'.").arg(source));
    if (QFileInfo::exists(target))
        Throw(Db_err::database_exists, QStringLiteral("Database '%1' already exists.").arg(target));
    // Opened exclusively, so that no other connection changes the source while it is copied.
    auto c = Open_connection(source, true, false, password);
    // A share equal to the limit is not enough either; the result is false and no target is made.
    if (min_free_share > 0 && Free_share(*c) <= min_free_share) return false;
    // A null new_password keeps the key the source was opened with.
    Compact_from(*c, source, target, new_password ? *new_password : c->key);
    return true;
}

}  // namespace

void Db_engine::CompactDatabase(const QString& source, const QString& target, const QString& password) {
    Compact(source, target, password, nullptr);
}

void Db_engine::CompactDatabase(const QString& source, const QString& target, const QString& password,
                                const QString& new_password) {
    Compact(source, target, password, &new_password);
}

bool Db_engine::CompactDatabaseIfWorthwhile(const QString& source, const QString& target, const QString& password,
                                            double min_free_share) {
    return Compact(source, target, password, nullptr, min_free_share);
}

double Database::FreePageShare() {
    conn_->Require_open();
    return Free_share(*conn_);
}

void Database::CompactInto(const QString& target, const std::function<void(double)>& progress) {
    Connection& c = *conn_;
    c.Require_open();
    // A change that another connection made after the copy would be missing from it.
    if (!c.exclusive) {
        Throw(Db_err::invalid_operation,
              QStringLiteral("Cannot compact '%1': it is not open exclusively.").arg(c.path));
    }
    if (c.transaction_depth > 0) {
        Throw(Db_err::invalid_operation, QStringLiteral("Invalid operation: a transaction is open."));
    }
    Compact_from(c, c.path, target, c.key, progress);
}
