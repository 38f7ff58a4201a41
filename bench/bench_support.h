#pragma once

// What the benchmarks share: the flavour a case runs on, a folder for the process's own files, its own copy of the
// realistic database, and that database open as the program's shared connection.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>

#include "core/database.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "realistic_db.h"

namespace bench {

// The first argument of a case: 0 plain, 1 encrypted.
inline realistic::Flavour Flavour_of(const benchmark::State& state) {
    return state.range(0) ? realistic::Flavour::encrypted : realistic::Flavour::plain;
}

// Runs the cases the command line names; false, having said so, when it holds an argument no case understands.
inline bool Run_benchmarks(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

// Removed with the process.
inline QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

// Before the application exists: the offscreen platform (unless another is named) with one screen of 1920 x 1080
// pixels, the size the picture cases fit their pictures and sheets to.
inline void Use_offscreen_full_hd_screen() {
    const QString screen = Folder().filePath("screen.json");
    {
        QFile f(screen);
        if (f.open(QIODevice::WriteOnly))
            f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,
                        "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screen).toUtf8());
}

// Before the application exists: the offscreen platform, unless another is named.
inline void Use_offscreen_platform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The program's folder and settings file in the process's own folder, so no run touches the user's.
inline void Use_own_program_folder() {
    Set_program_folder(Folder().path());
    Set_settings_file(Folder().filePath("settings/orvane.ini"));
}

// The process's own copy of a flavour's file, made at its first use; the cases may change it.
inline const QString& Working_file(realistic::Flavour f) {
    static QString paths[2];
    QString& p = paths[f == realistic::Flavour::encrypted];
    if (p.isEmpty()) {
        p = Folder().filePath(QStringLiteral("items-%1.mdb").arg(realistic::Name(f)));
        realistic::Copy(f, p);
    }
    return p;
}

// The file that file gives for f, open as the program's shared connection for as long as the object lives.
class Use_database {
public:
    Use_database(realistic::Flavour f, const std::function<QString(realistic::Flavour)>& file, bool read_only = false) {
        Set_db_path(file(f));
        Set_database(Db_engine::OpenDatabase(GLB_db_path, false, read_only, realistic::Password(f)));
        Set_db_is_open(true);
    }
    ~Use_database() {
        Drop_recordset();
        Set_database(nullptr);
        Set_db_is_open(false);
    }
    Use_database(const Use_database&) = delete;
    Use_database& operator=(const Use_database&) = delete;
};

// The engine as the program's connections set it up: a page cache of 64 MB (kCache_kib in db_connection.cpp), so
// that a bare twin pays for the same cache as the layer: it keeps the pages a repeated query reads again, and a scan
// larger than it recycles its pages.
inline void Use_program_cache(sqlite3* db) {
    sqlite3_exec(db, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
}

// The bare side of a pair: the engine's own connection to a file, with its key, the program's SQL functions and page
// cache, and nothing else; closed with the object.
class Bare_connection {
public:
    Bare_connection(const QString& path, const QString& password) {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        const QByteArray key = password.toUtf8();
        if (!key.isEmpty()) sqlite3_key(db_, key.constData(), static_cast<int>(key.size()));
        dbi::Register_dialect(db_, nullptr);
        Use_program_cache(db_);
    }
    ~Bare_connection() { sqlite3_close(db_); }
    Bare_connection(const Bare_connection&) = delete;
    Bare_connection& operator=(const Bare_connection&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Answers every question at once, as the user would with OK, and counts them.
class Quiet_answerer : public Dialog_answerer {
public:
    int msg_box(const Msg_request&) override {
        ++messages;
        return Mb::ok;
    }
    std::optional<QString> input_box(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> file_dialog(const File_dialog_request&) override { return {}; }
    std::optional<QColor> color_dialog(const QColor&, const QString&) override { return {}; }
    std::optional<QString> folder_dialog(const QString&, const QString&) override { return {}; }
    int messages = 0;
};

// The longest moment the window's thread did not get back to its events while the watch stood, measured by a timer
// that would run every millisecond.
class Freeze_watch {
public:
    Freeze_watch() {
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] { Tick(); });
        tick_.start();
        since_.start();
    }
    void Tick() {
        longest_ = std::max(longest_, since_.nsecsElapsed());
        since_.restart();
    }
    double longest_ms() {
        Tick();
        return static_cast<double>(longest_) / 1e6;
    }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// Runs the window's events, waiting until one comes or ms have passed. processEvents(flags, ms) never waits (it
// drops WaitForMoreEvents) and so spins, taking a core from the threads the case waits for.
inline void Wait_for_events(int ms) {
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A field of this process's /proc/self/status in kB ("VmRSS:", "VmHWM:"); 0 when it cannot be read.
inline qint64 Status_kb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ')[0].toLongLong();
    }
    return 0;
}
inline qint64 Resident_kb() {
    return Status_kb("VmRSS:");
}

}  // namespace bench
