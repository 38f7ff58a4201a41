#pragma once

#include <QString>
#include <Qt>

// What a key does in a random map. The first rule that fits applies; a key that is not the map's goes on to the
// program-wide hot keys.
enum class Storm_key {
    none,              // to the program-wide hot keys
    window_menu,       // the context-menu key: the window's menu
    show_content,      // "*" of either keyboard: captions show the content or the title
    enter,             // one tick of the motion at once, then to the hot keys
    arrange_sorted,    // F7
    arrange_unsorted,  // F8
    sound,             // F9, with any modifier
    insert,            // Insert: a new item
    find,              // F3: find a tag
    escape,            // Esc: silence, then pause, then close
};

Storm_key Storm_key_of(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text);
