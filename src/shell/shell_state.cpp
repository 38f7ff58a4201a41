/*
 * Holds the shell's shared state; resets assign into the existing objects, so the header's
 * reference aliases stay valid.
 */
#include "shell/shell_state.h"

Opening_state g_opening;
Main_window_state g_main_window;
Dialog_state g_dialogs;

void Reset_opening_state() {
    g_opening = Opening_state{};
}

void Reset_main_window_state() {
    g_main_window = Main_window_state{};
}

const QString& Selected_dir() {
    return g_dialogs.GLB_selected_dir;
}

void Reset_dialog_state() {
    g_dialogs = Dialog_state{};
}
