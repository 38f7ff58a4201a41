#pragma once

#include <QSizeF>
#include <QString>

// The framed window's display sizes, zoom and crop frame as plain arithmetic, in twips (15 to the pixel) unless a
// name says pixels.

// The largest picture fit for the web: 792 x 544 pixels.
constexpr double kWeb_max_width = 11880;
constexpr double kWeb_max_height = 8160;

// The picture's size at web resolution: its natural size, limited to 792 x 544 pixels keeping its proportions.
QSizeF Web_size_fit(double picture_width, double picture_height, double ratio);

struct Natural_place {
    double left = 0, top = 0;
    double offset_ratio_x = 0, offset_ratio_y = 0;
};
// Where the picture goes at its natural size: at 0, 0 when it was not moved (offset_ratio_x 0), else centred in
// the frame, a larger picture overhanging both sides equally.
Natural_place Natural_size_place(double frame_width, double frame_height, double picture_width, double picture_height,
                                 double offset_ratio_x);

// The window one twentieth larger (zoom_in) or smaller.
QSizeF Zoom_window(double width, double height, bool zoom_in);

// How far a dragged picture moves: the grabbed point follows the pointer. A drag whose start x is 0 (none, or one
// that started in the picture's first column) does not move it.
struct Drag_move {
    double dx = 0, dy = 0;
    bool moves() const { return dx != 0 || dy != 0; }
};
Drag_move Drag_step(double start_x, double start_y, double x, double y);

// The visible part of the shown picture, as fractions of the picture as displayed.
struct Visible_part {
    double fx = 0, fy = 0, fw = 0, fh = 0;
    // The whole picture is visible and fills the client area.
    bool whole() const { return fx == 0 && fy == 0 && fw == 1 && fh == 1; }
};
Visible_part Visible_fractions(double picture_left, double picture_top, double picture_width, double picture_height,
                               double client_width, double client_height);

// The visible part in pixels of the picture at its own resolution (each edge rounded to the nearest whole pixel,
// halves to even).
struct Pixel_region {
    int x = 0, y = 0, width = 0, height = 0;
};
Pixel_region Region_in_pixels(int natural_width, int natural_height, const Visible_part& part);

// The file name a picture saved as JPEG is offered under: the name itself when it is a ".jpg", else its base name
// and ".jpg".
QString Jpeg_name_for(const QString& file_name);
// The name of the backup of the picture at path in the working folder: "ORIGINAL_" + base, a key made from the
// picture's full path, and ".exe", whatever its type. Pictures of the same name in other folders have backups of
// their own.
QString Backup_name_for(const QString& path);

// The full-screen window's zoom: a fifth larger or smaller, then the picture's proportions again (the height
// follows the width for a wide picture, the width the height otherwise).
QSizeF Full_screen_zoom(QSizeF shown, double ratio, bool wide, bool zoom_in);

// The full-screen status line, in twips: the left edge of each label from the labels' widths. The labels from the
// left are show/hide, auto, interval, random, exit and unseen, 300 apart; "<<<<<" and ">>>>>" stand in the middle
// of the screen unless the left ones reach there; the file name is right-aligned.
struct Status_widths {
    double show_hide = 0, auto_mode = 0, interval = 0, random = 0, exit = 0, unseen = 0, backward = 0, forward = 0,
           filename = 0;
};
struct Status_lefts {
    double show_hide = 0, auto_mode = 0, interval = 0, random = 0, exit = 0, unseen = 0, backward = 0, forward = 0,
           filename = 0;
};
Status_lefts Status_line_lefts(const Status_widths& w, double screen_width, double window_width);
