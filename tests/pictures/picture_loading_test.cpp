#include "pictures/picture_loading.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "pictures/picture_view.h"
#include "random/random_item_picture.h"
#include "random/storm_tags.h"
#include "viewer/thumbnail_decoding.h"

namespace {

class Picture_loading : public ::testing::Test {
protected:
    QString Save(const QString& name, int w, int h, const char* format = nullptr) {
        const QString path = dir.filePath(name);
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A GIF whose header claims width x height pixels (at most 65535 each) and holds no picture data.
    QByteArray Gif_header(quint16 width, quint16 height) {
        QByteArray b("GIF89a");
        auto le16 = [&b](quint16 v) {
            b += char(v & 0xff);
            b += char(v >> 8);
        };
        le16(width);
        le16(height);
        b += QByteArray("\x00\x00\x00", 3);
        b += ',';
        le16(0);
        le16(0);
        le16(width);
        le16(height);
        b += QByteArray("\x00\x02\x02\x44\x01\x00\x3b", 7);
        return b;
    }
    QTemporaryDir dir;
};

TEST_F(Picture_loading, DecodesAtTheSizeShown) {
    for (const char* name : {"big.jpg", "big.bmp"}) {
        const QString path = Save(name, 2000, 1500);
        const Decoded_picture p = Decode_picture(path, QSize(400, 300));
        ASSERT_TRUE(p.ok()) << name;
        EXPECT_EQ(QSize(400, 300), p.image.size()) << name;
        EXPECT_EQ(QSize(2000, 1500), p.natural) << name;
        // Not larger than the picture itself, and whole when no size is asked for.
        EXPECT_EQ(QSize(2000, 1500), Decode_picture(path, QSize(4000, 3000)).image.size()) << name;
        EXPECT_EQ(QSize(2000, 1500), Decode_picture(path).image.size()) << name;
        EXPECT_EQ(QSize(2000, 1500), Read_picture_info(path).natural) << name;
    }
}

// "/" shows a large picture at its own size and W fits it again: the full-size decoding goes with the large view.
TEST_F(Picture_loading, AViewShrunkBelowALargePictureLetsItsFullSizeDecodingGo) {
    const QString path = Save("large.jpg", 3000, 2000);
    Picture_view view(nullptr);
    view.resize(300, 200);
    view.show();
    view.set_picture(Decode_picture(path, QSize(300, 200)));
    view.resize(3000, 2000);
    QCoreApplication::processEvents();
    ASSERT_EQ(QSize(3000, 2000), view.picture().image.size());
    view.resize(450, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(QSize(450, 300), view.picture().image.size());
    EXPECT_EQ(QSize(3000, 2000), view.natural_size());
    EXPECT_EQ(path, view.path());

    // A small picture is kept as it was decoded; a little shrinking decodes nothing again.
    const QString small = Save("small.jpg", 600, 400);
    view.resize(600, 400);
    view.set_picture(Decode_picture(small));
    view.resize(200, 130);
    QCoreApplication::processEvents();
    EXPECT_EQ(QSize(600, 400), view.picture().image.size());
}

TEST_F(Picture_loading, BadFilesGiveTheirErrorNumber) {
    const QString good = Save("good.jpg", 300, 200);
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray jpeg = f.readAll();
    struct Case {
        const char* what;
        QString path;
        int number;
    } cases[] = {
        {"missing", dir.filePath("none.jpg"), Picture_err::file_not_found},
        {"zero bytes", Write("zero.jpg", ""), Picture_err::invalid_picture},
        {"garbage", Write("garbage.jpg", "this is not a picture at all"), Picture_err::invalid_picture},
        {"header only", Write("cut.jpg", jpeg.left(20)), Picture_err::invalid_picture},
    };
    for (const Case& c : cases) {
        const Decoded_picture p = Decode_picture(c.path, QSize(100, 100));
        EXPECT_FALSE(p.ok()) << c.what;
        EXPECT_EQ(c.number, p.error.number) << c.what;
        EXPECT_FALSE(p.error.description.isEmpty()) << c.what;
    }
    EXPECT_FALSE(Decode_picture(dir.path()).ok());
    // A JPEG cut in the middle of its data shows what it holds; nothing breaks.
    const Decoded_picture half = Decode_picture(Write("half.jpg", jpeg.left(jpeg.size() / 2)), QSize(100, 100));
    if (half.ok()) {
        EXPECT_FALSE(half.image.isNull());
    }
}

TEST_F(Picture_loading, APictureBeyondTheMemoryCapIsRefusedWithoutDecoding) {
    const QString huge = Write("huge.gif", Gif_header(60000, 60000));
    const Picture_info info = Read_picture_info(huge);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(QSize(60000, 60000), info.natural);
    const Decoded_picture p = Decode_picture(huge, QSize(1920, 1080));
    EXPECT_EQ(Picture_err::out_of_memory, p.error.number);
    EXPECT_TRUE(p.error.description.contains("60000 x 60000")) << p.error.description.toStdString();
    EXPECT_TRUE(p.error.description.contains(QString::number(kPicture_memory_cap_mb)));
}

TEST(Picture_memory, WhatDecodingTakes) {
    struct Case {
        const char* what;
        QSize stored, target;
        bool jpeg;
        qint64 bytes;
    } cases[] = {
        {"whole picture", {6000, 4000}, {}, true, 6000LL * 4000 * 4},
        {"not smaller: whole", {600, 400}, {1920, 1080}, true, 600LL * 400 * 4},
        {"JPEG scaled by the decoder (1/2) then to the size",
         {6000, 4000},
         {1620, 1080},
         true,
         3000LL * 2000 * 4 + 1620LL * 1080 * 4},
        {"100-megapixel JPEG at 1000 x 1000 (1/8)",
         {10000, 10000},
         {1000, 1000},
         true,
         1250LL * 1250 * 4 + 1000LL * 1000 * 4},
        {"other formats decode whole first", {6000, 4000}, {1620, 1080}, false, 6000LL * 4000 * 4 + 1620LL * 1080 * 4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.bytes, Decoding_bytes(c.stored, c.target, c.jpeg)) << c.what;
}

TEST(Picture_fit, InsideABox) {
    EXPECT_EQ(QSize(1620, 1080), Fit_inside(QSize(6000, 4000), QSize(1920, 1080)));
    EXPECT_EQ(QSize(600, 400), Fit_inside(QSize(600, 400), QSize(1920, 1080)));
    EXPECT_EQ(QSize(1, 1), Fit_inside(QSize(), QSize(10, 10)));
}

TEST_F(Picture_loading, APictureDecodedAheadServesOnlyTheSameFileAndSize) {
    const QString path = Save("a.jpg", 800, 600);
    Picture_ahead ahead;
    ahead.start(path, QSize(400, 300));
    EXPECT_TRUE(ahead.holds(path, QSize(400, 300)));
    EXPECT_FALSE(ahead.holds(path, QSize(200, 150)));
    EXPECT_FALSE(ahead.holds(dir.filePath("b.jpg"), QSize(400, 300)));
    // Asked for another size: it is let go all the same.
    EXPECT_FALSE(ahead.take(path, QSize(200, 150)));
    EXPECT_FALSE(ahead.holds(path, QSize(400, 300)));

    ahead.start(path, QSize(400, 300));
    const auto taken = ahead.take(path, QSize(400, 300));
    ASSERT_TRUE(taken);
    EXPECT_EQ(QSize(400, 300), taken->result().image.size());
    EXPECT_FALSE(ahead.holds(path, QSize(400, 300)));

    // A file changed since its decoding started is decoded again.
    ahead.start(path, QSize(400, 300));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    }
    EXPECT_FALSE(ahead.take(path, QSize(400, 300)));
}

// A JPEG stored 60 x 20, red on its left and blue on its right, whose EXIF orientation (6) says to turn it a quarter
// clockwise: it is seen 20 x 60, red above blue.
QByteArray Jpeg_turned_by_orientation_6() {
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 230));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) image.setPixelColor(x, y, QColor(230, 0, 0));
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "JPEG", 95));
    }
    // APP1: "Exif", a big-endian TIFF header and one directory entry, Orientation (0x0112) = 6.
    const QByteArray exif(
        "Exif\0\0"
        "MM\0\x2a\0\0\0\x08"
        "\0\x01"
        "\x01\x12\0\x03\0\0\0\x01\0\x06\0\0"
        "\0\0\0\0",
        32);
    QByteArray app1("\xff\xe1", 2);
    app1 += char((exif.size() + 2) >> 8);
    app1 += char((exif.size() + 2) & 0xff);
    app1 += exif;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// Every view of a picture turns it by its orientation alike: the picture windows and the thumbnails, the random item
