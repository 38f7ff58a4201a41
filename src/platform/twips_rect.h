#pragma once

#include <QRect>
#include <algorithm>

#include "platform/twips.h"

// A rectangle in twips, in pixels. A width or height under min_px pixels becomes min_px: a widget takes no negative
// size, and a rectangle that is drawn may need a pixel at least.
inline QRect Px(double left, double top, double width, double height, int min_px = 0) {
    return QRect(Twips_to_px(left), Twips_to_px(top), std::max(min_px, Twips_to_px(width)),
                 std::max(min_px, Twips_to_px(height)));
}
