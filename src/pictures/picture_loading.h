#pragma once

#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

// Picture windows decode a picture at the size they show it: a JPEG is scaled while it is decoded, so a
// 24-megapixel photo shown on a 1920 x 1080 screen never exists at full size in memory.

// The most memory one decoded picture may take. Qt's own limit (256 MB) refuses pictures of about 64 megapixels;
// the viewer allows more, and a picture that would need more than this gets a message instead of a window.
constexpr int kPicture_memory_cap_mb = 1024;
// Raises the image reader's allocation limit to the cap; called once before the first picture is read.
void Allow_large_pictures();

// Error numbers of a picture that cannot be shown.
namespace Picture_err {
constexpr int out_of_memory = 7;
constexpr int file_not_found = 53;
constexpr int path_file_access = 75;
constexpr int invalid_picture = 481;
}  // namespace Picture_err

struct Picture_error {
    int number = 0;
    QString description;
};

enum class Open_failure;
// The error of a picture file that could not be opened (none: no error).
Picture_error Open_error(Open_failure failure);

// What a picture file's header says, without decoding it.
struct Picture_info {
    QSize natural;  // pixels, as the picture is shown (a camera's rotation applied); empty on failure
    Picture_error error;
    bool ok() const { return error.number == 0; }
};
Picture_info Read_picture_info(const QString& path);

struct Decoded_picture {
    QString path;
    QImage image;   // null on failure
    QSize natural;  // the picture's own size in pixels
    Picture_error error;
    bool ok() const { return error.number == 0 && !image.isNull(); }
};

// Only a regular file is read (a link to one included): anything else is refused with Picture_err::path_file_access.
// Decodes the picture at `size` pixels, or at its natural size when size is empty or not smaller. A picture whose
// decoding would take more than the memory cap is refused with Picture_err::out_of_memory and not decoded.
Decoded_picture Decode_picture(const QString& path, QSize size = QSize());

// The size at which a picture of `natural` pixels shows inside `box`, keeping its proportions; never larger than
// the natural size and never empty.
QSize Fit_inside(QSize natural, QSize box);

// The memory in bytes that decoding a picture of `stored` pixels (before rotation) at `target` takes at its peak.
qint64 Decoding_bytes(QSize stored, QSize target, bool jpeg);

// Decode_picture on a worker thread of the picture windows, so that the window's thread never waits for a decoding.
QFuture<Decoded_picture> Decode_picture_later(const QString& path, QSize size);
// What the worker threads run in place of Decode_picture (tests hold decodings back with it); empty: Decode_picture.
using Picture_decoder = std::function<Decoded_picture(const QString& path, QSize size)>;
void Set_picture_decoder(Picture_decoder decoder);

// A picture decoded ahead of time on a worker thread, for the step that will show it next. It stays valid while the
// file keeps its modification time and the step asks for the same size.
class Picture_ahead {
public:
    // Starts decoding path at size in place of what was kept.
    void start(const QString& path, QSize size);
    // The decoding when it is the one asked for, finished or not; it leaves the store either way, so at most the
    // shown picture and one picture ahead are in memory.
    std::optional<QFuture<Decoded_picture>> take(const QString& path, QSize size);
    bool holds(const QString& path, QSize size) const;
    // The decoding kept has finished.
    bool ready() const;
    void clear();

private:
    QString path_;
    QSize size_;
    QDateTime file_time_;
    QFuture<Decoded_picture> decoding_;
    bool held_ = false;
};
