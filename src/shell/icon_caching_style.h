#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

// The application's own style, with its standard icons kept once made. The style reads each standard icon from its
// picture files whenever one is asked for, and every frame of a view asks for its title bar's icons: without the
// cache each opening of a window reads and decodes them again.
class Icon_caching_style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap standard_icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> icons_;
};

// Puts the caching style over the application's style; once, and before the main window is made, so that no
// window is polished twice.
void Use_icon_caching_style();
