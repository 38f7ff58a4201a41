/*
 * Gives tests a program folder, settings file, clock and dialog answers of their own in place of
 * the real ones. Test_global_environment sets folder and settings for the whole run;
 * Temp_program_env replaces them for its lifetime and then goes back. Fake_clock and
 * Scripted_answerer install themselves on construction and uninstall on destruction, and the
 * answerer notes a request before it takes the next queued answer.
 */
#include "support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include "platform/program_folder.h"
#include "platform/settings_store.h"

namespace {
// Null before SetUp and after TearDown; the destructor of Temp_program_env tests for that.
QTemporaryDir* g_global_dir = nullptr;
}

void Test_global_environment::SetUp() {
    // Every question is asked before a transaction begins: one asked inside fails the test that asked it.
    Set_dialog_in_transaction_handler([](const QString& what) {
        ADD_FAILURE() << "A dialog opened while a transaction was open: " << what.toStdString();
    });
    g_global_dir = new QTemporaryDir;
    Set_program_folder(g_global_dir->path());
    Set_settings_file(g_global_dir->path() + "/settings/orvane.ini");
}

// The run's program folder goes with the run: each test process would otherwise leave one behind in /tmp.
void Test_global_environment::TearDown() {
    delete g_global_dir;
    g_global_dir = nullptr;
}

// The old folder is read in the initialiser, before the body sets the new one.
Temp_program_env::Temp_program_env() : old_folder_(Program_folder()) {
    Set_program_folder(dir_.path());
    Set_settings_file(dir_.path() + "/settings/orvane.ini");
}

Temp_program_env::~Temp_program_env() {
    Set_program_folder(old_folder_);
    Set_settings_file(g_global_dir ? g_global_dir->path() + "/settings/orvane.ini" : QString());
}

QString Temp_program_env::write_file(const QString& name, const QByteArray& bytes) const {
    const QString path = file(name);
    // name may hold subfolders, which are made here.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

Fake_clock::Fake_clock(const QDateTime& start) : now_(start) {
    Set_clock(this);
}
Fake_clock::~Fake_clock() {
    Set_clock(nullptr);
}

Scripted_answerer::Scripted_answerer() {
    Set_dialog_answerer(this);
}
Scripted_answerer::~Scripted_answerer() {
    Set_dialog_answerer(nullptr);
}

int Scripted_answerer::msg_box(const Msg_request& request) {
    messages << request.text;
    captions << request.caption;
    // Runs before the queue is looked at, so an answer queued meanwhile can serve this very
    // message.
    if (while_message_open) while_message_open();
    if (msg_answers_.empty()) {
        // Without a queued answer the low three bits of buttons alone decide; flags in higher bits
        // do not change the case chosen.
        switch (request.buttons & 0x7) {
            case Mb::yes_no:
            case Mb::yes_no_cancel:
                return Mb::yes;
            case Mb::abort_retry_ignore:
                return Mb::abort;
            case Mb::retry_cancel:
                return Mb::retry;
            default:
                return Mb::ok;
        }
    }
    const int a = msg_answers_.front();
    msg_answers_.pop_front();
    return a;
}

std::optional<QString> Scripted_answerer::input_box(const QString& prompt, const QString&, const QString&) {
    prompts << prompt;
    // An empty queue gives nullopt and does not fail the test; the file, colour and folder dialogs
    // do the same.
    if (input_answers_.empty()) return std::nullopt;
    auto a = input_answers_.front();
    input_answers_.pop_front();
    return a;
}

std::optional<QString> Scripted_answerer::file_dialog(const File_dialog_request& request) {
    file_requests.push_back(request);
    if (file_answers_.empty()) return std::nullopt;
    auto a = file_answers_.front();
    file_answers_.pop_front();
    return a;
}

std::optional<QColor> Scripted_answerer::color_dialog(const QColor&, const QString& title) {
    color_titles << title;
    if (color_answers_.empty()) return std::nullopt;
    auto a = color_answers_.front();
    color_answers_.pop_front();
    return a;
}

std::optional<QString> Scripted_answerer::folder_dialog(const QString&, const QString& initial_dir) {
    folder_starts << initial_dir;
    if (folder_answers_.empty()) return std::nullopt;
    auto a = folder_answers_.front();
    folder_answers_.pop_front();
    return a;
}

QString Fixture_path(const QString& name) {
    return QStringLiteral(ORVANE_FIXTURES_DIR) + "/" + name;
}

void Close_visible_top_level_windows() {
    // Closing one window may delete others, so the list is taken first, and a QPointer turns null
    // when its window has gone.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) windows << w;
    for (const QPointer<QWidget>& w : windows)
        if (w && w->isVisible()) w->close();
}

QString Preset_path(const File_dialog_request& r) {
    // A missing folder fails the test, but the path is still returned.
    EXPECT_TRUE(QFileInfo(r.initial_dir).isDir()) << r.initial_dir.toStdString();
    return r.initial_dir + "/" + r.file_name;
}
