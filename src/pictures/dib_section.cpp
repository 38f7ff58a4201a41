/*
 * Holds a picture as a 24-bit bitmap with padded rows and copies rectangles of pixels into and out
 * of it. Create makes the bitmap, and both copying methods go through Copy_region, which clips to
 * the two pictures, so callers may pass rectangles that reach outside.
 */
#include "pictures/dib_section.h"

#include <QPainter>
#include <cstring>
#include <limits>

#include "platform/app_error.h"

namespace {
void Check_fits(qint64 bytes) {
    if (bytes > std::numeric_limits<qint32>::max()) throw App_error(Err::overflow, "Overflow");
}

// The one copy of the bitmap: pixel for pixel, no blending, no stretching; what lies outside either picture is
// left out.
void Copy_region(QImage& to, int left, int top, const QImage& from, int from_left, int from_top, int width,
                 int height) {
    if (to.isNull() || from.isNull() || width <= 0 || height <= 0) return;
    // Clipping the source, then the target, then mapping back leaves both rectangles the same
    // size. Copying 10 x 10 from (-2, 0) to (0, 0) narrows the source to columns 0 to 7 and the
    // target to 2 to 9.
    QRect source = QRect(from_left, from_top, width, height).intersected(from.rect());
    QRect target = source.translated(left - from_left, top - from_top).intersected(to.rect());
    source = target.translated(from_left - left, from_top - top);
    if (source.isEmpty()) return;
    // The row copy below relies on three bytes per pixel in the target. Other formats go through
    // QPainter, in Source mode so that pixels are replaced, not blended.
    if (to.format() != QImage::Format_RGB888) {
        QPainter painter(&to);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target.topLeft(), from, source);
        return;
    }
    QImage converted;
    const QImage* rows = &from;
    // Just the clipped part is converted, so the source rectangle then starts at 0, 0 of the
    // converted copy.
    if (from.format() != QImage::Format_RGB888) {
        converted = from.copy(source).convertToFormat(QImage::Format_RGB888);
        rows = &converted;
        source.moveTopLeft(QPoint(0, 0));
    }
    const qsizetype bytes = static_cast<qsizetype>(source.width()) * 3;
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(to.scanLine(target.top() + y) + static_cast<qsizetype>(target.left()) * 3,
                    rows->constScanLine(source.top() + y) + static_cast<qsizetype>(source.left()) * 3, bytes);
}
}  // namespace

qint32 Dib_bytes_per_scan_line(qint64 width) {
    // A width of 5 takes 15 bytes: 15 + 3 = 18, with the low two bits cleared 16.
    const qint64 bytes = (3 * width + 3) & ~qint64(3);
    Check_fits(bytes);
    return static_cast<qint32>(bytes);
}

qint32 cDIBSection::BytesPerScanLine() const {
    return Dib_bytes_per_scan_line(width_);
}

bool cDIBSection::Create(int width, int height) {
    // The old bitmap goes first and the size is recorded before the check, so a throw or a false
    // return leaves an empty object that still reports the size asked for.
    ClearUp();
    width_ = width;
    height_ = height;
    Check_fits(static_cast<qint64>(BytesPerScanLine()) * height);
    if (width <= 0 || height <= 0) return false;
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull()) return false;
    // QImage pads rows to four bytes too; the padding is part of what the writer reads.
    Q_ASSERT(image.bytesPerLine() == BytesPerScanLine());
    image.fill(Qt::black);
    image_ = std::move(image);
    return true;
}

void cDIBSection::CreateFromPicture(const QImage& picture) {
    if (!Create(picture.width(), picture.height())) return;
    LoadPictureBlt(picture, 0, 0);
}

void cDIBSection::LoadPictureBlt(const QImage& source, int source_left, int source_top, int width, int height) {
    if (width < 0) width = width_;
    // Zero is not replaced: Copy_region then copies nothing.
    if (height < 0) height = height_;
    Copy_region(image_, 0, 0, source, source_left, source_top, width, height);
}

void cDIBSection::PaintPicture(QImage& destination, int left, int top, int width, int height, int source_left,
                               int source_top) const {
    if (width < 0) width = width_;
    if (height < 0) height = height_;
    Copy_region(destination, left, top, image_, source_left, source_top, width, height);
}
