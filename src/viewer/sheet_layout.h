#pragma once

#include <QRect>
#include <QRectF>
#include <QSize>

// The geometry of a thumbnail sheet, in twips (15 a pixel): square cells in columns, a gap of 120 before the first
// cell and between cells, and a band of 350 under every row for the names.
struct Sheet_layout {
    int columns = 7;
    double cell_size = 0;

    static constexpr double kMargin = 120;
    static constexpr double kName_band = 350;

    // The layout for a screen width in twips.
    static Sheet_layout For_screen(int screen_width_twips, int columns);

    // The rows that entries 1 .. count take.
    int rows_for(int count) const;
    // The square cell of entry i (from 1).
    QRectF cell(int i) const;
    // The sheet's client width and the height of rows of cells.
    double client_width() const;
    double client_height(int rows) const;
};

// Where a picture of that natural size lies in the cell: stretched to fill it with its aspect kept, centred across
// the shorter side. An empty size gives an empty rectangle at the cell's top left corner.
QRectF Fit_in_cell(const QRectF& cell, QSize natural);

// Twips as the sheet's pixels (15 twips a pixel), rounded.
int Px(double twips);
QRect Px_rect(const QRectF& twips);
