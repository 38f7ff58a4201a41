#pragma once

#include <cmath>

// Geometry is computed in twips; widgets work in pixels. Converting happens here only.
constexpr int kTwips_per_pixel = 15;

constexpr int Twips_to_px(double twips) {
    return static_cast<int>(twips >= 0 ? twips / kTwips_per_pixel + 0.5 : twips / kTwips_per_pixel - 0.5);
}
constexpr int Px_to_twips(int px) {
    return px * kTwips_per_pixel;
}
