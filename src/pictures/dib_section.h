#pragma once

#include <QImage>
#include <QtGlobal>

// The memory bitmap of the picture windows: 24-bit pixels, three bytes per pixel, each row padded with 0 to 3 bytes
// to a multiple of four. It stands on a QImage, so the JPEG writer and the painters read and write its rows in
// place; rows are stored top row first, and the bytes of a pixel in the order red, green, blue, the order the JPEG
// encoder takes without converting.
class cDIBSection {
public:
    // Releases what the object holds, then makes a bitmap of width x height pixels (filled with black). False when
    // either size is not positive or the memory is refused; the object is then empty. Throws App_error 6
    // (overflow) when a row or the whole bitmap takes more bytes than a signed 32-bit number holds.
    bool Create(int width, int height);
    // A bitmap of the picture's size holding a copy of it; gives up silently (the object stays empty) when the
    // bitmap cannot be made.
    void CreateFromPicture(const QImage& picture);

    // Bytes in one row, padding included: 3 x width rounded up to a multiple of four.
    qint32 BytesPerScanLine() const;
    // The size of the last creation request, also after it failed and after ClearUp.
    qint32 Width() const { return width_; }
    qint32 Height() const { return height_; }

    // Copies from the source's (left, top) into this bitmap at 0, 0; a negative width or height stands for this
    // bitmap's own. Parts outside the source leave the bitmap as it was.
    void LoadPictureBlt(const QImage& source, int source_left, int source_top, int width = -1, int height = -1);
    // Copies from this bitmap's (source_left, source_top) onto the destination at (left, top), pixel for pixel; a
    // negative width or height stands for this bitmap's own.
    void PaintPicture(QImage& destination, int left, int top, int width = -1, int height = -1, int source_left = 0,
                      int source_top = 0) const;

    // The bitmap itself, for copies into it and out of it.
    QImage& hdc() { return image_; }
    const QImage& hdc() const { return image_; }
    // The first byte of the pixel rows; nullptr when empty.
    const uchar* DIBSectionBitsPtr() const { return image_.isNull() ? nullptr : image_.constBits(); }
    bool Holding() const { return !image_.isNull(); }
    void ClearUp() { image_ = QImage(); }

private:
    QImage image_;
    qint32 width_ = 0;
    qint32 height_ = 0;
};

// Bytes in one row of a 24-bit bitmap of this width; throws App_error 6 (overflow) beyond a signed 32-bit number.
qint32 Dib_bytes_per_scan_line(qint64 width);
