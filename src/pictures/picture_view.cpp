#include "pictures/picture_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

Picture_view::Picture_view(QWidget* parent) : QWidget(parent) {
    setObjectName("Picture_view");
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
}

void Picture_view::set_picture(Decoded_picture picture) {
    picture_ = std::move(picture);
    update();
}

void Picture_view::clear_picture() {
    picture_ = Decoded_picture{};
    update();
}

QSize Picture_view::natural_size() const {
    return picture_.natural.isValid() ? picture_.natural : picture_.image.size();
}

QImage Picture_view::full_image() const {
    if (picture_.image.size() == natural_size() || picture_.path.isEmpty()) return picture_.image;
    const Decoded_picture full = Decode_picture(picture_.path);
    return full.ok() ? full.image : picture_.image;
}

void Picture_view::paintEvent(QPaintEvent* event) {
    if (picture_.image.isNull()) return;
    QPainter p(this);
    p.setClipRegion(event->region());
    if (picture_.image.size() != size()) p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), picture_.image);
}

void Picture_view::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize shown = picture_.image.size();
    if (picture_.path.isEmpty() || shown.isEmpty() || decode_queued_) return;
    const QSize natural = natural_size();
    // Grown beyond the decoded picture while the file holds more: decode again, once the sizes have settled.
    if ((width() > shown.width() + 1 || height() > shown.height() + 1) && shown.width() < natural.width()) {
        decode_queued_ = true;
        QTimer::singleShot(0, this, [this] { Decode_to_size(); });
    }
}

void Picture_view::Decode_to_size() {
    decode_queued_ = false;
    const QSize want = size().boundedTo(natural_size());
    if (picture_.path.isEmpty() || want.width() <= picture_.image.width()) return;
    Decoded_picture bigger = Decode_picture(picture_.path, want);
    // A file changed or gone meanwhile keeps the picture already shown.
    if (bigger.ok() && bigger.natural == picture_.natural) set_picture(std::move(bigger));
}

void Picture_view::mousePressEvent(QMouseEvent* event) {
    Q_EMIT mouse_pressed(event);
}
void Picture_view::mouseMoveEvent(QMouseEvent* event) {
    Q_EMIT mouse_moved(event);
}
void Picture_view::mouseReleaseEvent(QMouseEvent* event) {
    Q_EMIT mouse_released(event);
}
void Picture_view::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_EMIT double_clicked(event);
}
