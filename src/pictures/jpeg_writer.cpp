/*
 * Encodes a bitmap to JPEG wholly in memory, then replaces the target file with the finished
 * bytes. An encoding failure therefore throws before the target is touched.
 */
#include "pictures/jpeg_writer.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>

#include "core/file_copy.h"
#include "pictures/dib_section.h"
#include "platform/app_error.h"

QByteArray Encode_dib_as_jpeg(const cDIBSection& dib, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.canWrite())
        throw App_error(kJpeg_writer_error,
                        "Failed to initialise the IJL library: " + QString::number(static_cast<int>(writer.error())));
    writer.setQuality(std::clamp(quality, 0, 100));
    // Holding() is tested first, so an empty bitmap never reaches the writer. The message then
    // ends in 0, as the writer has no error of its own to report.
    if (!dib.Holding() || !writer.write(dib.hdc()))
        throw App_error(kJpeg_writer_error, "Failed to save to JPG " +
                                                QString::number(dib.Holding() ? static_cast<int>(writer.error()) : 0));
    return bytes;
}

bool Save_dib_as_jpeg(const cDIBSection& dib, const QString& file, int quality) {
    const QByteArray bytes = Encode_dib_as_jpeg(dib, quality);
    QString why;
    // A non-zero result is the error number, thrown on with the text left in why.
    if (const int number = Replace_file_contents(file, bytes, &why); number != 0) throw App_error(number, why);
    return true;
}
