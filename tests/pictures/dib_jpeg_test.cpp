/*
 * These tests cover the 24-bit bitmap class, the JPEG writer that saves it, and the rendering of a
 * zoomed or moved picture into such a bitmap. Pictures are built in memory with a few marked
 * pixels, so a shifted, flipped or colour-swapped copy shows up at a known position. The bitmap's
 * padded row layout is what the writer must read correctly, and the rendering tests end in the
 * same bitmap type. Files go to a temporary folder that disappears with its fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "pictures/altered_save.h"
#include "pictures/dib_section.h"
#include "pictures/jpeg_writer.h"
#include "platform/app_error.h"

namespace {

TEST(Dib_section, RowsArePaddedToFourBytes) {
    struct Case {
        // Three bytes per pixel, rounded up to a multiple of four: width 5 needs 15 and takes 16,
        // while width 4 needs exactly 12.
        int width, bytes;
    } cases[] = {{1, 4}, {4, 12}, {5, 16}, {0, 0}, {1000, 3000}};
    for (const Case& c : cases) {
        cDIBSection dib;
        dib.Create(c.width, 2);
        EXPECT_EQ(c.bytes, dib.BytesPerScanLine()) << c.width;
        if (c.width > 0) {
            EXPECT_EQ(c.bytes, dib.hdc().bytesPerLine());
        }
    }
    // 800,000,000 pixels need 2.4 billion bytes, more than a signed 32-bit number holds. In the
    // next case a row of 300,000 bytes is fine, but 100,000 of them are not.
    EXPECT_THROW(Dib_bytes_per_scan_line(800'000'000), App_error);
    cDIBSection huge;
    EXPECT_THROW(huge.Create(100'000, 100'000), App_error);
}

TEST(Dib_section, EmptySizesFailAndLeaveNothing) {
    cDIBSection dib;
    dib.ClearUp();  // nothing held: nothing happens
    EXPECT_FALSE(dib.Create(0, 10));
    EXPECT_FALSE(dib.Holding());
    EXPECT_EQ(0, dib.Width());
    EXPECT_EQ(nullptr, dib.DIBSectionBitsPtr());
}

TEST(Dib_section, PixelsAreRedGreenBlueAndCopiesArePixelForPixel) {
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(QColor(10, 20, 30));
    picture.setPixel(5, 3, qRgb(200, 100, 50));
    cDIBSection dib;
    dib.CreateFromPicture(picture);
    ASSERT_TRUE(dib.Holding());
    // Six pixels take 18 bytes, padded to 20 per row. The marked pixel is in row 3 at column 5, so
    // it starts at 3 * 20 + 15 = 75, counted from the top row.
    const uchar* last = dib.DIBSectionBitsPtr() + 3 * dib.BytesPerScanLine() + 15;
    EXPECT_EQ(200, last[0]);
    EXPECT_EQ(100, last[1]);
    EXPECT_EQ(50, last[2]);

    // A second Create lets the first bitmap go and starts black.
    dib.Create(3, 3);
    EXPECT_EQ(3, dib.Width());
    EXPECT_EQ(QColor(Qt::black), dib.hdc().pixelColor(2, 2));

    // -1 copies the whole bitmap.
    dib.LoadPictureBlt(picture, 3, 1);
    QImage out(5, 5, QImage::Format_RGB32);
    out.fill(Qt::white);
    dib.PaintPicture(out, 1, 1);
    EXPECT_EQ(QColor(Qt::white), out.pixelColor(0, 0));
    EXPECT_EQ(QColor(10, 20, 30), out.pixelColor(1, 1));
    EXPECT_EQ(QColor(200, 100, 50), out.pixelColor(3, 3));
    EXPECT_EQ(QColor(Qt::white), out.pixelColor(4, 4));
}

class Jpeg_writer : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// The red upper half and blue lower half reveal a picture written upside down or with red and blue
// exchanged. Width 5 leaves one padding byte per row, which must not reach the file. JPEG is
// lossy, so colours are compared with limits.
TEST_F(Jpeg_writer, WritesAnUprightPictureOfAnOddWidth) {
    QImage picture(5, 8, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));
    cDIBSection dib;
    dib.CreateFromPicture(picture);
    EXPECT_EQ(1, dib.BytesPerScanLine() - 3 * dib.Width());
    ASSERT_TRUE(Save_dib_as_jpeg(dib, file("a.jpg"), 101));
    const QImage back(file("a.jpg"));
    ASSERT_EQ(QSize(5, 8), back.size());
    EXPECT_GT(back.pixelColor(2, 0).red(), 200);
    EXPECT_GT(back.pixelColor(2, 7).blue(), 200);
    EXPECT_LT(back.pixelColor(2, 7).red(), 60);
}

TEST_F(Jpeg_writer, QualityChangesTheFileAndAnOldFileKeepsItsModeWhenReplaced) {
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
    cDIBSection dib;
    dib.CreateFromPicture(picture);
    ASSERT_TRUE(Save_dib_as_jpeg(dib, file("low.jpg"), 10));
    ASSERT_TRUE(Save_dib_as_jpeg(dib, file("high.jpg"), 95));
    EXPECT_LT(QFileInfo(file("low.jpg")).size(), QFileInfo(file("high.jpg")).size());

    // A mode other than the usual default, so that keeping it can be told from creating the file
    // anew. The size must then equal that of low.jpg, as pixels and quality are the same.
    ASSERT_EQ(0, chmod(file("high.jpg").toLocal8Bit().constData(), 0640));
    ASSERT_TRUE(Save_dib_as_jpeg(dib, file("high.jpg"), 10));
    struct stat st {};
    ASSERT_EQ(0, stat(file("high.jpg").toLocal8Bit().constData(), &st));
    EXPECT_EQ(0640u, st.st_mode & 0777);
    EXPECT_EQ(QFileInfo(file("low.jpg")).size(), QFileInfo(file("high.jpg")).size());
}

TEST_F(Jpeg_writer, AFailedWriteThrowsAndLeavesNoFile) {
    cDIBSection empty;
    try {
        Save_dib_as_jpeg(empty, file("none.jpg"), 80);
        FAIL() << "an empty bitmap was written";
    } catch (const App_error& e) {
        EXPECT_EQ(kJpeg_writer_error, e.number());
        EXPECT_TRUE(e.description().startsWith("Failed to save to JPG ")) << e.description().toStdString();
    }
    EXPECT_FALSE(QFile::exists(file("none.jpg")));
    cDIBSection dib;
    dib.Create(4, 4);
    EXPECT_THROW(Save_dib_as_jpeg(dib, file("no/such/folder/x.jpg"), 80), App_error);
    // Hidden files are listed too, so a temporary file left behind by a failed save would be
    // noticed.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(Altered_picture, OriginalResolutionCutsPixelForPixelAndResizedTakesTheClientSize) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(39, 29, qRgb(0, 0, 255));
    cDIBSection whole;
    Render_altered_picture(whole, picture, Visible_fractions(0, 0, 40, 30, 40, 30), QSize(40, 30), false, Qt::black);
    ASSERT_EQ(QSize(40, 30), whole.hdc().size());
    EXPECT_EQ(picture.convertToFormat(QImage::Format_RGB888), whole.hdc());

    // Shown twice as large and moved 20 left: the visible 50 x 40 client area is 25 x 20 of the picture, from x 10.
    cDIBSection cut;
    // Shown at 80 x 60, the 40 x 30 picture is doubled. The client area of 50 x 40 therefore
    // covers 50 / 2 = 25 by 40 / 2 = 20 picture pixels, starting at 20 / 2 = 10.
    Render_altered_picture(cut, picture, Visible_fractions(-20, 0, 80, 60, 50, 40), QSize(50, 40), false, Qt::black);
    ASSERT_EQ(QSize(25, 20), cut.hdc().size());
    EXPECT_EQ(QColor(0, 200, 0), cut.hdc().pixelColor(0, 0));

    // Moved away from the corner: what lies beyond the picture takes the background colour.
    cDIBSection beyond;
    // The picture is moved 10 right and 10 down at its own size, so its red corner pixel appears
    // at (10, 10).
    Render_altered_picture(beyond, picture, Visible_fractions(10, 10, 40, 30, 40, 30), QSize(40, 30), false,
                           QColor(255, 255, 0));
    EXPECT_EQ(QColor(255, 255, 0), beyond.hdc().pixelColor(0, 0));
    EXPECT_EQ(QColor(255, 0, 0), beyond.hdc().pixelColor(10, 10));

    cDIBSection resized;
    // The same view as the cut above, but with resizing on the result has the client's 50 x 40
    // instead of 25 x 20.
    Render_altered_picture(resized, picture, Visible_fractions(-20, 0, 80, 60, 50, 40), QSize(50, 40), true, Qt::black);
    EXPECT_EQ(QSize(50, 40), resized.hdc().size());

    cDIBSection none;
    // An empty client area leaves nothing to render and is reported by an exception.
    EXPECT_THROW(
        Render_altered_picture(none, picture, Visible_fractions(0, 0, 40, 30, 0, 0), QSize(0, 0), false, Qt::black),
        App_error);
}
}  // namespace
