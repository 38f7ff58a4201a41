#include "core/text_decoding.h"

#include <array>

namespace {

// The characters of bytes 0x80..0x9F in Windows-1252; the five bytes it leaves unassigned keep their Latin-1
// meaning, as Windows reads them.
constexpr std::array<char16_t, 32> kWindows_1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString Windows_1252_text(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char b : bytes) {
        const auto c = static_cast<unsigned char>(b);
        *out++ = QChar(c >= 0x80 && c <= 0x9F ? kWindows_1252_high[c - 0x80] : char16_t(c));
    }
    return text;
}

QString Utf8_or_windows_1252(QByteArrayView bytes, bool* windows_1252) {
    const bool utf8 = bytes.isValidUtf8();
    if (windows_1252) *windows_1252 = !utf8;
    // A byte order mark says how the text is written; it is not part of it.
    if (utf8) return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes);
    return Windows_1252_text(bytes);
}
