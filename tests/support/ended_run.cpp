#include "support/ended_run.h"

#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/program_folder.h"

void Leave_as_an_ended_run_left(const QStringList& files) {
    // This process's own folder stays where it is; the ended run's folder is made in a temporary folder of its own.
    Private_temp_folder();
    QTemporaryDir tmp;
    QByteArray templ = QFile::encodeName(tmp.path() + QStringLiteral("/orvane-private-%1-XXXXXX").arg(::getuid()));
    if (!::mkdtemp(templ.data())) return;
    for (const QString& file : files) Note_temp_file(file, QFile::decodeName(templ));
    const QByteArray old_tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    Remove_stale_private_temp_folders();
    if (old_tmp.isNull()) {
        qunsetenv("TMPDIR");
    } else {
        qputenv("TMPDIR", old_tmp);
    }
}
