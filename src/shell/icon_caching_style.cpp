#include "shell/icon_caching_style.h"

#include <QApplication>
#include <QIconEngine>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStyleFactory>

namespace {

// A standard icon read from the style's picture files when it is first drawn or measured. The tool bar's extension
// button is given its icon as the bar is made, at every start, though the button shows only when the bar is too
// narrow for its buttons; reading and decoding its pictures then took a few milliseconds of the start.
class Deferred_icon_engine : public QIconEngine {
public:
    Deferred_icon_engine(QPointer<QStyle> base, QStyle::StandardPixmap standard_icon)
        : base_(std::move(base)), standard_icon_(standard_icon) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        real().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return real().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return real().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return real().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return real().availableSizes(mode, state);
    }
    bool isNull() override { return real().isNull(); }
    QString iconName() override { return real().name(); }
    QString key() const override { return QStringLiteral("Deferred_icon_engine"); }
    QIconEngine* clone() const override { return new Deferred_icon_engine(*this); }

private:
    QIcon& real() {
        if (!made_) {
            made_ = true;
            if (base_) icon_ = base_->standardIcon(standard_icon_);
        }
        return icon_;
    }

    QPointer<QStyle> base_;
    QStyle::StandardPixmap standard_icon_;
    QIcon icon_;
    bool made_ = false;
};

bool Shown_only_when_needed(QStyle::StandardPixmap standard_icon) {
    return standard_icon == QStyle::SP_ToolBarHorizontalExtensionButton ||
           standard_icon == QStyle::SP_ToolBarVerticalExtensionButton;
}

}  // namespace

QIcon Icon_caching_style::standardIcon(StandardPixmap standard_icon, const QStyleOption* option,
                                       const QWidget* widget) const {
    // An option may ask for a state or a direction of its own: those are made each time.
    if (option) return QProxyStyle::standardIcon(standard_icon, option, widget);
    const int key = int(standard_icon) * 2 + (QGuiApplication::isRightToLeft() ? 1 : 0);
    auto found = icons_.constFind(key);
    if (found != icons_.constEnd()) return *found;
    if (Shown_only_when_needed(standard_icon)) {
        return icons_.insert(key, QIcon(new Deferred_icon_engine(baseStyle(), standard_icon))).value();
    }
    return icons_.insert(key, QProxyStyle::standardIcon(standard_icon, option, widget)).value();
}

void Use_icon_caching_style() {
    QStyle* current = QApplication::style();
    if (!current || dynamic_cast<Icon_caching_style*>(current)) return;
    // A fresh instance of the style in use (the one the user may have chosen with -style), under the cache.
    QStyle* base = QStyleFactory::create(current->name());
    if (!base) return;
    QApplication::setStyle(new Icon_caching_style(base));
}
