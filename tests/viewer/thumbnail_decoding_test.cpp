#include "viewer/thumbnail_decoding.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

#include "pictures/picture_loading.h"
#include "viewer/sheet_layout.h"

namespace {

// A picture with detail in it (bands of colour across a gradient), so that a picture decoded at another size or
// another picture's result shows.
QString Photo(const QTemporaryDir& dir, const QString& name, int w, int h, int hue) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y,
                                QColor::fromHsv((hue + x * 90 / w) % 360, 80 + (y * 170 / h), (x / 7 % 2) ? 230 : 90));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "JPEG", 90));
    return path;
}

void Append_be32(QByteArray& bytes, quint32 v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.append(static_cast<char>((v >> shift) & 0xff));
}

void Append_chunk(QByteArray& png, const QByteArray& type, const QByteArray& data) {
    Append_be32(png, static_cast<quint32>(data.size()));
    const QByteArray body = type + data;
    quint32 crc = 0xffffffffu;
    for (const char c : body) {
        crc ^= static_cast<quint8>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    png.append(body);
    Append_be32(png, crc ^ 0xffffffffu);
}

// A PNG whose header claims `side` x `side` pixels and which holds almost no pixels: its size is read, its decoding
// refused.
QString Huge_png_header(const QTemporaryDir& dir, quint32 side) {
    QByteArray header;
    Append_be32(header, side);
    Append_be32(header, side);
    header.append("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    Append_chunk(png, "IHDR", header);
    Append_chunk(png, "IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    Append_chunk(png, "IEND", {});
    const QString path = dir.filePath(QString("huge%1.png").arg(side));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    return path;
}

QSize Pixels(const QRectF& twips) {
    return {static_cast<int>(std::lround(twips.width() / 15)), static_cast<int>(std::lround(twips.height() / 15))};
}

const QRectF kCell(1200, 600, 1500, 1500);  // 100 x 100 pixels

TEST(Thumbnail_decoding, DecodesAtTheSizeOfItsPlaceInTheCell) {
    QTemporaryDir dir;
    const struct {
        int w, h;
        QSize image;  // pixels decoded
    } cases[] = {{800, 600, {100, 75}}, {600, 800, {75, 100}}, {40, 30, {40, 30}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.w).arg(c.h).toStdString());
        const QString path = Photo(dir, QString("p%1x%2.jpg").arg(c.w).arg(c.h), c.w, c.h, 0);
        const Thumbnail_picture t = Decode_thumbnail(path, kCell);
        EXPECT_EQ(QSize(c.w, c.h), t.natural);
        EXPECT_EQ(Fit_in_cell(kCell, QSize(c.w, c.h)), t.picture);
        EXPECT_EQ(c.image, t.image.size());
        // The same pixels the window's own decoding at that size gives: as sharp as drawn one by one.
        EXPECT_EQ(Decode_picture(path, Pixels(t.picture)).image, t.image);
    }
}

TEST(Thumbnail_decoding, AMissingOrBrokenPictureHasNoPlaceAndNoImage) {
    QTemporaryDir dir;
    QFile broken(dir.filePath("broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    for (const QString& path : {dir.filePath("gone.jpg"), dir.filePath("broken.jpg")}) {
        const Thumbnail_picture t = Decode_thumbnail(path, kCell);
        EXPECT_TRUE(t.natural.isEmpty());
        EXPECT_EQ(QRectF(kCell.topLeft(), QSizeF()), t.picture);
        EXPECT_TRUE(t.image.isNull());
    }
}

template <class Done>
bool Wait_until(Done done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 20000) QThread::msleep(2);
    return done();
}

TEST(Thumbnails_ahead, EachEntryGetsItsOwnPictureOnceAndOnlyForItsPathAndCell) {
    QTemporaryDir dir;
    QStringList paths;
    for (int i = 0; i < 12; ++i) paths << Photo(dir, QString("a%1.jpg").arg(i), 300 + 10 * i, 200, 30 * i);
    Thumbnails_ahead ahead(3);
    for (int i = 0; i < paths.size(); ++i) ahead.start(i + 1, paths[i], kCell);
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(i);
        const auto future = ahead.find(i + 1, paths[i], kCell);
        ASSERT_TRUE(future);
        ASSERT_TRUE(Wait_until([&] { return future->isFinished(); }));
        const std::optional<Thumbnail_picture> t = ahead.take(i + 1, paths[i], kCell);
        ASSERT_TRUE(t);
        EXPECT_EQ(QSize(300 + 10 * i, 200), t->natural);
        EXPECT_EQ(Decode_thumbnail(paths[i], kCell).image, t->image);
        EXPECT_FALSE(ahead.take(i + 1, paths[i], kCell));  // taken once
    }

    // A decoding started for another file or another cell is not the one asked for.
    ahead.start(1, paths[0], kCell);
    ASSERT_TRUE(Wait_until([&] { return ahead.find(1, paths[0], kCell)->isFinished(); }));
    EXPECT_FALSE(ahead.find(1, paths[1], kCell));
    EXPECT_FALSE(ahead.take(1, paths[0], kCell.translated(1500, 0)));
    EXPECT_FALSE(ahead.take(1, paths[0], kCell));  // forgotten by the wrong question
    ahead.start(2, paths[1], kCell);
    ahead.clear();
    EXPECT_FALSE(ahead.find(2, paths[1], kCell));
}

// A picture too large to decode takes the whole memory budget for the moment of its refusal; the decodings beside
// it wait for it and go on, and none of them blocks for good.
TEST(Thumbnails_ahead, PicturesAboveTheMemoryCapAreRefusedWhileTheOthersDecode) {
    QTemporaryDir dir;
    const QString huge = Huge_png_header(dir, 30000);
    const QString photo = Photo(dir, "p.jpg", 400, 300, 0);
    Thumbnails_ahead ahead(4);
    for (int i = 1; i <= 16; ++i) ahead.start(i, i % 2 ? huge : photo, kCell);
    for (int i = 1; i <= 16; ++i) {
        SCOPED_TRACE(i);
        const QString& path = i % 2 ? huge : photo;
        ASSERT_TRUE(Wait_until([&] { return ahead.find(i, path, kCell)->isFinished(); }));
        const std::optional<Thumbnail_picture> t = ahead.take(i, path, kCell);
        ASSERT_TRUE(t);
        if (i % 2) {
            EXPECT_EQ(QSize(30000, 30000), t->natural);
            EXPECT_TRUE(t->image.isNull());
        } else {
            EXPECT_EQ(QSize(100, 75), t->image.size());
        }
    }
}

// A sheet that closes while large pictures are being decoded goes at once: the decodings go on on their own threads
// and their pictures are dropped. Entries still queued are never decoded.
TEST(Thumbnails_ahead, LettingGoNeverWaitsForARunningDecoding) {
    constexpr int kQueued = 200;
    for (const bool destroyed : {true, false}) {
        SCOPED_TRACE(destroyed ? "destroyed" : "cleared");
        QSemaphore begun, go, ended;
        std::atomic<bool> waited_for{false};
        std::atomic<int> decoded{0};
        auto ahead = std::make_unique<Thumbnails_ahead>(1, [&](const QString&, const QRectF&) {
            ++decoded;
            begun.release();
            // Goes on only when the test lets it, which it does once the sheet has let go.
            if (!go.tryAcquire(1, 5000)) waited_for = true;
            ended.release();
            return Thumbnail_picture{};
        });
        for (int i = 1; i <= kQueued; ++i) ahead->start(i, QString("p%1.jpg").arg(i), kCell);
        ASSERT_TRUE(begun.tryAcquire(1, 10000));
        if (destroyed) {
            ahead.reset();
        } else {
            ahead->clear();
            EXPECT_FALSE(ahead->find(1, "p1.jpg", kCell));
        }
        go.release(kQueued);
        ASSERT_TRUE(Wait_until([&] { return ended.available() == decoded; }));
        QThread::msleep(50);
        EXPECT_FALSE(waited_for) << "letting go waited for a decoding";
        EXPECT_EQ(ended.available(), decoded.load());
        // The decoding threads are shared by every sheet and keep the most any sheet asked for (four, above).
        EXPECT_LE(decoded, std::max(QThread::idealThreadCount(), 4));
    }
}

}  // namespace
