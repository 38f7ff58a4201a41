#include "shell/icon_caching_style.h"

#include <QApplication>
#include <QStyleFactory>

QIcon Icon_caching_style::standardIcon(StandardPixmap standard_icon, const QStyleOption* option,
                                       const QWidget* widget) const {
    // An option may ask for a state or a direction of its own: those are made each time.
    if (option) return QProxyStyle::standardIcon(standard_icon, option, widget);
    const int key = int(standard_icon) * 2 + (QGuiApplication::isRightToLeft() ? 1 : 0);
    auto found = icons_.constFind(key);
    if (found != icons_.constEnd()) return *found;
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
