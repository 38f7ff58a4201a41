/*
 * Checks how a key, its modifiers and its typed text become a map command, with none leaving the
 * key to the hot keys.
 */
#include "random/storm_keys.h"

#include <gtest/gtest.h>

namespace {

// Shift takes the meaning from Menu, F7 and Insert, but F9 works with Shift or Ctrl too. The
// keypad flag must not count as such a modifier, or Enter on the keypad would be lost. The
// asterisk is accepted from the keypad and with Shift.
TEST(Storm_keys, EachKeyDoesWhatTheMapSaysOrGoesToTheHotKeys) {
    const auto none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        Storm_key expected;
    } cases[] = {
        {Qt::Key_Menu, none, "", Storm_key::window_menu},
        {Qt::Key_Menu, shift, "", Storm_key::none},
        {Qt::Key_Asterisk, Qt::KeypadModifier, "*", Storm_key::show_content},
        {Qt::Key_Asterisk, shift, "*", Storm_key::show_content},
        {Qt::Key_Return, none, "\r", Storm_key::enter},
        {Qt::Key_Enter, Qt::KeypadModifier, "\r", Storm_key::enter},
        {Qt::Key_Return, ctrl, "", Storm_key::none},
        {Qt::Key_F7, none, "", Storm_key::arrange_sorted},
        {Qt::Key_F7, shift, "", Storm_key::none},
        {Qt::Key_F8, none, "", Storm_key::arrange_unsorted},
        {Qt::Key_F9, none, "", Storm_key::sound},
        {Qt::Key_F9, shift, "", Storm_key::sound},
        {Qt::Key_F9, ctrl, "", Storm_key::sound},
        {Qt::Key_Insert, none, "", Storm_key::insert},
        {Qt::Key_Insert, shift, "", Storm_key::none},
        {Qt::Key_F3, none, "", Storm_key::find},
        {Qt::Key_Escape, none, "\x1b", Storm_key::escape},
        {Qt::Key_A, ctrl, "\x01", Storm_key::none},
        {Qt::Key_F4, none, "", Storm_key::none},
    };
    for (const auto& c : cases) {
        // The rows have no names, so a failure prints the key and modifiers to tell which one it
        // was.
        EXPECT_EQ(Storm_key_of(c.key, c.modifiers, QString::fromLatin1(c.text)), c.expected)
            << "key " << c.key << " modifiers " << c.modifiers.toInt();
    }
}

}  // namespace
