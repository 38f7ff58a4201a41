#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cerrno>
#include <memory>

#include "platform/app_error.h"
#include "platform/db_files.h"

namespace {
QString g_path;
QString g_read_problem;
QString g_kept_aside;

// The section "general". QSettings writes a group of that name as "[%General]" in any letter case and reads it back
// as "General"; group names are case-sensitive, so only this spelling finds its values again after a restart.
const QString kSection = QStringLiteral("General");

// A settings file holds a few hundred short values; anything far larger is something else, and is not read.
constexpr qint64 kLargest_settings_file = qint64(1) << 20;

// A settings file is text: NUL bytes mean something else took its place.
bool Holds_binary_data(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    return f.readAll().contains('\0');
}

// Why the settings file cannot be used ("" when it can, or is not there); only its size is looked at first.
QString Problem_of(const QString& path, QSettings* settings) {
    const QFileInfo file(path);
    if (!file.exists()) return QString();
    if (!file.isFile() || !file.isReadable()) return QStringLiteral("it cannot be read");
    if (file.size() > kLargest_settings_file) return QStringLiteral("it is too large to be a settings file");
    if (settings->status() == QSettings::AccessError) return QStringLiteral("it cannot be read");
    if (settings->status() != QSettings::NoError || Holds_binary_data(path))
        return QStringLiteral("it is not a settings file");
    return QString();
}

// Keeps an unusable file beside itself, so that the fresh file written next never overwrites it; "" when it could
// not be moved.
QString Keep_aside(const QString& path) {
    for (int n = 0; n < 100; ++n) {
        const QString aside = path + ".damaged" + (n == 0 ? QString() : "." + QString::number(n));
        if (QFileInfo::exists(aside)) continue;
        if (dbi::Rename_no_replace(path, aside)) return aside;
        if (errno != EEXIST) return QString();
    }
    return QString();
}

bool Is_damaged(const QString& problem) {
    return !problem.isEmpty() && problem != QLatin1String("it cannot be read");
}

// A QSettings over the file, or nothing when the file must not be parsed at all.
std::unique_ptr<QSettings> Open_store(const QString& path) {
    const QFileInfo file(path);
    if (file.exists() && file.isFile() && file.size() > kLargest_settings_file) return nullptr;
    return std::make_unique<QSettings>(path, QSettings::IniFormat);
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

QString Settings_kept_aside() {
    return g_kept_aside;
}

QString Settings_read(const QString& key) {
    const QString path = Settings_file_path();
    g_read_problem.clear();
    g_kept_aside.clear();
    const QFileInfo file(path);
    if (file.exists() && (!file.isFile() || !file.isReadable())) {
        g_read_problem = "it cannot be read";
        return QString();
    }
    const std::unique_ptr<QSettings> s = Open_store(path);
    if (!s) {
        g_read_problem = "it is too large to be a settings file";
    } else {
        g_read_problem = Problem_of(path, s.get());
        if (g_read_problem.isEmpty()) {
            s->beginGroup(kSection);
            return s->value(key, QString()).toString();
        }
    }
    if (Is_damaged(g_read_problem)) g_kept_aside = Keep_aside(path);
    return QString();
}

void Settings_write(const QString& key, const QString& value) {
    const QString path = Settings_file_path();
    const auto fail = [&](const QString& why) {
        throw App_error(75, "Path/File access error: cannot write the settings file " + path + why);
    };
    {
        // A damaged file is kept aside before a fresh one takes its name; one that cannot be moved is not touched.
        const std::unique_ptr<QSettings> s = Open_store(path);
        const QString problem = s ? Problem_of(path, s.get()) : QStringLiteral("it is too large to be a settings file");
        if (Is_damaged(problem) && Keep_aside(path).isEmpty())
            fail(" (" + problem + ", and it could not be kept aside)");
    }
    dbi::Make_private_folders(QFileInfo(path).path());
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(kSection);
    s.setValue(key, value);
    s.endGroup();
    s.sync();
    if (s.status() == QSettings::AccessError) fail(QString());
}
