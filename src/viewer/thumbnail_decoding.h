#pragma once

#include <QFuture>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <map>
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

// The decodings running ahead of a sheet's pass, by entry number.
class Thumbnails_ahead {
public:
    explicit Thumbnails_ahead(int threads = 0);  // 0: one per processor core
    ~Thumbnails_ahead();

    // How many entries ahead of the drawn one are decoded at once.
    int depth() const;
    // Starts decoding the entry unless it is already under way for this path and box.
    void start(int index, const QString& path, const QRectF& box);
    // The entry's decoding when one was started for this path and box.
    std::optional<QFuture<Thumbnail_picture>> find(int index, const QString& path, const QRectF& box) const;
    // The entry's finished picture for this path and box; the entry is forgotten either way.
    std::optional<Thumbnail_picture> take(int index, const QString& path, const QRectF& box);
    // Forgets every entry and drops the decodings not yet begun; those already running finish unseen.
    void clear();
    // As clear, and waits for the running ones.
    void stop();

private:
    struct Entry {
        QString path;
        QRectF box;
        QFuture<Thumbnail_picture> future;
    };
    QThreadPool pool_;
    std::map<int, Entry> entries_;
};
