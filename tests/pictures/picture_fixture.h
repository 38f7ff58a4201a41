#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLockFile>
#include <QMap>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

#include "core/program_state.h"
#include "pictures/form_fs.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "platform/program_folder.h"
#include "platform/random_source.h"
#include "platform/settings_store.h"
#include "shell/shell_state.h"
#include "shell/start.h"
#include "shell/view_registry.h"
#include "shell/viewer_services.h"
#include "support/test_env.h"
#include "viewer/f_start.h"
#include "viewer/viewer_lists.h"

// A 2 x 1 GIF (Qt writes no GIF files).
inline constexpr unsigned char kTiny_gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x02, 0x00, 0x01, 0x00, 0x80, 0x00,
                                              0x00, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0x2c, 0x00, 0x00, 0x00, 0x00,
                                              0x02, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x0a, 0x00, 0x3b};

// Until no full-screen window waits for a picture decoded on a worker thread or has the picture's setting still to
// write (at most 10 s).
inline void Wait_for_full_screen_pictures() {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool waiting = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (const auto* fs = qobject_cast<form_fs*>(w))
                waiting = waiting || fs->waiting_for_picture() || fs->last_picture_pending();
        if (!waiting || clock.elapsed() > 10000) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    QCoreApplication::processEvents();
}

// Holds the settings file's lock, as another instance of the program writing its settings would: writes of the
// file wait meanwhile. Should the window's thread wait for one, the lock goes after 10 s so that the test ends, and
// released_by_watchdog() says so.
class Held_settings_lock {
public:
    Held_settings_lock() : lock_(Settings_file_path() + ".lock") {
        QDir().mkpath(QFileInfo(Settings_file_path()).path());
        held_ = lock_.tryLock(0);
        watchdog_.reset(QThread::create([this] {
            if (finished_.tryAcquire(1, 10000)) return;
            forced_ = true;
            lock_.unlock();
        }));
        watchdog_->start();
    }
    ~Held_settings_lock() { release(); }
    bool held() const { return held_; }
    bool released_by_watchdog() const { return forced_; }
    void release() {
        if (!watchdog_) return;
        finished_.release();
        watchdog_->wait();
        watchdog_.reset();
        if (!forced_) lock_.unlock();
    }

private:
    QLockFile lock_;
    bool held_ = false;
    QSemaphore finished_;
    std::atomic<bool> forced_{false};
    std::unique_ptr<QThread> watchdog_;
};

// The image viewer's services and windows (its panel, its thumbnail sheet) for one test; afterwards the picture
// windows run without them again, as the other tests expect.
struct Image_viewer_for_test {
    Image_viewer_for_test() { Register_viewer_windows(); }
    ~Image_viewer_for_test() {
        Set_show_running(false);
        Close_visible_top_level_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Register_single_window(Single_kind::viewer_panel, nullptr);
        Register_single_window(Single_kind::thumbnails, nullptr);
        Set_viewer_services(nullptr);
        Reset_viewer_panel_state();
    }
    Image_viewer_for_test(const Image_viewer_for_test&) = delete;
    Image_viewer_for_test& operator=(const Image_viewer_for_test&) = delete;
};

// The picture windows' tests: a program folder of their own, scripted dialogs, the program's end recorded instead
// of done, and every window and the viewer's state gone afterwards.
class Picture_test : public ::testing::Test {
protected:
    void SetUp() override {
        Set_program_end_handler([this](int code) { ends.push_back(code); });
        Reset_program_end_request();
        Reset_picture_state();
        Reset_main_window_state();
        Reset_dialog_state();
        Reset_program_state();
        Random().seed(7);
    }
    void TearDown() override {
        // A show still running would ask whether to save its list as its window closes.
        Set_show_running(false);
        Close_visible_top_level_windows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Reset_main_window_state();
        Reset_picture_state();
        Reset_dialog_state();
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
        Remove_private_temp_folder();
    }
    // A one-colour picture of w x h pixels in the program folder; its path.
    QString Picture(const QString& name, int w = 40, int h = 30) {
        const QString path = env.file(name);
        QDir().mkpath(QFileInfo(path).path());
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(40, 100, 200));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Every file under the program folder (the settings file among them, its writes done) with its bytes.
    QMap<QString, QByteArray> Files_now() const {
        Settings_wait_for_writes();
        QMap<QString, QByteArray> files;
        QDirIterator it(env.folder(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            files[f.fileName()] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
        return files;
    }

    Temp_program_env env;
    Scripted_answerer answers;
    std::vector<int> ends;
};
