/*
 * Measures the width a subwindow's title bar needs beyond its caption, and the width of a caption
 * in the bar's bold font; the sum of the two is the width at which that caption fits.
 */
#include "core/window_frame.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QWidget>

int Caption_allowance_px(const QWidget* frame) {
    const QStyle* style = frame ? frame->style() : QApplication::style();
    QStyleOptionTitleBar option;
    // Must come before the fields below: initFrom sets rect to the widget's own, which the probe
    // rectangle then replaces.
    if (frame) option.initFrom(frame);
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
    // The style lays out a trial bar this wide, and what its label does not get is the allowance:
    // a label of 900, borders of 4 and a margin of 7 give 1000 - 900 + 8 + 7 = 115.
    constexpr int kProbe_width = 1000;
    option.rect = QRect(0, 0, kProbe_width, style->pixelMetric(QStyle::PM_TitleBarHeight, &option, frame));
    option.titleBarFlags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    option.titleBarState = Qt::WindowNoState;
    option.subControls = QStyle::SC_All;
    option.icon = frame && !frame->windowIcon().isNull() ? frame->windowIcon() : QApplication::windowIcon();
    option.text = QStringLiteral("x");
    const QRect label = style->subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarLabel, frame);
    // The label is elided a little before its edge; one average character covers that.
    const int text_margin = QFontMetrics(Caption_bar_font()).averageCharWidth();
    return kProbe_width - label.width() + 2 * border + text_margin;
}

QFont Caption_bar_font() {
    // The frames draw their caption in the title bar's font, in bold.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return font;
}

int Caption_bar_text_px(const QString& caption) {
    return QFontMetrics(Caption_bar_font()).horizontalAdvance(caption);
}
