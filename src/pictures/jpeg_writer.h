#pragma once

#include <QByteArray>
#include <QString>

class cDIBSection;

// Error number of a JPEG that could not be made or written.
constexpr int kJpeg_writer_error = 26001;

// Encodes the bitmap as a JPEG of the given quality (10 to 101; above 100 counts as 100). Throws App_error 26001
// "Failed to initialise the IJL library: N" when no JPEG encoder is there and "Failed to save to JPG N" when the
// encoding fails.
QByteArray Encode_dib_as_jpeg(const cDIBSection& dib, int quality);

// Writes the bitmap to file as a JPEG. The JPEG goes to a new file beside the target, is synced and renamed over
// it, so the old file stays whole until the new one is; an existing target keeps its owner, group and mode. True
// when written; every failure throws App_error (26001 for the encoder, the file error otherwise) and leaves the
// target as it was.
bool Save_dib_as_jpeg(const cDIBSection& dib, const QString& file, int quality);
