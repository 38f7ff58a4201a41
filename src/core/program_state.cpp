#include "core/program_state.h"

Program_state g_program;

void Reset_program_state() {
    g_program = Program_state{};
}
