#pragma once

// The running program holds the database's password and the items it shows. At its start it makes itself not
// dumpable: it leaves no core dump, and no other process of the user (a debugger, a reader of /proc/<pid>/mem) may
// trace it or read its memory. With ORVANE_ALLOW_DEBUGGING=1 in its environment it stays as it was, for debugging.
// Returns whether the process is guarded so.
bool Guard_process_memory();
