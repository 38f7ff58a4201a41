#pragma once

// The wait pointer of the whole program: on while long work runs. The dialog layer switches it off while a dialog is
// open and back on afterwards, so nobody switches it off by hand before a message.
void Set_wait_pointer(bool on);
bool Wait_pointer_on();
