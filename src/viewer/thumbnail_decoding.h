#pragma once

#include <QFuture>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// A sheet decodes the pictures of the cells ahead of the one it draws, several at a time on threads of its own, so
// that the pass is not one decoding after the other on the window's thread. What a cell shows is the same either
// way: the picture decoded at the size of its place in the cell.

struct Thumbnail_picture {
    QSize natural;   // the picture's size as shown; empty when its header cannot be read
    QRectF picture;  // where it lies in the cell, in twips; empty (at the cell's top left) when it has none
    QImage image;    // decoded at the size of `picture` in pixels; null when it cannot be decoded
};

// Reads the picture's header and decodes it at the size it takes in the cell `box` (twips). Safe on any thread;
// the decodings of all threads together hold at most the memory one picture may take (kPicture_memory_cap_mb).
Thumbnail_picture Decode_thumbnail(const QString& path, const QRectF& box);

// The decodings running ahead of a sheet's pass, by entry number. They run on threads shared by every sheet, so that
// a sheet that closes never waits for a decoding: one already running finishes on its own thread and its picture is
// dropped there; it touches nothing of the sheet.
class Thumbnails_ahead {
public:
    using Decoder = std::function<Thumbnail_picture(const QString& path, const QRectF& box)>;
    // threads: how many decode at once (0: one per processor core).
    explicit Thumbnails_ahead(int threads = 0, Decoder decode = Decode_thumbnail);
    // Returns at once: see clear.
    ~Thumbnails_ahead();
    Thumbnails_ahead(const Thumbnails_ahead&) = delete;
    Thumbnails_ahead& operator=(const Thumbnails_ahead&) = delete;

    // How many entries ahead of the drawn one are decoded at once.
    int depth() const;
    // Starts decoding the entry unless it is already under way for this path and box.
    void start(int index, const QString& path, const QRectF& box);
    // The entry's decoding when one was started for this path and box.
    std::optional<QFuture<Thumbnail_picture>> find(int index, const QString& path, const QRectF& box) const;
    // The entry's finished picture for this path and box; the entry is forgotten either way.
    std::optional<Thumbnail_picture> take(int index, const QString& path, const QRectF& box);
    // Forgets every entry without waiting: the decodings not yet begun never begin, those already running finish
    // unseen.
    void clear();

private:
    struct Entry {
        QString path;
        QRectF box;
        QFuture<Thumbnail_picture> future;
    };
    int threads_;
    Decoder decode_;
    // Set when the entries started until then are dropped; each decoding holds the flag of its time.
    std::shared_ptr<std::atomic<bool>> dropped_;
    std::map<int, Entry> entries_;
};
