#include "viewer/thumbnail_decoding.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <memory>

#include "pictures/picture_loading.h"
#include "platform/handed_call.h"
#include "viewer/sheet_layout.h"

namespace {
// Megabytes of decoding memory shared by every decoding thread.
QSemaphore& Decoding_memory() {
    static QSemaphore megabytes(kPicture_memory_cap_mb);
    return megabytes;
}

// The megabytes a decoding at `target` takes at its peak, counted as for a picture the decoder cannot scale while
// decoding (more than a JPEG takes, never less), within the shared budget: a picture above the cap is refused by
// the decoding without taking its memory.
int Decoding_megabytes(QSize natural, QSize target) {
    const qint64 bytes = Decoding_bytes(natural, target, false);
    return static_cast<int>(std::clamp<qint64>((bytes >> 20) + 1, 1, kPicture_memory_cap_mb));
}
}  // namespace

Thumbnail_picture Decode_thumbnail(const QString& path, const QRectF& box) {
    Thumbnail_picture out;
    out.picture = QRectF(box.topLeft(), QSizeF());
    const Picture_info info = Read_picture_info(path);
    if (!info.ok()) return out;
    out.natural = info.natural;
    out.picture = Fit_in_cell(box, info.natural);
    const QSize size = Px_rect(out.picture).size();
    const int megabytes = Decoding_megabytes(info.natural, size);
    Decoding_memory().acquire(megabytes);
    Decoded_picture picture = Decode_picture(path, size);
    Decoding_memory().release(megabytes);
    if (picture.ok()) out.image = std::move(picture.image);
    return out;
}

namespace {
// The threads every sheet decodes on, owned by the application so that its end waits for the last decodings.
QThreadPool& Decoding_threads(int at_least) {
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    }
    if (pool->maxThreadCount() < at_least) pool->setMaxThreadCount(at_least);
    return *pool;
}
}  // namespace

Thumbnails_ahead::Thumbnails_ahead(int threads, Decoder decode)
    : threads_(threads > 0 ? threads : std::max(1, QThread::idealThreadCount())),
      decode_(std::move(decode)),
      dropped_(std::make_shared<std::atomic<bool>>(false)) {
    // The limit is set here, before any decoding thread reads it.
    Allow_large_pictures();
}

Thumbnails_ahead::~Thumbnails_ahead() {
    clear();
}

int Thumbnails_ahead::depth() const {
    // Enough queued that no thread waits while the window draws the entries in order; what waits holds only a
    // thumbnail.
    return threads_ * 4;
}

void Thumbnails_ahead::start(int index, const QString& path, const QRectF& box) {
    if (find(index, path, box)) return;
    auto promise = std::make_shared<QPromise<Thumbnail_picture>>();
    promise->start();
    entries_[index] = {path, box, promise->future()};
    Decoding_threads(threads_).start(Handed([promise, path, box, decode = decode_, dropped = dropped_] {
        if (!dropped->load()) promise->addResult(decode(path, box));
        promise->finish();
    }));
}

std::optional<QFuture<Thumbnail_picture>> Thumbnails_ahead::find(int index, const QString& path,
                                                                 const QRectF& box) const {
    const auto it = entries_.find(index);
    if (it == entries_.end() || it->second.path != path || it->second.box != box) return std::nullopt;
    return it->second.future;
}

std::optional<Thumbnail_picture> Thumbnails_ahead::take(int index, const QString& path, const QRectF& box) {
    const std::optional<QFuture<Thumbnail_picture>> future = find(index, path, box);
    entries_.erase(index);
    if (!future || !future->isFinished() || future->resultCount() == 0) return std::nullopt;
    return future->result();
}

void Thumbnails_ahead::clear() {
    entries_.clear();
    dropped_->store(true);
    dropped_ = std::make_shared<std::atomic<bool>>(false);
}
