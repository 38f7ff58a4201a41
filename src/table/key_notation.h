#pragma once

#include <QString>
#include <vector>

// One step of typing a KEYS= line of a key script: a text typed as it is, or a key chord in the X keysym names that
// the window layer's key sender takes ("Return", "ctrl+c", "shift+alt+Tab").
struct Key_step {
    enum class Kind { text, chord };
    Kind kind = Kind::text;
    QString value;
    bool operator==(const Key_step& o) const { return kind == o.kind && value == o.value; }
};

struct Key_translation {
    std::vector<Key_step> steps;
    QString error;  // not empty when the notation is broken; nothing is to be sent then
};

// Reads the keystroke notation of key scripts: characters type themselves; "~" is Enter; "+", "^" and "%" hold
// Shift, Ctrl and Alt for the next key or for a group in parentheses ("+(ab)"); "{NAME}" names a key ({ENTER},
// {TAB}, {F5}, {PGDN} ...), "{NAME n}" repeats it n times ({TAB 3}, {x 4}), and "{+}", "{^}", "{%}", "{~}", "{(}",
// "{)}", "{{}", "{}}" type the character itself.
Key_translation Translate_keys(const QString& notation);
