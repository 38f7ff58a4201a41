/*
 * Turns a line of keystroke notation into an ordered list of texts and key chords, in one pass
 * from left to right. Each turn of the reading takes the modifier signs at the current position
 * and then one character, one braced key or one group, which reads its contents by the same
 * method. Plain characters gather in a pending text that is closed when a chord comes or the input
 * ends, so the steps keep the typing order. The first error stops the reading, and the steps
 * gathered so far are dropped with it.
 */
#include "table/key_notation.h"

#include <QHash>
#include <QStringList>

namespace {

// The names stand in upper case because the lookup converts the braced name first: {enter},
// {Enter} and {ENTER} all give "Return". A new name written here in lower case would never be
// found.
const QHash<QString, QString>& Named_keys() {
    static const QHash<QString, QString> keys = [] {
        QHash<QString, QString> k = {
            {"BACKSPACE", "BackSpace"},
            {"BS", "BackSpace"},
            {"BKSP", "BackSpace"},
            {"BREAK", "Break"},
            {"CAPSLOCK", "Caps_Lock"},
            {"DELETE", "Delete"},
            {"DEL", "Delete"},
            {"DOWN", "Down"},
            {"END", "End"},
            {"ENTER", "Return"},
            {"ESC", "Escape"},
            {"HELP", "Help"},
            {"HOME", "Home"},
            {"INSERT", "Insert"},
            {"INS", "Insert"},
            {"LEFT", "Left"},
            {"NUMLOCK", "Num_Lock"},
            {"PGDN", "Next"},
            {"PGUP", "Prior"},
            {"PRTSC", "Print"},
            {"RIGHT", "Right"},
            {"SCROLLLOCK", "Scroll_Lock"},
            {"TAB", "Tab"},
            {"UP", "Up"},
            {"ADD", "KP_Add"},
            {"SUBTRACT", "KP_Subtract"},
            {"MULTIPLY", "KP_Multiply"},
            {"DIVIDE", "KP_Divide"},
        };
        for (int i = 1; i <= 16; ++i) k.insert(QStringLiteral("F%1").arg(i), QStringLiteral("F%1").arg(i));
        return k;
    }();
    return keys;
}

// The keysym of a character typed with a modifier held.
QString Keysym_of(QChar c) {
    // A character absent from this table, such as an accented letter, gives an empty string, which
    // type_char reports as an error.
    static const QHash<QChar, QString> names = {
        {' ', "space"},        {'+', "plus"},       {'^', "asciicircum"}, {'%', "percent"},     {'~', "asciitilde"},
        {'(', "parenleft"},    {')', "parenright"}, {'{', "braceleft"},   {'}', "braceright"},  {'[', "bracketleft"},
        {']', "bracketright"}, {'-', "minus"},      {'=', "equal"},       {',', "comma"},       {'.', "period"},
        {'/', "slash"},        {'\\', "backslash"}, {';', "semicolon"},   {'\'', "apostrophe"}, {'`', "grave"},
        {'*', "asterisk"},     {'#', "numbersign"}, {'!', "exclam"},      {'@', "at"},          {'$', "dollar"},
        {'&', "ampersand"},    {'_', "underscore"}, {':', "colon"},       {'"', "quotedbl"},    {'<', "less"},
        {'>', "greater"},      {'?', "question"},   {'|', "bar"},
    };
    // The case of a letter adds no Shift: "^C" becomes "ctrl+c", the same as "^c".
    if (c.isLetterOrNumber() && c.unicode() < 128) return QString(c).toLower();
    return names.value(c);
}

class Reader {
public:
    explicit Reader(const QString& s) : s_(s) {}

    // The loop ends because each read_one either moves the position on or sets the error. The last
    // flush is needed for text that no chord follows.
    Key_translation run() {
        while (i_ < s_.size() && error_.isEmpty()) read_one({});
        if (!error_.isEmpty()) return {{}, error_};
        flush();
        return {std::move(steps_), {}};
    }

private:
    void flush() {
        if (!text_.isEmpty()) steps_.push_back({Key_step::Kind::text, std::exchange(text_, QString())});
    }
    void chord(const QStringList& mods, const QString& key) {
        // Text typed before the chord must become a step first: "ab~c" gives the text "ab", the
        // chord "Return", then the text "c".
        flush();
        steps_.push_back({Key_step::Kind::chord, (mods + QStringList{key}).join('+')});
    }
    void type_char(const QStringList& mods, QChar c) {
        if (mods.isEmpty()) {
            text_ += c;
            return;
        }
        const QString sym = Keysym_of(c);
        if (sym.isEmpty()) {
            error_ = QStringLiteral("The key \"%1\" cannot be typed with Shift, Ctrl or Alt.").arg(c);
            return;
        }
        chord(mods, sym);
    }

