#include <QDir>
#include <QStandardPaths>

#include "shell/opening.h"

// Where the first start puts the database when nothing names one.

namespace {

const QString kDefault_database_name = QStringLiteral("orvane.mdb");

QString g_default_folder;

}  // namespace

QString Default_database_path() {
    QString folder = g_default_folder;
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + "/.local/share/orvane";
    return QDir::cleanPath(folder) + "/" + kDefault_database_name;
}

void Set_default_database_folder(const QString& folder) {
    g_default_folder = folder;
}
