#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <optional>

#include "platform/clock.h"
#include "platform/dialogs.h"

// Every test runs with its own program folder and settings file, so no test touches the user's files.
class Test_global_environment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};

// A temporary program folder and settings file, installed for the lifetime of the object.
class Temp_program_env {
public:
    Temp_program_env();
    ~Temp_program_env();
    QString folder() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.path() + "/" + name; }
    // Writes a file into the program folder (bytes as given).
    QString write_file(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
    QString old_folder_;
};

// A clock that only moves when told to.
class Fake_clock : public Clock {
public:
    explicit Fake_clock(const QDateTime& start = QDateTime(QDate(2005, 1, 1), QTime(12, 0)));
    ~Fake_clock() override;
    QDateTime now() const override { return now_; }
    qint64 elapsed_ms() const override { return elapsed_; }
    void advance_ms(qint64 ms) {
        now_ = now_.addMSecs(ms);
        elapsed_ += ms;
    }
    void set(const QDateTime& t) { now_ = t; }

private:
    QDateTime now_;
    qint64 elapsed_ = 0;
};

// Answers modal questions from a script and records what was shown.
class Scripted_answerer : public Dialog_answerer {
public:
    Scripted_answerer();
    ~Scripted_answerer() override;

    // Answers are taken in order; a question with no scripted answer gets the default (OK/first button,
    // cancel for input boxes and file dialogs) and is still recorded.
    void answer_msg(int answer) { msg_answers_.push_back(answer); }
    void answer_input(std::optional<QString> text) { input_answers_.push_back(std::move(text)); }
    void answer_file(std::optional<QString> path) { file_answers_.push_back(std::move(path)); }
    void answer_color(std::optional<QColor> c) { color_answers_.push_back(c); }
    void answer_folder(std::optional<QString> path) { folder_answers_.push_back(std::move(path)); }

    int msg_box(const Msg_request& request) override;
    std::optional<QString> input_box(const QString& prompt, const QString& title, const QString& def) override;
    std::optional<QString> file_dialog(const File_dialog_request& request) override;
    std::optional<QColor> color_dialog(const QColor& initial, const QString& title) override;
    std::optional<QString> folder_dialog(const QString& title, const QString& initial_dir) override;

    QStringList messages;  // texts of message boxes, in order
    QStringList captions;  // their captions
    QStringList prompts;   // prompts of input boxes
    std::vector<File_dialog_request> file_requests;
    QStringList color_titles;  // titles of colour dialogs, in order
    QStringList folder_starts;  // the folders folder dialogs started in, in order
    // Runs while a message box is open, as the event loop of a real one would run timers and other windows.
    std::function<void()> while_message_open;

private:
    std::deque<int> msg_answers_;
    std::deque<std::optional<QString>> input_answers_;
    std::deque<std::optional<QString>> file_answers_;
    std::deque<std::optional<QColor>> color_answers_;
    std::deque<std::optional<QString>> folder_answers_;
};

QString Fixture_path(const QString& name);

// Where the real file dialog opens for a request: in the folder to look in, with the preset name selected.
QString Preset_path(const File_dialog_request& r);

// Closes every visible top-level window. Closing one may delete others, so each is re-checked before it is closed.
void Close_visible_top_level_windows();
