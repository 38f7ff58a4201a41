#include "shell/icon_caching_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

#include "frame_fixture.h"

namespace {

using Icon_caching_style_test = Frame_test;

// The main window puts the cache over the style in use, once; a standard icon asked for again is the icon made the
// first time, not a new one read from its files.
TEST_F(Icon_caching_style_test, TheMainWindowKeepsItsStyleAndTheStandardIconsOnce) {
    auto* style = dynamic_cast<Icon_caching_style*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    ASSERT_NE(style->baseStyle(), nullptr);
    EXPECT_EQ(dynamic_cast<Icon_caching_style*>(style->baseStyle()), nullptr);
    EXPECT_FALSE(style->baseStyle()->name().isEmpty());
    Use_icon_caching_style();
    EXPECT_EQ(QApplication::style(), style);

    const QIcon first = style->standardIcon(QStyle::SP_TitleBarCloseButton);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(style->standardIcon(QStyle::SP_TitleBarCloseButton).cacheKey(), first.cacheKey());
    EXPECT_NE(style->standardIcon(QStyle::SP_TitleBarMinButton).cacheKey(), first.cacheKey());
}

// Counts the standard icons asked of it.
class Counting_style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap standard_icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override {
        ++asked;
        return QProxyStyle::standardIcon(standard_icon, option, widget);
    }
    mutable int asked = 0;
};

// The tool bar's extension icons are read from their files only when drawn or measured, once, and look as the
// style's own; other icons are read at once.
TEST(Icon_caching_style_deferred, TheExtensionButtonsIconIsReadWhenFirstUsedAndLooksAsTheStylesOwn) {
    auto* counting = new Counting_style(QStyleFactory::create("Fusion"));
    Icon_caching_style style(counting);
    for (const auto kind : {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        counting->asked = 0;
        const QIcon icon = style.standardIcon(kind);
        const QIcon again = style.standardIcon(kind);
        EXPECT_EQ(counting->asked, 0) << kind;
        const QImage drawn = icon.pixmap(QSize(16, 16)).toImage();
        again.pixmap(QSize(32, 32));
        EXPECT_FALSE(again.isNull());
        EXPECT_EQ(counting->asked, 1) << kind;
        const QImage own = counting->baseStyle()->standardIcon(kind).pixmap(QSize(16, 16)).toImage();
        ASSERT_FALSE(own.isNull());
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32), own.convertToFormat(QImage::Format_ARGB32)) << kind;
    }
    counting->asked = 0;
    EXPECT_FALSE(style.standardIcon(QStyle::SP_TitleBarCloseButton).isNull());
    EXPECT_EQ(counting->asked, 1);
}

}  // namespace
