#include "platform/text_fold.h"

#include <unicode/ucol.h>

#include <memory>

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

namespace {
struct Collator_closer {
    void operator()(UCollator* c) const { ucol_close(c); }
};

// The common order of letters, blind to case as the tag map's sort is. One per thread: a collator is not to be
// shared between threads.
UCollator* Letters_collator() {
    thread_local const std::unique_ptr<UCollator, Collator_closer> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UCollator, Collator_closer> c(ucol_open("", &status));
        if (U_FAILURE(status)) return std::unique_ptr<UCollator, Collator_closer>();
        ucol_setStrength(c.get(), UCOL_SECONDARY);
        return c;
    }();
    return collator.get();
}
}  // namespace

QByteArray Letters_order_key(QStringView text) {
    UCollator* collator = Letters_collator();
    if (!collator) return Fold_key(text.toString()).toUtf8();
    const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
    QByteArray key(text.size() * 3 + 8, Qt::Uninitialized);
    int n = ucol_getSortKey(collator, chars, int(text.size()), reinterpret_cast<uint8_t*>(key.data()), int(key.size()));
    if (n > key.size()) {
        key.resize(n);
        n = ucol_getSortKey(collator, chars, int(text.size()), reinterpret_cast<uint8_t*>(key.data()), n);
    }
    // Without the closing zero byte: byte order is then the letters' order, and a key that begins a longer one comes
    // first.
    key.resize(n > 0 ? n - 1 : 0);
    return key;
}

QString Letters_order_version() {
    UCollator* collator = Letters_collator();
    if (!collator) return QStringLiteral("folded");
    UVersionInfo v;
    ucol_getVersion(collator, v);
    return QStringLiteral("root secondary %1.%2.%3.%4").arg(v[0]).arg(v[1]).arg(v[2]).arg(v[3]);
}
