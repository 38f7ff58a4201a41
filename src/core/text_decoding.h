#pragma once

#include <QByteArrayView>
#include <QString>

// Text of a file written on any system: the bytes read as UTF-8 when they are valid UTF-8, else as Windows-1252 (the
// code page older Windows programs and spreadsheets write, of which Latin-1 is a part); a UTF-8 byte order mark at the
// start is left out. windows_1252, when given, is set to whether the second was needed.
QString Utf8_or_windows_1252(QByteArrayView bytes, bool* windows_1252 = nullptr);
// The bytes read as Windows-1252, whatever they hold.
QString Windows_1252_text(QByteArrayView bytes);
