#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where a random item window puts its labels and its picture, how large it is and where it goes inside the main
// window's area. All in twips.

// The longer side of a picture is shown at most this long.
constexpr double kMax_picture_side = 4500;
// The room kept free to the right and below when the window is placed.
constexpr double kRight_margin = 200;
constexpr double kBottom_margin = 1000;

// A picture's shown size: its natural size, or scaled down so that its longer side is kMax_picture_side.
QSizeF Scaled_picture_size(const QSizeF& natural);

// What the labels measure when they size themselves to their text, and what the display shows.
struct Item_layout_input {
    QSizeF collection;        // lab_collection
    QSizeF cat;               // lab_cat
    QSizeF item;              // lab_item
    bool colcat_row = false;  // the collection and category row is shown
    bool picture = false;     // a picture goes below (or instead of) the text
    QSizeF picture_size;
};
struct Item_layout {
    QRectF collection;
    QRectF cat;
    QRectF item;
    QRectF picture;
    QSizeF window;
    bool row_shown = false;
    bool item_shown = true;
};
// The collection and category in a row at the top, the text below them and the picture below the text; the row
// and the text take the same width. Without the row the text sits at the top; with a picture and no row the picture
// stands alone.
Item_layout Lay_out_item(const Item_layout_input& in);

// A random place for a window of the given size in an area of the given size: r1 and r2 in [0, 1).
QPointF Random_place(double r1, double r2, const QSizeF& window, const QSizeF& area);
// A left edge that keeps the window's right edge within the area's width less the margin, and the left edge at 0
// or more unless the window is too wide for that.
double Kept_inside_left(double left, double width, double area_width);
// The left edge that keeps the horizontal centre where it was.
double Centered_left(double previous_center, double width);
// The horizontal centre, to the nearest whole twip.
double Center_of(double left, double width);
