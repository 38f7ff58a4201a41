#pragma once

class QWidget;

// The window a dialog of the program stands over: the one given to Set_dialog_parent or the active window, when it
// is shown and not marked below; nullptr when there is none. The dialogs of platform/dialogs.h take it; a window of
// the program's own that Exec_modal runs should be built on it too. Should that window be deleted while the dialog
// waits, the dialog leaves it and stands on by itself until it is answered.
QWidget* Dialog_parent();
// Marks a window that never carries a dialog (the please-wait box, which goes away on its own).
void Never_a_dialog_parent(QWidget* window);
