/*
 * Opens a picture file and decodes it at its display size. Scaled_picture_size sets the limit in
 * twips, and Shown_px converts to and from pixels around it. When the reader knows the size
 * beforehand, scaling happens during decoding; otherwise the finished image is scaled. Failures
 * give a null image, and a message if the caller passed a place for it.
 */
#include "random/random_item_picture.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>

#include "platform/regular_file.h"
#include "platform/twips.h"
#include "random/random_item_layout.h"

namespace {
QString Picture_error(const QImageReader& reader, const QString& path) {
    // Any reader error other than the two cases below, such as an unknown format or damaged data,
    // is reported as 481.
    int number = 481;
    QString description = "Invalid picture";
    switch (reader.error()) {
        case QImageReader::FileNotFoundError:
            number = 53;
            description = "File not found";
            break;
        case QImageReader::DeviceError:
            number = 75;
            description = "Path/File access error";
            break;
        default:
            break;
    }
    return "Error " + QString::number(number) + " - " + description + ": " + path;
}

QSize Shown_px(const QSize& natural_px) {
    const QSizeF shown = Scaled_picture_size(QSizeF(Px_to_twips(natural_px.width()), Px_to_twips(natural_px.height())));
    // At least one pixel a side, so a very long thin picture does not shrink to an empty size.
    return QSize(std::max(1, Twips_to_px(shown.width())), std::max(1, Twips_to_px(shown.height())));
}
}  // namespace

QImage Read_picture_at_shown_size(const QString& path, QString* error) {
    Open_failure failure = Open_failure::none;
    const std::unique_ptr<QFile> file = Open_regular_file(path, &failure);
    if (!file) {
        if (error) {
            *error = failure == Open_failure::not_found     ? "Error 53 - File not found: " + path
                     : failure == Open_failure::not_regular ? "Error 75 - Not a regular file: " + path
                                                            : "Error 75 - Path/File access error: " + path;
        }
        return QImage();
    }
    // The reader only borrows the file. Being declared after it, the reader is destroyed first.
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    // This is the size as stored, before the orientation is applied; a stored 4000 by 3000 with a
    // quarter turn is shown as 3000 by 4000.
    QSize natural = reader.size();
    // A picture turned a quarter by its own orientation is shown turned: its sides swap.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    // The limit is worked out on the turned sides, then swapped back for setScaledSize, because
    // the reader scales before it turns.
    if (natural.isValid() && !natural.isEmpty()) {
        const QSize shown = Shown_px(turned ? natural.transposed() : natural);
        if (shown != (turned ? natural.transposed() : natural))
            reader.setScaledSize(turned ? shown.transposed() : shown);
    }
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        if (error) *error = Picture_error(reader, path);
        return QImage();
    }
    // A format that tells its size only once read is scaled afterwards.
    const QSize shown = Shown_px(image.size());
    // The target already has the right proportions apart from rounding, so the aspect ratio need
    // not be kept again.
    if (shown != image.size()) image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}
