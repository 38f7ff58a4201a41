/*
 * Reads picture sizes and decodes pictures with QImageReader, turning each failure into a
 * Picture_error. Decoding estimates its memory from the size in the file and refuses before any
 * pixels are read. The asynchronous form runs the same decoding, or a replacement set beforehand,
 * on a small thread pool and returns a future. Picture_ahead holds one such future together with
 * the path, size and file time it was started for, and gives it up when all three still match.
 */
#include "pictures/picture_loading.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <memory>

#include "platform/handed_call.h"
#include "platform/regular_file.h"

namespace {
Picture_error Reader_error(const QImageReader& reader, const QString& path) {
    switch (reader.error()) {
        case QImageReader::FileNotFoundError:
            // The reader's error alone does not settle the matter: a file that does exist is
            // reported as an access error.
            if (!QFileInfo::exists(path)) return {Picture_err::file_not_found, "File not found"};
            return {Picture_err::path_file_access, "Path/File access error"};
        case QImageReader::DeviceError:
            return {Picture_err::path_file_access, "Path/File access error"};
        default:
            return {Picture_err::invalid_picture, "Invalid picture"};
    }
}

// A reader on the picture's file, opened only when it is a regular file.
struct Picture_file {
    // Declared before the reader, so it is destroyed after it and the reader never outlives its
    // device.
    std::unique_ptr<QFile> file;
    QImageReader reader;
    Picture_error error;

    explicit Picture_file(const QString& path) {
        Open_failure failure = Open_failure::none;
        file = Open_regular_file(path, &failure);
        error = Open_error(failure);
        // The reader then has no device, so callers test file before using it and take error
        // instead.
        if (!file) return;
        reader.setDevice(file.get());
        reader.setAutoTransform(true);
    }
};

// The flag is one bit, also set in the 270 degree and the mirrored quarter turns, so it covers
// each case where width and height change places. A half turn does not contain it.
bool Rotated(const QImageReader& reader) {
    return reader.autoTransform() && (reader.transformation() & QImageIOHandler::TransformationRotate90);
}

// Megabytes are rounded up, so a picture one byte over the cap is reported as needing more than
// the cap and not the same figure.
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

// Counts 4 bytes per pixel for the decoded image plus the scaled copy. A 4000 x 3000 JPEG wanted
// at 1000 x 750 can be decoded at a quarter, giving 3,000,000 + 3,000,000 bytes; another format
// needs 48,000,000 + 3,000,000.
qint64 Decoding_bytes(QSize stored, QSize target, bool jpeg) {
    // Widened before multiplying, as the product of two large sides would overflow an int.
    const qint64 full = qint64(stored.width()) * stored.height() * 4;
    if (!target.isValid() || target.isEmpty() ||
        (target.width() >= stored.width() && target.height() >= stored.height()))
        return full;
    const qint64 scaled = qint64(target.width()) * target.height() * 4;
    if (!jpeg) return full + scaled;
    // The JPEG decoder scales by 1/2, 1/4 or 1/8 on its own and only the rest is scaled afterwards.
    int denominator = 1;
    // Halves on while both sides stay at least as large as the target, so the remaining scaling
    // never enlarges.
    while (denominator < 8 && stored.width() / (denominator * 2) >= target.width() &&
           stored.height() / (denominator * 2) >= target.height())
        denominator *= 2;
    // Rounds partial pixels up: 4001 at one half counts as 2001.
    const qint64 decoded = qint64((stored.width() + denominator - 1) / denominator) *
                           ((stored.height() + denominator - 1) / denominator) * 4;
    return decoded + scaled;
}

Picture_error Open_error(Open_failure failure) {
    switch (failure) {
        case Open_failure::none:
            return {};
        case Open_failure::not_found:
            return {Picture_err::file_not_found, "File not found"};
        case Open_failure::no_access:
            return {Picture_err::path_file_access, "Path/File access error"};
        case Open_failure::not_regular:
            return {Picture_err::path_file_access, "Not a regular file"};
    }
    return {Picture_err::path_file_access, "Path/File access error"};
}

Picture_info Read_picture_info(const QString& path) {
    Picture_file source(path);
    if (!source.file) return {QSize(), source.error};
    QImageReader& reader = source.reader;
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) return {QSize(), Reader_error(reader, path)};
    // The size is given as shown, with the sides swapped for a picture stored on its side.
    return {Rotated(reader) ? stored.transposed() : stored, {}};
}

