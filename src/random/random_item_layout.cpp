/*
 * Works out sizes and positions for a random item window as plain arithmetic in twips, with no
 * state between calls. A picture is first shrunk by Scaled_picture_size, and its result is meant
 * for the picture_size that Lay_out_item takes. The resulting window size then feeds the placing
 * functions, which choose a random spot or keep an earlier centre.
 */
#include "random/random_item_layout.h"

#include <algorithm>
#include <cmath>

QSizeF Scaled_picture_size(const QSizeF& natural) {
    const double w = natural.width(), h = natural.height();
    // Returning here keeps the divisions below away from a zero side; negative sides become 0.
    if (w <= 0 || h <= 0) return QSizeF(std::max(w, 0.0), std::max(h, 0.0));
    if (h < w) {
        // A picture of 9000 by 6000 becomes 4500 by 3000. A square one takes the other branch,
        // with the same result.
        if (w > kMax_picture_side) return QSizeF(kMax_picture_side, h * kMax_picture_side / w);
    } else if (h > kMax_picture_side) {
        return QSizeF(w * kMax_picture_side / h, kMax_picture_side);
    }
    return natural;
}

Item_layout Lay_out_item(const Item_layout_input& in) {
    Item_layout out;
    double item_width = in.item.width();
    // With a picture the window is at least 4500 wide, even if the picture itself is narrower.
    if (in.picture && item_width < kMax_picture_side) item_width = kMax_picture_side;
    double cat_width = in.cat.width();
    out.row_shown = in.colcat_row;
    if (out.row_shown) {
        const double row_width = in.collection.width() + cat_width;
        // The narrower of row and text is widened. Collection 1000 and category 800 make 1800: a
        // text of 1500 grows to 1800, while a text of 3000 stretches the category to 2000.
        if (row_width > item_width) {
            item_width = row_width;
        } else if (row_width < item_width) {
            cat_width = item_width - in.collection.width();
        }
        out.collection = QRectF(0, 0, in.collection.width(), in.collection.height());
        out.cat = QRectF(in.collection.width(), 0, cat_width, in.cat.height());
        out.item = QRectF(0, in.collection.height(), item_width, in.item.height());
        out.window = QSizeF(item_width, in.item.height() + in.collection.height());
    } else {
        out.item = QRectF(0, 0, item_width, in.item.height());
        out.window = QSizeF(item_width, in.item.height());
    }
    if (in.picture) {
        if (out.row_shown) {
            out.picture = QRectF(0, out.item.bottom(), in.picture_size.width(), in.picture_size.height());
            out.window.setHeight(in.item.height() + in.picture_size.height() + in.collection.height());
        } else {
            // Without the row the picture stands alone at the top; the text would only hide part of it.
            out.picture = QRectF(0, 0, in.picture_size.width(), in.picture_size.height());
            out.window.setHeight(in.picture_size.height());
            out.item_shown = false;
        }
    }
    return out;
}

QPointF Random_place(double r1, double r2, const QSizeF& window, const QSizeF& area) {
    // The first draw sets the top, the second the left. In an area 15200 wide, a window of 5000
    // leaves 10000 to choose from, so r2 = 0.5 gives 5000.
    const double top = std::floor(r1 * (area.height() - window.height() - kBottom_margin));
    const double left = std::floor(r2 * (area.width() - window.width() - kRight_margin));
    return QPointF(left, top);
}

double Kept_inside_left(double left, double width, double area_width) {
    if (left < 0) left = 0;
    // Checked last, so the right margin wins over the left edge: in an area of 10000, a width of
    // 9900 gives -100.
    if (left + width > area_width - kRight_margin) left = area_width - kRight_margin - width;
    return left;
}

double Centered_left(double previous_center, double width) {
    return previous_center - width / 2;
}

double Center_of(double left, double width) {
    return std::round(left + width / 2);
}
