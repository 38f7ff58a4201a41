/*
 * Translates a key press into a map command; the order of the tests decides which keys work with
 * modifiers held.
 */
#include "random/storm_keys.h"

Storm_key Storm_key_of(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text) {
    // The keypad flag is not among the modifiers tested, so Enter on the keypad still counts as
    // plain.
    const bool plain = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
    // The "*" of the keypad and of the main keyboard (often a shifted key) toggle once per press.
    if (text == QLatin1String("*") || (qt_key == Qt::Key_Asterisk && plain)) return Storm_key::show_content;
    // Tested before the modifiers, so Shift+Esc still works, while Ctrl+F7 falls through to none.
    if (qt_key == Qt::Key_Escape) return Storm_key::escape;
    if (qt_key == Qt::Key_F9) return Storm_key::sound;
    if (!plain) return Storm_key::none;
    switch (qt_key) {
        case Qt::Key_Menu:
            return Storm_key::window_menu;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Storm_key::enter;
        case Qt::Key_F7:
            return Storm_key::arrange_sorted;
        case Qt::Key_F8:
            return Storm_key::arrange_unsorted;
        case Qt::Key_Insert:
            return Storm_key::insert;
        case Qt::Key_F3:
            return Storm_key::find;
        default:
            return Storm_key::none;
    }
}
