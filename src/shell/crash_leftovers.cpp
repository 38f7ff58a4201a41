#include <cerrno>

#include "core/common.h"
#include "platform/db_files.h"
#include "shell/opening.h"
#include "shell/opening_files.h"

// What an interrupted compaction, backup or password change left beside the database.

namespace opening_files {

// Removes what a crash left (see Leftover_files); those it could not remove stay in files.
void Remove_leftovers(QStringList& files) {
    QStringList kept;
    for (const QString& file : files) {
        if (!dbi::Remove_leftover(file)) kept << file + ": " + qt_error_string(errno);
    }
    files = kept;
}

}  // namespace opening_files

void Remove_crash_leftovers(const QString& db_path) {
    for (const QString& file : dbi::Leftover_files(dbi::Real_path(db_path))) {
        if (dbi::Remove_leftover(file)) {
            Write_trace("start_or_restart removed the leftover " + file);
        } else {
            Write_trace("start_or_restart cannot remove the leftover " + file + ": " + qt_error_string(errno));
        }
    }
}
