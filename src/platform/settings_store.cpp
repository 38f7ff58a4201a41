#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "platform/app_error.h"

namespace {
QString g_path;
QString g_read_problem;

// The section "general". QSettings writes a group of that name as "[%General]" in any letter case and reads it back
// as "General"; group names are case-sensitive, so only this spelling finds its values again after a restart.
const QString kSection = QStringLiteral("General");

// A settings file is text: NUL bytes mean something else took its place.
bool Holds_binary_data(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.readAll().contains('\0');
}
}  // namespace

QString Settings_file_path() {
    if (g_path.isEmpty()) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (dir.isEmpty()) dir = QDir::homePath() + "/.config";
        g_path = dir + "/orvane/orvane.ini";
    }
    return g_path;
}

void Set_settings_file(const QString& path) {
    g_path = path;
}

QString Settings_read_problem() {
    return g_read_problem;
}

QString Settings_read(const QString& key) {
    const QFileInfo file(Settings_file_path());
    g_read_problem.clear();
    if (file.exists() && (!file.isFile() || !file.isReadable())) {
        g_read_problem = "it cannot be read";
        return QString();
    }
    QSettings s(Settings_file_path(), QSettings::IniFormat);
    if (s.status() != QSettings::NoError || (file.exists() && Holds_binary_data(file.filePath()))) {
        g_read_problem = s.status() == QSettings::AccessError ? "it cannot be read" : "it is not a settings file";
        return QString();
    }
    s.beginGroup(kSection);
    return s.value(key, QString()).toString();
}

void Settings_write(const QString& key, const QString& value) {
    QDir().mkpath(QFileInfo(Settings_file_path()).path());
    QSettings s(Settings_file_path(), QSettings::IniFormat);
    s.beginGroup(kSection);
    s.setValue(key, value);
    s.endGroup();
    s.sync();
    // A file that did not parse still takes the value (with what could be read of it); only a file that cannot be
    // written is a failure.
    if (s.status() == QSettings::AccessError)
        throw App_error(75, "Path/File access error: cannot write the settings file " + Settings_file_path());
}
