#pragma once

#include <QWidget>

#include "pictures/picture_loading.h"

// The picture control of the picture windows: draws its picture stretched to its own size, which may be larger than
// its window and stand at negative offsets. When it grows beyond the size its picture was decoded at, it decodes the
// file again at the new size (at most the natural size); when it shrinks well below a large decoded picture, it
// decodes it again at the smaller size, so a picture is never held much larger than it is shown.
class Picture_view : public QWidget {
    Q_OBJECT
public:
    explicit Picture_view(QWidget* parent);

    void set_picture(Decoded_picture picture);
    void clear_picture();
    bool has_picture() const { return !picture_.image.isNull(); }
    const Decoded_picture& picture() const { return picture_; }
    const QString& path() const { return picture_.path; }
    // The picture's own size in pixels; the decoded size when it came without a file.
    QSize natural_size() const;
    // The picture at its natural size, decoded from its file when it is shown smaller; the shown picture when the
    // file cannot be read any more.
    QImage full_image() const;

Q_SIGNALS:
    void mouse_pressed(QMouseEvent* event);
    void mouse_moved(QMouseEvent* event);
    void mouse_released(QMouseEvent* event);
    void double_clicked(QMouseEvent* event);
    // After each paint of the picture.
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Decode_to_size();
    bool Holds_more_than_shown() const;

    Decoded_picture picture_;
    bool decode_queued_ = false;
};
