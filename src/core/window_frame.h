#pragma once

// Window-frame measures in twips, taken once at start-up by the shell: the excess of a sizable window's frame over
// 405 (height) and 120 (width), and the whole non-client sizes (405 + extra height, 120 + extra width).
extern int GLB_extra_height;
extern int GLB_extra_width;
extern int GLB_nonclient_height;
extern int GLB_nonclient_width;

class QFont;
class QString;
class QWidget;

// What a title bar of a window inside the main window takes besides its caption (borders, icon, the three buttons
// and the label's margins), in pixels, measured from the style that draws those frames (frame's own style when
// given).
int Caption_allowance_px(const QWidget* frame = nullptr);
// The font such a title bar draws its caption in, and the caption's width in it.
QFont Caption_bar_font();
int Caption_bar_text_px(const QString& caption);
