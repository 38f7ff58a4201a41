#include "shell/icon_caching_style.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QStyle>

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

}  // namespace
