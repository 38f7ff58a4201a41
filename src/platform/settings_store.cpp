#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/app_error.h"

namespace {
QString g_path;
QString g_read_problem;
}

QString Settings_file_path() {
    if (g_path.isEmpty()) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (dir.isEmpty()) dir = QDir::homePath() + "/.config";
        g_path = dir + "/orvane/orvane.ini";
    }
    return g_path;
}

void Set_settings_file(const QString& path) { g_path = path; }

QString Settings_read_problem() { return g_read_problem; }

QString Settings_read(const QString& key) {
    const QFileInfo file(Settings_file_path());
    g_read_problem.clear();
    if (file.exists() && (!file.isFile() || !file.isReadable())) {
        g_read_problem = "it cannot be read";
        return QString();
    }
    QSettings s(Settings_file_path(), QSettings::IniFormat);
    if (s.status() != QSettings::NoError) {
        g_read_problem = s.status() == QSettings::FormatError ? "it is not a settings file" : "it cannot be read";
        return QString();
    }
    s.beginGroup("general");
    return s.value(key, QString()).toString();
}

void Settings_write(const QString& key, const QString& value) {
    QDir().mkpath(QFileInfo(Settings_file_path()).path());
    QSettings s(Settings_file_path(), QSettings::IniFormat);
    s.beginGroup("general");
    s.setValue(key, value);
    s.endGroup();
    s.sync();
    if (s.status() != QSettings::NoError)
        throw App_error(75, "Path/File access error: cannot write the settings file " + Settings_file_path());
}
