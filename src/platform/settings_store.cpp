#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <optional>

#include "platform/app_error.h"
#include "platform/db_files.h"
#include "platform/handed_call.h"

namespace {
QString g_path;
QString g_read_problem;
QString g_kept_aside;

// The section "general". QSettings writes a group of that name as "[%General]" in any letter case and reads it back
// as "General"; group names are case-sensitive, so only this spelling finds its values again after a restart.
const QString kSection = QStringLiteral("General");

// A settings file holds a few hundred short values; anything far larger is something else, and is not read.
constexpr qint64 kLargest_settings_file = qint64(1) << 20;

// Whether the text has the shape of a settings file: blank lines, comments, section lines and key=value lines only.
// holds: it has a section or a value, as every file this program wrote has.
bool Settings_shape(const QByteArray& bytes, bool* holds = nullptr) {
    if (holds) *holds = false;
    if (bytes.contains('\0')) return false;
    bool any = false;
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (!(line.startsWith('[') && line.endsWith(']')) && line.indexOf('=') <= 0) return false;
        any = true;
    }
    if (holds) *holds = any;
    return true;
}

bool Holds_settings_text(const QByteArray& bytes) {
    bool holds = false;
    return Settings_shape(bytes, &holds) && holds;
}

// The file a link at the settings file's name leads to, when it holds this program's settings (and, for writing,
// may be written): "" (why says why) when the link must not be read or written through.
QString Link_target(const QString& path, bool writing, QString* why) {
    const QString target = dbi::Real_path(path);
    const QFileInfo file(target);
    if (!file.exists()) {
        *why = "it is a link to '" + target + "', which does not exist";
        return QString();
    }
    QByteArray bytes;
    if (file.isFile() && file.size() <= kLargest_settings_file) {
        QFile f(target);
        if (f.open(QIODevice::ReadOnly)) bytes = f.read(kLargest_settings_file);
    }
    if (!file.isFile() || !Holds_settings_text(bytes)) {
        *why = "it is a link to '" + target + "', which does not hold this program's settings";
        return QString();
    }
    // Checked by the permission bits, which bind the superuser as well.
    if (writing && dbi::File_is_read_only(target)) {
        *why = "it is a link to '" + target + "', which is read-only";
        return QString();
    }
    return target;
}

// Values that the settings file did not take (it cannot be written, or must not be): the program goes on with them
// until it ends. Written on the worker thread too.
QMutex g_memory_mutex;
QHash<QString, QString> g_memory;

void Keep_in_memory(const QString& key, const QString& value) {
    const QMutexLocker lock(&g_memory_mutex);
    g_memory.insert(key, value);
}

void Forget_from_memory(const QString& key) {
    const QMutexLocker lock(&g_memory_mutex);
    g_memory.remove(key);
}

std::optional<QString> Memory_value(const QString& key) {
    const QMutexLocker lock(&g_memory_mutex);
    const auto it = g_memory.constFind(key);
    if (it == g_memory.constEnd()) return std::nullopt;
    return *it;
}

// Why the settings file cannot be used ("" when it can, or is not there); only its size is looked at first.
QString Problem_of(const QString& path, QSettings* settings) {
    const QFileInfo file(path);
    if (!file.exists()) return QString();
    if (!file.isFile() || !file.isReadable()) return QStringLiteral("it cannot be read");
    if (file.size() > kLargest_settings_file) return QStringLiteral("it is too large to be a settings file");
    if (settings->status() == QSettings::AccessError) return QStringLiteral("it cannot be read");
    if (settings->status() != QSettings::NoError) return QStringLiteral("it is not a settings file");
    // Text of another kind (NUL bytes, lines that are neither sections nor values) means something else took its
    // place.
    QFile f(path);
    if (f.open(QIODevice::ReadOnly) && !Settings_shape(f.readAll())) return QStringLiteral("it is not a settings file");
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

// The value written into `target` (the settings file or a copy of it) through QSettings.
void Set_value(const QString& target, const QString& key, const QString& value,
               const std::function<void(const QString&)>& fail) {
    QSettings s(target, QSettings::IniFormat);
    s.beginGroup(kSection);
    s.setValue(key, value);
    s.endGroup();
    s.sync();
    if (s.status() == QSettings::AccessError) fail(QString());
}

// beside: the value goes into a copy of the file that then takes its place, under the file's own lock. Qt guards
// each file's values with one lock that a write holds while the disk takes its time; a copy has a lock of its own,
// so reads of the settings on the window's thread never wait behind a write of a worker thread.
void Write_to_file(const QString& path, const QString& key, const QString& value, bool beside) {
    const std::function<void(const QString&)> fail = [&](const QString& why) {
        throw App_error(75, "Path/File access error: cannot write the settings file " + path + why);
    };
    // Anything but a regular file is never read: a pipe would hold the write up for ever.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) fail(" (it is not a regular file)");
    // A link is written through only to a file that holds this program's settings (a user may keep them elsewhere);
    // whatever else it leads to is never written, nor the link itself replaced or moved aside.
    QString target = path;
    if (QFileInfo(path).isSymLink()) {
        QString why;
        target = Link_target(path, true, &why);
        if (target.isEmpty()) fail(" (" + why + ")");
    }
    {
        // A damaged file is kept aside before a fresh one takes its name; one that cannot be moved is not touched.
        const std::unique_ptr<QSettings> s = Open_store(path);
        const QString problem = s ? Problem_of(path, s.get()) : QStringLiteral("it is too large to be a settings file");
        if (Is_damaged(problem) && Keep_aside(path).isEmpty())
            fail(" (" + problem + ", and it could not be kept aside)");
    }
    dbi::Make_private_folders(QFileInfo(path).path());
    if (!beside) {
        Set_value(target, key, value, fail);
        return;
    }
    QLockFile lock(path + ".lock");
    if (!lock.lock()) fail(" (its lock cannot be taken)");
    // A link to the settings file keeps pointing at it: the copy takes the place of the file it leads to.
    const bool exists = QFileInfo::exists(target);
    static std::atomic<quint64> copies{0};
    const QString copy =
        target + ".writing." + QString::number(QCoreApplication::applicationPid()) + "." + QString::number(++copies);
    const auto remove_copy = qScopeGuard([&copy] { QFile::remove(copy); });
    if (exists && !QFile::copy(target, copy)) fail(QString());
    Set_value(copy, key, value, fail);
    if (::rename(QFile::encodeName(copy).constData(), QFile::encodeName(target).constData()) != 0) fail(QString());
}

// The writes handed to the worker: the latest value of each key not yet in the file, which reads see meanwhile.
struct Background_writes {
    struct Pending {
        QString value;
        quint64 serial = 0;
    };
    QMutex mutex;
    QHash<QString, Pending> pending;
    quint64 serial = 0;
    // Last, so that it is gone first: its end waits for the writes still queued.
    QThreadPool worker;

    Background_writes() {
        // One thread: the writes reach the file in the order they were asked for.
        worker.setMaxThreadCount(1);
    }
};

Background_writes& Writes() {
    static Background_writes writes;
    return writes;
}

std::optional<QString> Pending_value(const QString& key) {
    Background_writes& w = Writes();
    const QMutexLocker lock(&w.mutex);
    const auto it = w.pending.constFind(key);
    if (it == w.pending.constEnd()) return std::nullopt;
    return it->value;
}
}  // namespace

