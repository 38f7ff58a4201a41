/*
 * Calculates sizes, positions and crop regions for showing a picture, and the file names for its
 * JPEG copy and its backup. The functions keep no state: callers pass in the present measures and
 * apply the result themselves. For a crop, Visible_fractions turns the layout on screen into
 * fractions, which Region_in_pixels then applies to the picture's own resolution.
 */
#include "pictures/zoom_crop.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cmath>

#include "core/picture_types.h"

// The ratio is width divided by height and must belong to the same picture, as the second side is
// calculated from it.
QSizeF Web_size_fit(double picture_width, double picture_height, double ratio) {
    if (picture_height > picture_width) {
        const double height = std::min(picture_height, kWeb_max_height);
        return {height * ratio, height};
    }
    double width = std::min(picture_width, kWeb_max_width);
    double height = width / ratio;
    // A landscape picture can meet the width limit and still be too high: 12000 x 10000 (ratio
    // 1.2) becomes 11880 x 9900, then 9792 x 8160.
    if (height > kWeb_max_height) {
        height = kWeb_max_height;
        width = kWeb_max_height * ratio;
    }
    return {width, height};
}

Natural_place Natural_size_place(double frame_width, double frame_height, double picture_width, double picture_height,
                                 double offset_ratio_x) {
    Natural_place p;
    if (offset_ratio_x != 0) {
        p.left = (frame_width - picture_width) / 2;
        p.top = (frame_height - picture_height) / 2;
    }
    p.offset_ratio_x = frame_width != 0 ? p.left / frame_width : 0;
    p.offset_ratio_y = frame_height != 0 ? p.top / frame_height : 0;
    return p;
}

QSizeF Zoom_window(double width, double height, bool zoom_in) {
    const double sign = zoom_in ? 1 : -1;
    // The step is taken from the present size, so zooming in and out again does not return to the
    // start: 1000 becomes 1050, then 997.5.
    return {width + sign * width / 20, height + sign * height / 20};
}

Drag_move Drag_step(double start_x, double start_y, double x, double y) {
    if (start_x == 0) return {};
    return {x - start_x, y - start_y};
}

Visible_part Visible_fractions(double picture_left, double picture_top, double picture_width, double picture_height,
                               double client_width, double client_height) {
    if (picture_width <= 0 || picture_height <= 0) return {};
    // A picture reaching past the left edge has a negative left, hence the sign change: left -200,
    // width 1000 and client width 500 give fx 0.2 and fw 0.5.
    return {-picture_left / picture_width, -picture_top / picture_height, client_width / picture_width,
            client_height / picture_height};
}

Pixel_region Region_in_pixels(int natural_width, int natural_height, const Visible_part& part) {
    // std::nearbyint rounds halves to even in the default rounding mode.
    const auto whole = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    return {whole(natural_width * part.fx), whole(natural_height * part.fy), whole(natural_width * part.fw),
            whole(natural_height * part.fh)};
}

QString Jpeg_name_for(const QString& file_name) {
    if (file_name.right(4).compare(".jpg", Qt::CaseInsensitive) == 0) return file_name;
    // The picture's own extension goes, however long it is (".jpeg", ".png").
    const QString extension = Picture_extension_of(file_name);
    const qsizetype cut = extension.isEmpty() ? 4 : extension.size() + 1;
    return file_name.left(file_name.size() - cut) + ".jpg";
}

QString Backup_name_for(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    const QString name = QFileInfo(full).fileName();
    // The key is the first 16 hex digits of the hash of the absolute path, so a relative and an
    // absolute spelling of one path give the same name.
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(full), QCryptographicHash::Sha256).toHex().left(16);
    return "ORIGINAL_" + name.left(name.size() - 4) + "." + QString::fromLatin1(key) + ".exe";
}

QSizeF Full_screen_zoom(QSizeF shown, double ratio, bool wide, bool zoom_in) {
    const double sign = zoom_in ? 1 : -1;
    double w = shown.width() + sign * shown.width() / 5;
    double h = shown.height() + sign * shown.height() / 5;
    // Without a usable ratio both sides keep their own scaled value. Otherwise 1000 x 500 with
    // ratio 2, wide and zooming in, gives 1200 and from it 600.
    if (ratio > 0) {
        if (wide)
            h = w / ratio;
        else
            w = h * ratio;
    }
    return {w, h};
}

Status_lefts Status_line_lefts(const Status_widths& w, double screen_width, double window_width) {
    Status_lefts l;
    l.show_hide = 0;
    l.auto_mode = l.show_hide + w.show_hide + 300;
    l.interval = l.auto_mode + w.auto_mode + 300;
    l.random = l.interval + w.interval + 300;
    l.exit = l.random + w.random + 300;
    l.unseen = l.exit + w.exit + 300;
    // The backward label ends 300 left of the screen's middle, which puts the forward label 200
    // right of it.
    l.backward = screen_width / 2 - w.backward - 300;
    l.forward = l.backward + w.backward + 500;
    const double unseen_right = l.unseen + w.unseen;
    if (l.backward < unseen_right + 200) {
        l.backward = unseen_right + 200;
        l.forward = l.backward + w.backward + 200;
    }
    l.filename = window_width - w.filename - 90;
    return l;
}
