#include "platform/text_fold.h"

namespace {
bool Is_ascii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}
}  // namespace

QString Composed_text(const QString& text) {
    if (Is_ascii(text)) return text;
    return text.normalized(QString::NormalizationForm_C);
}

QString Fold_key(const QString& text) {
    if (Is_ascii(text)) return text.toLower();
    // A folded letter may take a form that composes otherwise (a capital with two marks).
    return Composed_text(Composed_text(text).toCaseFolded());
}

bool Same_name(const QString& a, const QString& b) {
    return Fold_key(a) == Fold_key(b);
}
