#pragma once

#include <QCoreApplication>
#include <QEvent>

#include "core/common.h"
#include "core/database.h"
#include "core/edition.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/shell_state.h"
#include "shell/start.h"

// The start's hooks for a test that starts the organiser for real: no tip, a due backup made at once, and a program
// end that only counts in `ended`.
inline void Prepare_real_start(int& ended) {
    Reset_edition_state(true);
    Set_program_end_handler([&ended](int) { ++ended; });
    Reset_program_end_request();
    Opening_hooks() = {};
    Opening_hooks().show_tip = [] {};
    Opening_hooks().start_backup = Make_backup_at_once;
}

// Lets the database go and closes the main window without ending the test program.
inline void Close_started_program() {
    Reset_connection_state();
    Release_database_lock();
    GLB_mdi_rebuilding = true;
    if (MDIForm1* main = Mdiform()) main->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GLB_mdi_rebuilding = false;
    Opening_hooks() = {};
}
