#pragma once

// What the program does between making its application object and its start proper: what an earlier run left in
// its private temporary folder goes, every window gets the program's icon, the raw arguments are kept, and the shell
// and every view subsystem register themselves. The benchmark of the start runs it as the program does.
void Prepare_program(int argc, char** argv);
