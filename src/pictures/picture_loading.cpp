#include "pictures/picture_loading.h"

#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace {
Picture_error Reader_error(const QImageReader& reader, const QString& path) {
    switch (reader.error()) {
        case QImageReader::FileNotFoundError:
            if (!QFileInfo::exists(path)) return {Picture_err::file_not_found, "File not found"};
            return {Picture_err::path_file_access, "Path/File access error"};
        case QImageReader::DeviceError:
            return {Picture_err::path_file_access, "Path/File access error"};
        default:
            return {Picture_err::invalid_picture, "Invalid picture"};
    }
}

bool Rotated(const QImageReader& reader) {
    return reader.autoTransform() && (reader.transformation() & QImageIOHandler::TransformationRotate90);
}

Picture_error Too_large(QSize natural, qint64 bytes) {
    return {Picture_err::out_of_memory,
            QString("The picture is too large to show: %1 x %2 pixels need about %3 MB of memory, more than the %4 MB "
                    "the viewer allows")
                .arg(natural.width())
                .arg(natural.height())
                .arg((bytes + (1 << 20) - 1) >> 20)
                .arg(kPicture_memory_cap_mb)};
}
}  // namespace

void Allow_large_pictures() {
    // Set once: decodings on other threads read it.
    if (QImageReader::allocationLimit() != kPicture_memory_cap_mb)
        QImageReader::setAllocationLimit(kPicture_memory_cap_mb);
}

qint64 Decoding_bytes(QSize stored, QSize target, bool jpeg) {
    const qint64 full = qint64(stored.width()) * stored.height() * 4;
    if (!target.isValid() || target.isEmpty() ||
        (target.width() >= stored.width() && target.height() >= stored.height()))
        return full;
    const qint64 scaled = qint64(target.width()) * target.height() * 4;
    if (!jpeg) return full + scaled;
    // The JPEG decoder scales by 1/2, 1/4 or 1/8 on its own and only the rest is scaled afterwards.
    int denominator = 1;
    while (denominator < 8 && stored.width() / (denominator * 2) >= target.width() &&
           stored.height() / (denominator * 2) >= target.height())
        denominator *= 2;
    const qint64 decoded = qint64((stored.width() + denominator - 1) / denominator) *
                           ((stored.height() + denominator - 1) / denominator) * 4;
    return decoded + scaled;
}

Picture_info Read_picture_info(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) return {QSize(), Reader_error(reader, path)};
    return {Rotated(reader) ? stored.transposed() : stored, {}};
}

Decoded_picture Decode_picture(const QString& path, QSize size) {
    Allow_large_pictures();
    Decoded_picture out;
    out.path = path;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        out.error = Reader_error(reader, path);
        return out;
    }
    const bool rotated = Rotated(reader);
    out.natural = rotated ? stored.transposed() : stored;
    QSize target;
    if (size.isValid() && !size.isEmpty() &&
        (size.width() < out.natural.width() || size.height() < out.natural.height()))
        target = (rotated ? size.transposed() : size).boundedTo(stored);
    const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
    const qint64 bytes = Decoding_bytes(stored, target, jpeg);
    if (bytes > qint64(kPicture_memory_cap_mb) << 20) {
        out.error = Too_large(out.natural, bytes);
        return out;
    }
    if (target.isValid()) reader.setScaledSize(target);
    out.image = reader.read();
    if (out.image.isNull()) out.error = Reader_error(reader, path);
    return out;
}

QSize Fit_inside(QSize natural, QSize box) {
    if (natural.isEmpty()) return QSize(1, 1);
    QSize s = natural;
    if (s.width() > box.width() || s.height() > box.height()) s = natural.scaled(box, Qt::KeepAspectRatio);
    return s.expandedTo(QSize(1, 1));
}

void Picture_ahead::keep(Decoded_picture picture, QSize size, const QDateTime& file_time) {
    picture_ = std::move(picture);
    size_ = size;
    file_time_ = file_time;
    held_ = picture_.ok();
}

bool Picture_ahead::holds(const QString& path, QSize size) const {
    return held_ && picture_.path == path && size_ == size && QFileInfo(path).lastModified() == file_time_;
}

std::optional<Decoded_picture> Picture_ahead::take(const QString& path, QSize size) {
    const bool match = holds(path, size);
    Decoded_picture p = std::move(picture_);
    clear();
    if (!match) return std::nullopt;
    return p;
}

void Picture_ahead::clear() {
    picture_ = Decoded_picture{};
    size_ = QSize();
    file_time_ = QDateTime();
    held_ = false;
}
