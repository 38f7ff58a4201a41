#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// One rule for letters: text is kept composed (NFC), and two texts are the same name when their composed forms fold
// to the same letters (every letter, not only A to Z). Folding is one letter for one: "ß" stays "ß", so "Straße"
// and "STRASSE" are two names.
QString Composed_text(const QString& text);
// The composed, case-folded form of text; Null and empty give the empty text.
QString Fold_key(const QString& text);
// Whether two texts are the same name by that rule.
bool Same_name(const QString& a, const QString& b);
// A key whose byte order is the alphabetical order of texts, without regard to case: letters with accents beside
// their base letters, as the tag map sorts its tags. Null and empty give the empty key.
QByteArray Letters_order_key(QStringView text);
// The version of that order: keys made under another version may sort otherwise and are made again.
QString Letters_order_version();
