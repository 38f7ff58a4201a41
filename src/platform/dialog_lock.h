#pragma once

class QWidget;

// Notes that the inactivity lock hid this window. Hiding a modal dialog ends its exec(); a dialog of the dialog layer
// that the unlock shows again waits once more, with what it holds, for the user's own answer.
void Note_hidden_by_lock(QWidget& window);
