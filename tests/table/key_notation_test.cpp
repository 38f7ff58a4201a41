/*
 * Checks how Translate_keys turns a string of key notation into a list of steps, each of them text
 * or a chord. One table pairs a notation with its expected steps, and Written flattens a
 * translation into a string so that the two compare as text. A translation that carries an error
 * flattens to one fixed word, so the wording of the message and any steps beside it stay untested.
 */
#include "table/key_notation.h"

#include <gtest/gtest.h>

namespace {

// Steps written compactly: text steps as they are, chords between angle brackets.
QString Written(const Key_translation& t) {
    if (!t.error.isEmpty()) return "error";
    QString out;
    // Neighbouring text steps run together here, so the "xxxx" of {x 4} does not tell whether it
    // came as one step or as four.
    for (const Key_step& s : t.steps) out += s.kind == Key_step::Kind::text ? s.value : "<" + s.value + ">";
    return out;
}

TEST(Translate_keys, NotationOfKeyScripts) {
    struct Case {
        const char* keys;
        const char* steps;
    };
    const Case cases[] = {
        {"hello", "hello"},
        {"", ""},
        {"ab~", "ab<Return>"},
        {"{ENTER}", "<Return>"},
        {"{enter}", "<Return>"},
        {"{TAB 3}", "<Tab><Tab><Tab>"},
        {"{x 4}", "xxxx"},
        {"{TAB 0}", ""},
        {"^c", "<ctrl+c>"},
        {"^C", "<ctrl+c>"},
        {"+a", "<shift+a>"},
        {"%{F4}", "<alt+F4>"},
        {"^+{END}", "<ctrl+shift+End>"},
        {"+(ab)c", "<shift+a><shift+b>c"},
        {"^(+a)", "<ctrl+shift+a>"},
        {"{+}{^}{%}{~}", "+^%~"},
        {"{(}{)}{{}{}}", "(){}"},
        {"a{}}b", "a}b"},
        {"^{+}", "<ctrl+plus>"},
        {"{PGDN}{PGUP}{BS}{DEL}{ESC}", "<Next><Prior><BackSpace><Delete><Escape>"},
        {"{F12}", "<F12>"},
        {"user@example.org", "user@example.org"},
        {"1 2", "1 2"},
        // Broken notation sends nothing.
        {"{ENTER", "error"},
        {"a}", "error"},
        {"{NOSUCHKEY}", "error"},
        {"{TAB x}", "error"},
        {"{TAB 99999}", "error"},
        {"+", "error"},
        {"+(ab", "error"},
        {"(ab)", "error"},
        {"a)", "error"},
    };
    for (const Case& c : cases) EXPECT_EQ(Written(Translate_keys(c.keys)), QString(c.steps)) << c.keys;
}

}  // namespace