// and the random map's picture tags.
TEST_F(Picture_loading, EveryLoaderTurnsAPictureByItsExifOrientationAlike) {
    const QString path = Write("turned.jpg", Jpeg_turned_by_orientation_6());
    const QSize seen(20, 60);
    const auto red_above_blue = [](const QImage& image) {
        if (image.isNull()) return false;
        const QColor top = image.pixelColor(image.width() / 2, image.height() / 6);
        const QColor bottom = image.pixelColor(image.width() / 2, image.height() * 5 / 6);
        return top.red() > 150 && top.blue() < 100 && bottom.blue() > 150 && bottom.red() < 100;
    };

    EXPECT_EQ(Read_picture_info(path).natural, seen) << "picture window";
    const Decoded_picture decoded = Decode_picture(path, QSize());
    EXPECT_EQ(decoded.image.size(), seen) << "picture window";
    EXPECT_TRUE(red_above_blue(decoded.image)) << "picture window";

    const Thumbnail_picture thumbnail = Decode_thumbnail(path, QRectF(0, 0, 15000, 15000));
    EXPECT_EQ(thumbnail.natural, seen) << "thumbnail";
    EXPECT_TRUE(red_above_blue(thumbnail.image)) << "thumbnail";

    QString error;
    const QImage random_item = Read_picture_at_shown_size(path, &error);
    EXPECT_EQ(random_item.size(), seen) << "random item " << error.toStdString();
    EXPECT_TRUE(red_above_blue(random_item)) << "random item";

    EXPECT_EQ(Picture_file_size(path), seen) << "random map";
    const QImage tag = Read_picture_at(path, Picture_file_size(path));
    EXPECT_EQ(tag.size(), seen) << "random map";
    EXPECT_TRUE(red_above_blue(tag)) << "random map";
    // Shown smaller than stored, the tag is decoded at its own size, still turned.
    const QImage small = Read_picture_at(path, QSize(10, 30));
    EXPECT_EQ(small.size(), QSize(10, 30)) << "random map, smaller";
    EXPECT_TRUE(red_above_blue(small)) << "random map, smaller";
}

}  // namespace
