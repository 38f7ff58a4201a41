/*
 * Computes where the cells of a thumbnail sheet and the pictures inside them lie. Positions stay
 * in twips as doubles, and Px and Px_rect turn a finished rectangle into whole pixels, so rounding
 * does not add up from cell to cell.
 */
#include "viewer/sheet_layout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFrame_extra_width = 120;
constexpr double kScreen_border = 200;
constexpr double kCell_gap_extra = 30;
}  // namespace

Sheet_layout Sheet_layout::For_screen(int screen_width_twips, int columns) {
    Sheet_layout layout;
    layout.columns = std::max(columns, 1);
    // A width of 9600 with 5 columns gives 9280 / 5 - 150 = 1706 twips.
    layout.cell_size =
        (screen_width_twips - kScreen_border - kFrame_extra_width) / layout.columns - kMargin - kCell_gap_extra;
    layout.cell_size = std::max(layout.cell_size, 150.0);
    return layout;
}

int Sheet_layout::rows_for(int count) const {
    return count <= 0 ? 0 : (count + columns - 1) / columns;
}

QRectF Sheet_layout::cell(int i) const {
    // Row and column both count from 1: with 7 columns, entry 8 gives row 2, column 1.
    const int row = rows_for(i);
    const int column = i - columns * (row - 1);
    return {kMargin + (cell_size + kMargin) * (column - 1), kMargin + (cell_size + kMargin + kName_band) * (row - 1),
            cell_size, cell_size};
}

double Sheet_layout::client_width() const {
    return (cell_size + kMargin) * columns + kMargin;
}

double Sheet_layout::client_height(int rows) const {
    // One more band stays free below the names of the last row.
    return (cell_size + kMargin + kName_band) * rows + kName_band;
}

QRectF Fit_in_cell(const QRectF& cell, QSize natural) {
    if (natural.isEmpty()) return {cell.topLeft(), QSizeF()};
    const double w = natural.width(), h = natural.height(), side = cell.width();
    // A 4000 x 3000 picture in a cell of side 1000 gets a height of 750 and starts 125 below the
    // top.
    if (w > h) {
        const double height = side * h / w;
        return {cell.left(), cell.top() + (side - height) / 2, side, height};
    }
    const double width = side * w / h;
    return {cell.left() + (side - width) / 2, cell.top(), width, side};
}

int Px(double twips) {
    return static_cast<int>(std::lround(twips / 15.0));
}

QRect Px_rect(const QRectF& twips) {
    return QRect(Px(twips.left()), Px(twips.top()), Px(twips.width()), Px(twips.height()));
}
