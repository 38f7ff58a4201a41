/*
 * Holds the single state object that the header's GLB_ references are bound to.
 */
#include "core/program_state.h"

Program_state g_program;

void Reset_program_state() {
    // Assigns into the existing object, so those references stay valid and read the defaults.
    g_program = Program_state{};
}

void Set_trace_on(bool on) {
    g_program.GLB_trace_on = on;
}

void Set_frame_measures(int extra_width, int extra_height, int nonclient_width, int nonclient_height) {
    g_program.GLB_extra_width = extra_width;
    g_program.GLB_extra_height = extra_height;
    g_program.GLB_nonclient_width = nonclient_width;
    g_program.GLB_nonclient_height = nonclient_height;
}
