#pragma once

// The answer of the default button of a message box of those buttons (buttons + icon + default button, see Mb in
// platform/dialogs.h): what a question gets when nobody can be asked.
int Default_answer(int buttons);
