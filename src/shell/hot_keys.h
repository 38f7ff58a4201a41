#pragma once

#include <QString>
#include <Qt>

class QKeyEvent;
class QWidget;

// The modifier mask of the key handlers.
constexpr int kShift_mask = 1;
constexpr int kCtrl_mask = 2;
constexpr int kAlt_mask = 4;

// The key code the key handlers work with for a Qt key: letters and digits as their upper-case character, F1.. as
// 112.., the ALT key 18 and so on; any other key 255. -1 for a key event that names no key at all.
int Hot_key_code(int qt_key);
int Hot_key_shift(Qt::KeyboardModifiers modifiers);

// The keys that work in every window. Sets key_code to 0 when it took the key, so that the calling window ignores
// it; any other key is left as it is.
void Global_hot_keys(int shift, int& key_code);
// The same for a Qt key or key event; true when the key was taken. While a text box has the focus, the keys it has
// for its own text (select all, undo, redo, cut, copy, paste) are left to it.
bool Global_hot_keys(Qt::KeyboardModifiers modifiers, int qt_key);
bool Global_hot_keys(const QKeyEvent* event);

// Gives every key press in the window, before the control with the focus sees it, to the program-wide hot keys;
// a key they take goes no further. For windows without keys of their own.
void Pass_keys_to_hot_keys(QWidget* window);

// The list of hot keys as the text window shows it.
QString Hot_keys_text();
void Show_hot_keys();

// Asks for a search text and shows the map list of the maps whose name contains it.
void Find_map();
