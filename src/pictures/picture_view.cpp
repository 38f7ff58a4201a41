#include "pictures/picture_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>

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
    p.end();
    Q_EMIT painted();
}

namespace {
// A decoded picture up to this size is kept when its view shrinks; a larger one is decoded again at the size shown
// once it holds more than twice the pixels shown.
constexpr qint64 kKept_when_shrunk_bytes = qint64(16) << 20;

qint64 Pixels(QSize s) {
    return qint64(std::max(0, s.width())) * std::max(0, s.height());
}
}  // namespace

bool Picture_view::Holds_more_than_shown() const {
    const QSize decoded = picture_.image.size();
    return Pixels(decoded) * 4 > kKept_when_shrunk_bytes && Pixels(decoded) > 2 * Pixels(size().expandedTo({1, 1}));
}

void Picture_view::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QSize shown = picture_.image.size();
    if (picture_.path.isEmpty() || shown.isEmpty() || decode_queued_) return;
    const QSize natural = natural_size();
    // Grown beyond the decoded picture while the file holds more, or shrunk well below a large one: decode again,
    // once the sizes have settled.
    const bool grown =
        (width() > shown.width() + 1 || height() > shown.height() + 1) && shown.width() < natural.width();
    if (grown || Holds_more_than_shown()) {
        decode_queued_ = true;
        QTimer::singleShot(0, this, [this] { Decode_to_size(); });
    }
}

void Picture_view::Decode_to_size() {
    decode_queued_ = false;
    if (picture_.path.isEmpty() || picture_.image.isNull()) return;
    const QSize want = size().expandedTo({1, 1}).boundedTo(natural_size());
    if (want.width() > picture_.image.width()) {
        Decoded_picture bigger = Decode_picture(picture_.path, want);
        // A file changed or gone meanwhile keeps the picture already shown.
        if (bigger.ok() && bigger.natural == picture_.natural) set_picture(std::move(bigger));
    } else if (Holds_more_than_shown()) {
        // The full-size decoding of a large picture is let go once it is shown small again.
        Decoded_picture smaller = Decode_picture(picture_.path, want);
        if (!smaller.ok() || smaller.natural != picture_.natural) {
            smaller = picture_;
            smaller.image = picture_.image.scaled(want, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        set_picture(std::move(smaller));
    }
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
