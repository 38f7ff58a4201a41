#include "core/common.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <new>

#include "core/settings_report.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_store.h"
#include "platform/wait_pointer.h"

namespace {
// The settings file whose trouble the user was told about: once for each file.
QString g_settings_told_about;

void Tell_about_settings_once(const QString& text) {
    if (g_settings_told_about == Settings_file_path()) return;
    g_settings_told_about = Settings_file_path();
    Msg_box(text, Mb::exclamation);
}
}  // namespace

void Scrivi_parametro_in_registro(const QString& key, const QString& value) {
    try {
        Settings_write(key, value);
    } catch (const App_error& e) {
        // The store keeps the value in memory: a settings file that cannot be written stops nothing.
        Report_settings_write_failure(e);
    }
}

void Report_settings_write_failure(const App_error& e) {
    Tell_about_settings_once(e.description() + ". The program goes on and keeps its settings in memory until it ends.");
}

QString Parametro_da_registro(const QString& key) {
    QString value;
    try {
        value = Settings_read(key);
    } catch (...) {
        return QString();
    }
    // A broken settings file reads as empty; say so once, so the user knows why choices were forgotten.
    if (!Settings_read_problem().isEmpty()) {
        const QString aside = Settings_kept_aside();
        Tell_about_settings_once(
            "The settings file " + Settings_file_path() + " cannot be used: " + Settings_read_problem() +
            (aside.isEmpty() ? QString() : ". It was kept as " + aside + ", and a new one is written") +
            ". The program goes on with default settings.");
    }
    return value;
}

void Write_trace(const QString& text) {
    if (!GLB_trace_on) return;
    const QString path = Program_file("trace.txt");
    QFile f(path);
    // The trace names the user's files and items: a new trace file is for the owner's eyes only.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // Tracing must never stop the program: report once and stop tracing for this run.
        g_program.GLB_trace_on = false;
        Msg_box("Cannot write the trace file (" + path + "): " + f.errorString() + ". Tracing is switched off.",
                Mb::ok_only | Mb::exclamation);
        return;
    }
    if (f.size() >= kTrace_size_limit) {
        f.close();
        g_program.GLB_trace_on = false;
        Msg_box("Trace file too large. Please delete it (" + path + ")", Mb::ok_only);
        return;
    }
    QLocale loc = Regional_locale();
    loc.setNumberOptions(QLocale::OmitGroupSeparator);
    const QString line =
        General_date_time(Now()) + " (" + loc.toString(Seconds_since_midnight(), 'f', 2) + ") - " + text + "\n";
    const QByteArray bytes = line.toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        const QString err = f.errorString();
        f.close();
        g_program.GLB_trace_on = false;
        Msg_box("Cannot write the trace file (" + path + "): " + err + ". Tracing is switched off.",
                Mb::ok_only | Mb::exclamation);
    }
}

void Show_error(int number, const QString& description) {
    Msg_box("Error " + QString::number(number) + " - " + description, Mb::ok_only);
}

void Show_error(const std::exception& e) {
    if (const auto* app = dynamic_cast<const App_error*>(&e)) {
        Show_error(app->number(), app->description());
    } else if (dynamic_cast<const std::bad_alloc*>(&e)) {
        Show_error(7, "Out of memory");
    } else {
        Show_error(51, "Internal error: " + QString::fromLocal8Bit(e.what()));
    }
}

void Set_hourglass(int on) {
    Set_wait_pointer(on == -1);
}

Hourglass_scope::Hourglass_scope() : switched_on_(!Wait_pointer_on()) {
    Set_hourglass(-1);
}

Hourglass_scope::~Hourglass_scope() {
    if (switched_on_) Set_hourglass(0);
}

void Wait_seconds(double seconds) {
    if (!(seconds > 0)) return;
    const qint64 start = Elapsed_ms();
    const double wanted_ms = seconds * 1000.0;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 passed = Elapsed_ms() - start;
        if (passed >= wanted_ms) return;
        // A short sleep between looks keeps the wait from spinning a core at full load.
        const double left = wanted_ms - passed;
        QThread::usleep(static_cast<unsigned long>(std::min(left, 2.0) * 1000));
    }
}
