#pragma once

class QPlainTextEdit;

// Tab and Shift+Tab in a multi-line text box move the focus to the next and previous control, as in every other box
// of the program, so that a window can be gone through by the keyboard alone; Ctrl+Tab types a tab character into a
// box that can be written (elsewhere it stays the key that goes to the next window).
void Tab_moves_focus(QPlainTextEdit* box);