    // One key, a braced key or a group, with the modifiers held before it.
    void read_one(QStringList mods) {
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            const QString mod = c == '+' ? "shift" : c == '^' ? "ctrl" : c == '%' ? "alt" : QString();
            if (mod.isEmpty()) break;
            // A repeated sign counts once, and the order is that of first writing: "^+^a" gives
            // "ctrl+shift+a".
            if (!mods.contains(mod)) mods << mod;
            ++i_;
        }
        if (i_ >= s_.size()) {
            if (!mods.isEmpty()) error_ = QStringLiteral("A Shift, Ctrl or Alt sign ends the keys without a key.");
            return;
        }
        const QChar c = s_[i_];
        if (c == '~') {
            ++i_;
            chord(mods, "Return");
        } else if (c == '(') {
            ++i_;
            // Without a modifier a parenthesis has no meaning here; one to be typed is written
            // "{(}".
            if (mods.isEmpty()) {
                error_ = QStringLiteral("A group in parentheses needs Shift, Ctrl or Alt before it.");
                return;
            }
            while (i_ < s_.size() && s_[i_] != ')' && error_.isEmpty()) read_one(mods);
            if (i_ >= s_.size()) {
                if (error_.isEmpty()) error_ = QStringLiteral("A group in parentheses is not closed.");
                return;
            }
            // Each member of the group started from its own copy of the modifiers, so "+(a^bc)"
            // gives "shift+a", "shift+ctrl+b", "shift+c".
            ++i_;
        } else if (c == ')') {
            error_ = QStringLiteral("A closing parenthesis has no group.");
        } else if (c == '{') {
            braced(mods);
        } else if (c == '}') {
            error_ = QStringLiteral("A closing brace has no opening one.");
        } else {
            ++i_;
            type_char(mods, c);
        }
    }

    void braced(const QStringList& mods) {
        // "{}}" names the closing brace itself.
        qsizetype end = s_.indexOf('}', i_ + 2);
        // A closing brace right after the opening one counts only when another follows it. "{}"
        // and "{}a}" are therefore refused as not closed, although the second has a later brace.
        if (i_ + 1 < s_.size() && s_[i_ + 1] == '}') end = i_ + 2 < s_.size() && s_[i_ + 2] == '}' ? i_ + 2 : -1;
        if (end < 0) {
            error_ = QStringLiteral("A brace is not closed.");
            return;
        }
        QString inside = s_.mid(i_ + 1, end - i_ - 1);
        i_ = end + 1;
        int repeat = 1;
        const qsizetype blank = inside.lastIndexOf(' ');
        // A blank in first place is the key itself, not the separator of a count: "{ }" types one
        // space, and "{  3}" with two blanks types three.
        if (blank > 0) {
            bool ok = false;
            repeat = inside.mid(blank + 1).toInt(&ok);
            // Zero is allowed and yields no step; the upper limit bounds how many steps one short
            // brace can produce.
            if (!ok || repeat < 0 || repeat > 1000) {
                error_ = QStringLiteral("The count in {%1} is not a number from 0 to 1000.").arg(inside);
                return;
            }
            inside = inside.left(blank);
        }
        // A single character bypasses the names and is taken literally, signs included: "{+}" adds
        // "+" to the text, "^{+}" gives "ctrl+plus", and "{x 4}" adds "xxxx" to the text instead
        // of four chords.
        if (inside.size() == 1) {
            for (int n = 0; n < repeat && error_.isEmpty(); ++n) type_char(mods, inside[0]);
            return;
        }
        const QString key = Named_keys().value(inside.toUpper());
        if (key.isEmpty()) {
            error_ = QStringLiteral("Unknown key {%1}.").arg(inside);
            return;
        }
        // A named key is a chord even without modifiers: "{TAB 3}" gives three separate "Tab"
        // steps.
        for (int n = 0; n < repeat; ++n) chord(mods, key);
    }

    // Held by reference, so the notation must outlive the reader; Translate_keys uses it up within
    // one expression.
    const QString& s_;
    qsizetype i_ = 0;
    QString text_;
    QString error_;
    std::vector<Key_step> steps_;
};

}  // namespace

Key_translation Translate_keys(const QString& notation) {
    return Reader(notation).run();
}
