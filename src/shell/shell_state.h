#pragma once

#include <QString>
#include <optional>

// The shell's shared state apart from the view handover and the window tables (those live with the window
// manager). Each struct has one reset that restores the values the program starts with.

// What the start-up fixes for the whole run, and what the opening of a database and the restart hand on.
struct Opening_state {
    QString Glb_comando;                    // the command line without one pair of enclosing quotes
    bool GLB_automatic_changes = true;      // timer-driven changes of maps and random views are allowed
    bool GLB_project_file_present = false;  // a development copy: the source project file lies in the program folder
    bool GLB_recompilation_needed = false;  // that project file is newer than the executable beside it
    int GLB_screen_class = 3;               // 1..3 by screen height
    QString GLB_next_db_path;               // a database the next opening takes without asking (Rename database)
    bool GLB_db_already_open = false;       // the database was opened while another instance held it
    bool GLB_restarting = false;            // a restart is under way; the one-second timer stays idle meanwhile
    // The password dialog's answer once it has closed: the trimmed password (maybe empty), kChange_database, or
    // nullopt after Cancel. Outside the dialog it holds the password the open database was opened with; never log
    // or store it.
    std::optional<QString> GLB_password_entered;
};
extern Opening_state g_opening;
void Reset_opening_state();

inline auto& Glb_comando = g_opening.Glb_comando;
inline auto& GLB_automatic_changes = g_opening.GLB_automatic_changes;
inline auto& GLB_project_file_present = g_opening.GLB_project_file_present;
inline auto& GLB_recompilation_needed = g_opening.GLB_recompilation_needed;
inline auto& GLB_screen_class = g_opening.GLB_screen_class;
inline auto& GLB_next_db_path = g_opening.GLB_next_db_path;
inline auto& GLB_db_already_open = g_opening.GLB_db_already_open;
inline auto& GLB_restarting = g_opening.GLB_restarting;
inline auto& GLB_password_entered = g_opening.GLB_password_entered;

// The main window and the inactivity lock.
struct Main_window_state {
    bool GLB_mdiform_open = false;    // the main window is loaded
    bool GLB_mdi_rebuilding = false;  // its unload belongs to a rebuild and does not end the program
    QString GLB_background_image;     // path of the background picture, "" for none
    // True only while the views refresh after a whole category was deleted: a map left empty then closes.
    bool GLB_deleting_category = false;
};
extern Main_window_state g_main_window;
void Reset_main_window_state();

inline auto& GLB_mdiform_open = g_main_window.GLB_mdiform_open;
inline auto& GLB_mdi_rebuilding = g_main_window.GLB_mdi_rebuilding;
inline auto& GLB_background_image = g_main_window.GLB_background_image;
inline auto& GLB_deleting_category = g_main_window.GLB_deleting_category;

// Values the shell's small dialogs take and leave.
struct Dialog_state {
    QString GLB_msgbox_text;  // the text the text window shows
    // The folder chosen last in the folder picker, which alone writes it (shell/folder_picker.h); read through
    // Selected_dir.
    QString GLB_selected_dir;
    // "Show cancel" before the please-wait box loads asks for its Cancel button; the button leaves "Cancel
    // pressed". Callers set it back to "" when they finish.
    QString GLB_please_wait_mode;
    // True while a click or Esc on the please-wait box may abort the caller's operation; the abort clears it.
    bool GLB_please_wait_closable = false;
    // True while the map chooser is shown.
    bool GLB_select_map_open = false;
};
extern Dialog_state g_dialogs;
void Reset_dialog_state();
const QString& Selected_dir();

inline auto& GLB_msgbox_text = g_dialogs.GLB_msgbox_text;
inline const auto& GLB_please_wait_mode = g_dialogs.GLB_please_wait_mode;
inline auto& GLB_please_wait_closable = g_dialogs.GLB_please_wait_closable;
inline auto& GLB_select_map_open = g_dialogs.GLB_select_map_open;