// The size asked for is in the shown orientation, while the reader scales in the stored one. A
// picture stored 4000 x 3000 and shown turned has a natural size of 3000 x 4000, so a request for
// 750 x 1000 becomes a target of 1000 x 750.
Decoded_picture Decode_picture(const QString& path, QSize size) {
    Allow_large_pictures();
    Decoded_picture out;
    out.path = path;
    Picture_file source(path);
    if (!source.file) {
        out.error = source.error;
        return out;
    }
    QImageReader& reader = source.reader;
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty()) {
        out.error = Reader_error(reader, path);
        return out;
    }
    const bool rotated = Rotated(reader);
    // Set before the memory check, so a refused or failed picture still reports its size.
    out.natural = rotated ? stored.transposed() : stored;
    QSize target;
    // The target stays invalid, meaning full size, unless the request is smaller than the picture
    // in at least one direction.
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

// Shrinks but does not enlarge: 4000 x 3000 in a box of 800 x 800 gives 800 x 600. Very flat
// pictures would round to nothing, so 5000 x 2 in 100 x 100 gives 100 x 1.
QSize Fit_inside(QSize natural, QSize box) {
    if (natural.isEmpty()) return QSize(1, 1);
    QSize s = natural;
    if (s.width() > box.width() || s.height() > box.height()) s = natural.scaled(box, Qt::KeepAspectRatio);
    return s.expandedTo(QSize(1, 1));
}

namespace {
// Read and set on the window's thread only; each decoding takes its own copy.
Picture_decoder& Decoder() {
    static Picture_decoder decoder;
    return decoder;
}
}  // namespace

QFuture<Decoded_picture> Decode_picture_later(const QString& path, QSize size) {
    // Two threads: the step's own decoding need not wait behind a decoding ahead that guessed wrong.
    static QThreadPool threads;
    static QThreadPool* const pool = [] {
        threads.setMaxThreadCount(2);
        return &threads;
    }();
    // Set here, before a decoding thread reads it.
    Allow_large_pictures();
    // Shared with the task, which needs the promise after this function has returned.
    auto promise = std::make_shared<QPromise<Decoded_picture>>();
    // Started before the future is handed out, so the future counts as running while the task
    // waits for a thread.
    promise->start();
    QFuture<Decoded_picture> future = promise->future();
    // The decoder is copied here on the calling thread, so a later Set_picture_decoder does not
    // affect tasks already queued.
    pool->start(Handed([promise, path, size, decoder = Decoder()] {
        promise->addResult(decoder ? decoder(path, size) : Decode_picture(path, size));
        promise->finish();
    }));
    return future;
}

void Set_picture_decoder(Picture_decoder decoder) {
    Decoder() = std::move(decoder);
}

void Picture_ahead::start(const QString& path, QSize size) {
    clear();
    path_ = path;
    size_ = size;
    // Noted before decoding starts, so a file changed during or after it no longer matches in
    // holds().
    file_time_ = QFileInfo(path).lastModified();
    decoding_ = Decode_picture_later(path, size);
    held_ = true;
}

bool Picture_ahead::holds(const QString& path, QSize size) const {
    return held_ && path_ == path && size_ == size && QFileInfo(path).lastModified() == file_time_;
}

bool Picture_ahead::ready() const {
    // The held_ test matters because an empty future also reports itself as finished.
    return held_ && decoding_.isFinished();
}

// Empties the holder whether or not the request matches, so a wrong guess is dropped as well. The
// future returned may still be running.
std::optional<QFuture<Decoded_picture>> Picture_ahead::take(const QString& path, QSize size) {
    const bool match = holds(path, size);
    QFuture<Decoded_picture> decoding = decoding_;
    clear();
    if (!match) return std::nullopt;
    return decoding;
}

void Picture_ahead::clear() {
    path_.clear();
    size_ = QSize();
    file_time_ = QDateTime();
    // Lets go of the future without cancelling: a decoding under way runs to its end and its
    // result is dropped unless someone else holds the future.
    decoding_ = QFuture<Decoded_picture>();
    held_ = false;
}
