/*
 * Gives the item window tests a running main window and puts the global state back afterwards.
 * SetUp installs the hooks and opens the database before it loads the main window; TearDown closes
 * the windows first and removes the hooks last. Tests call Flush after closing a window, then look
 * at the row or the remaining editors.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <vector>

#include "core/database.h"
#include "core/desktop_open.h"
#include "core/text_export.h"
#include "items/f_edit.h"
#include "items/items_registration.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/shell_wiring.h"
#include "shell/start.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"

// The item windows inside a main window on a test database; dialogs answered by script, the desktop's opener
// recorded.
class Item_window_test : public ::testing::Test {
protected:
    void SetUp() override {
        Set_program_end_handler([](int) {});
        Install_shell_services();
        Register_item_windows();
        db.open_as_glb();
        // The launcher captures this fixture, so TearDown must clear it before the fixture is
        // destroyed.
        Set_desktop_launcher([this](const QUrl& url, std::function<void(bool)> done) {
            opened << url;
            done(true);
        });
        Load_mdiform()->resize(1200, 900);
        Mdiform()->show();
        Flush();
    }
    void TearDown() override {
        // Answers No in advance, for editors a failed test leaves open with unsaved text.
        for (int i = 0; i < 4; ++i) answers.answer_msg(Mb::no);
        Close_all_windows();
        Close_all_windows();
        GLB_mdi_rebuilding = true;
        if (MDIForm1* main = Mdiform()) main->close();
        Flush();
        GLB_mdi_rebuilding = false;
        Set_desktop_launcher(nullptr);
        Set_program_end_handler(nullptr);
        Reset_program_end_request();
    }
    static void Flush() {
        QCoreApplication::processEvents();
        // processEvents alone does not deliver deferred deletes; without this line a QPointer to a
        // closed window could stay set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString Field(qint64 nr, const QString& name) {
        const auto rs = GLB_database->OpenRecordset("select " + name + " from repos where item_nr = ?", {nr});
        // "(gone)" tells a missing row from an empty or Null value.
        return rs->Eof() ? QStringLiteral("(gone)") : rs->Field(name).toString();
    }
    static std::vector<f_edit*> Editors() {
        std::vector<f_edit*> found;
        // Slots count from 1; qobject_cast turns an empty slot into null, which is skipped.
        for (int slot = 1; slot <= kEdit_slots; ++slot)
            if (auto* e = qobject_cast<f_edit*>(Slot_window(View_kind::edit, slot))) found.push_back(e);
        return found;
    }
    static QString Export_text() {
        QFile f(Export_file_path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
    QList<QUrl> opened;
};
