#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "core/collections.h"
#include "platform/dialogs.h"
#include "shell/mdiform.h"
#include "shell/shell_wiring.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"
#include "table/f_gentabx.h"

// What every test of a table window starts from: fresh collections, db open as the shared connection, the table
// windows registered, and announced changes reaching the open views as in the program.
inline void Set_up_table_windows(Temp_database& db) {
    Reset_collections_state();
    db.open_as_glb();
    Install_shell_services();
    Register_table_windows();
}

// And what it leaves: no table or main window, no registrations or dialog answers, db closed.
inline void Tear_down_table_windows(Temp_database& db) {
    Unload_all_tables();
    GLB_mdi_rebuilding = true;
    if (MDIForm1* main = Mdiform()) main->close();
    GLB_mdi_rebuilding = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Clear_window_factories();
    Reset_dialog_state();
    db.close_glb();
}

// A table window over a temporary database shared as the open one, with scripted answers to every dialog.
class Table_window_fixture : public ::testing::Test {
protected:
    void SetUp() override { Set_up_table_windows(db); }
    void TearDown() override { Tear_down_table_windows(db); }
    f_gentabx* Open(int n) {
        Open_table(n);
        return dynamic_cast<f_gentabx*>(Slot_window(View_kind::table, n));
    }
    // The messages shown, without the one about collection icons, which the test's program folder does not hold.
    QStringList Messages() const {
        QStringList out;
        for (const QString& m : answers.messages)
            if (!m.startsWith("Icon for collection")) out << m;
        return out;
    }

    Temp_program_env env;
    Scripted_answerer answers;
    Temp_database db;
};
