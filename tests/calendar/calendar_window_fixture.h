#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>

#include "calendar/calendar_commands.h"
#include "calendar/due_check.h"
#include "calendar/f_calendar.h"
#include "calendar/start_day.h"
#include "core/collections.h"
#include "core/utils.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/window_manager.h"
#include "support/test_db.h"
#include "support/test_env.h"

// What every test of the calendar window starts from: an English (UK) locale, fresh collections, start day and due
// check, the standard screen, db open as the shared connection and the calendar's services.
inline void Set_up_calendar_window(Temp_database& db) {
    Set_regional_locale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    Reset_collections_state();
    Reset_calendar_start_day();
    Reset_due_check_state();
    GLB_screen_class = 3;
    db.open_as_glb();
    Register_calendar_services();
}

// And what it leaves: no calendar or main window, no registrations, commands or dialog answers, db closed.
inline void Tear_down_calendar_window(Temp_database& db) {
    Unload_single_window(Single_kind::calendar);
    GLB_mdi_rebuilding = true;
    if (MDIForm1* main = Mdiform()) main->close();
    GLB_mdi_rebuilding = false;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Clear_window_factories();
    Set_calendar_commands({});
    Reset_dialog_state();
    db.close_glb();
    GLB_screen_class = 3;
    Reset_regional_locale();
}
