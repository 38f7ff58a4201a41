#pragma once

// The window-frame measures (GLB_extra_height, GLB_nonclient_width, ...) are part of the program state.
#include "core/program_state.h"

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