void Settings_write_soon(const QString& key, const QString& value, std::function<void(const App_error&)> failed) {
    Background_writes& w = Writes();
    if (QCoreApplication::instance()) {
        // The writes end before the program's objects do.
        static const bool registered = [] {
            qAddPostRoutine(Settings_wait_for_writes);
            return true;
        }();
        Q_UNUSED(registered);
    }
    quint64 serial = 0;
    {
        const QMutexLocker lock(&w.mutex);
        serial = ++w.serial;
        w.pending.insert(key, {value, serial});
    }
    const QString path = Settings_file_path();
    QObject* const asker = QCoreApplication::instance();
    w.worker.start(Handed([&w, path, key, value, serial, failed = std::move(failed), asker] {
        std::optional<App_error> error;
        try {
            Write_to_file(path, key, value, true);
            Forget_from_memory(key);
        } catch (const App_error& e) {
            error = e;
        } catch (const std::exception&) {
            error = App_error(75, "Path/File access error: cannot write the settings file " + path);
        }
        // Before the pending value goes, so that no read in between finds neither.
        if (error) Keep_in_memory(key, value);
        {
            const QMutexLocker lock(&w.mutex);
            const auto it = w.pending.find(key);
            if (it != w.pending.end() && it->serial == serial) w.pending.erase(it);
        }
        if (error && failed && asker)
            QMetaObject::invokeMethod(asker, Handed([failed, e = *error] { failed(e); }), Qt::QueuedConnection);
    }));
}

void Settings_wait_for_writes() {
    Writes().worker.waitForDone();
}

void Remove_stale_settings_copies() {
    const QFileInfo file(Settings_file_path());
    const QString target =
        file.isSymLink() && !file.canonicalFilePath().isEmpty() ? file.canonicalFilePath() : file.absoluteFilePath();
    const QFileInfo settings(target);
    const QString prefix = settings.fileName() + ".writing.";
    // <file>.writing.<pid>.<n>, and what a write into that copy leaves when it is stopped: the save's temporary
    // (<copy>.XXXXXX) and the copy's lock (<copy>.lock).
    static const QRegularExpression own_name(
        QStringLiteral("^([1-9][0-9]{0,9})\\.[1-9][0-9]{0,18}"
                       "(\\.lock|\\.[A-Za-z0-9]{6})?$"));
    QDir dir = settings.absoluteDir();
    for (const QFileInfo& copy : dir.entryInfoList({prefix + "*"}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch name = own_name.match(copy.fileName().mid(prefix.size()));
        if (!name.hasMatch() || copy.isSymLink()) continue;
        // Only what a writer that is no longer running left.
        const qint64 pid = name.captured(1).toLongLong();
        if (pid > std::numeric_limits<pid_t>::max()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        QFile::remove(copy.absoluteFilePath());
    }
}

QString Settings_file_path() {
    if (g_path.isEmpty()) {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (dir.isEmpty()) dir = QDir::homePath() + "/.config";
        g_path = dir + "/orvane/orvane.ini";
    }
    return g_path;
}

void Set_settings_file(const QString& path) {
    Settings_wait_for_writes();
    g_path = path;
    const QMutexLocker lock(&g_memory_mutex);
    g_memory.clear();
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
    if (const std::optional<QString> pending = Pending_value(key)) return *pending;
    if (const std::optional<QString> kept = Memory_value(key)) return *kept;
    const QFileInfo file(path);
    if (file.isSymLink()) {
        // A link that is not written through is not read through either, nor moved aside.
        QString why;
        if (Link_target(path, false, &why).isEmpty()) {
            g_read_problem = why;
            return QString();
        }
    }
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
    // After the background writes, so that an older value of theirs cannot follow this one into the file.
    Settings_wait_for_writes();
    try {
        Write_to_file(Settings_file_path(), key, value, false);
    } catch (...) {
        Keep_in_memory(key, value);
        throw;
    }
    Forget_from_memory(key);
}
