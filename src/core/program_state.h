#pragma once

// Program-wide measures and flags that core services and every window read.
struct Program_state {
    // Tracing is on while "trace.flg" lies in the program folder (set at start-up); Write_trace switches it off for
    // the rest of the run when "trace.txt" has grown too large or cannot be written.
    bool GLB_trace_on = false;
    // True while an input box asks for an item's new title; timers of maps and random views stay idle meanwhile.
    bool GLB_input_box_open = false;
    // True while a looping sound that running an item started may still be playing; Esc handlers then call
    // Stop_sound.
    bool GLB_sound_playing = false;
    // True while a synchronisation writes its collection or a CSV import runs: they let window messages through
    // while their transaction is open, and the one-second timer (inactivity lock, due items) waits meanwhile.
    bool GLB_exchange_running = false;
    // Window-frame measures in twips, taken once at start-up by the shell: the excess of a sizable window's frame
    // over 405 (height) and 120 (width), and the whole non-client sizes (405 + extra height, 120 + extra width).
    int GLB_extra_height = 0;
    int GLB_extra_width = 0;
    int GLB_nonclient_height = 405;
    int GLB_nonclient_width = 120;
};
extern Program_state g_program;
void Reset_program_state();

inline auto& GLB_trace_on = g_program.GLB_trace_on;
inline auto& GLB_input_box_open = g_program.GLB_input_box_open;
inline const auto& GLB_sound_playing = g_program.GLB_sound_playing;
inline auto& GLB_exchange_running = g_program.GLB_exchange_running;
inline auto& GLB_extra_height = g_program.GLB_extra_height;
inline auto& GLB_extra_width = g_program.GLB_extra_width;
inline auto& GLB_nonclient_height = g_program.GLB_nonclient_height;
inline auto& GLB_nonclient_width = g_program.GLB_nonclient_width;
