#include "platform/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

namespace {
QString g_folder;
std::unique_ptr<QTemporaryDir> g_temp;

bool Folder_is_writable(const QString& folder) {
    QFileInfo fi(folder);
    return fi.isDir() && fi.isWritable();
}

// Copies the shipped files into a fresh per-user folder without replacing what the user already has there.
void Seed_from(const QString& from, const QString& to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + "/" + rel;
        if (!QFileInfo::exists(dst)) {
            QDir().mkpath(QFileInfo(dst).path());
            QFile::copy(src, dst);
        }
    }
}
}  // namespace

QString Program_folder() {
    if (!g_folder.isEmpty()) return g_folder;
    const QString exe_dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    if (Folder_is_writable(exe_dir)) {
        g_folder = QDir::cleanPath(exe_dir);
    } else {
        QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (data.isEmpty()) data = QDir::homePath() + "/.local/share/orvane";
        Seed_from(exe_dir, data);
        g_folder = QDir::cleanPath(data);
    }
    return g_folder;
}

QString Program_file(const QString& name) {
    return Program_folder() + "/" + name;
}

void Set_program_folder(const QString& folder) {
    g_folder = QDir::cleanPath(folder);
}

QString Private_temp_folder() {
    if (!g_temp) {
        g_temp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/orvane-XXXXXX");
        g_temp->setAutoRemove(true);
        QFile::setPermissions(g_temp->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return g_temp->path();
}

void Remove_private_temp_folder() {
    g_temp.reset();
}
