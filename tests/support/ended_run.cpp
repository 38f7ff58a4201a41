/*
 * Stages the leftovers of a killed run and lets this process take them over, by pointing TMPDIR at
 * another folder for the length of the cleanup.
 */
#include "support/ended_run.h"

#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/program_folder.h"

void Leave_as_an_ended_run_left(const QStringList& files) {
    // The ended run's folder is made in a temporary folder of its own.
    QTemporaryDir tmp;
    QByteArray templ = QFile::encodeName(tmp.path() + QStringLiteral("/orvane-private-%1-XXXXXX").arg(::getuid()));
    // mkdtemp replaces the six X in place, so templ then holds the real folder name.
    if (!::mkdtemp(templ.data())) return;
    for (const QString& file : files) Note_temp_file(file, QFile::decodeName(templ));
    Take_over_ended_runs_in(tmp.path());
}

void Take_over_ended_runs_in(const QString& temp) {
    // Called before TMPDIR changes, so that this process's own folder is not created in temp.
    Private_temp_folder();
    const QByteArray old_tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp));
    Remove_stale_private_temp_folders();
    // A null value means the variable was not set, which differs from being set but empty.
    if (old_tmp.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", old_tmp);
    }
}
