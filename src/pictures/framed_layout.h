#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The geometry of the framed picture window, in twips, apart from the widgets. The window is measured by its outer
// frame; the picture control `Imagex` fills its client area, or more than that once zoomed or cropped.

struct Framed_metrics {
    double screen_width = 0;
    double screen_height = 0;
    double nonclient_width = 120;  // GLB_nonclient_width: what the frame adds to the client area
    double nonclient_height = 405;
    double extra_width = 0;  // GLB_extra_width: how much the frame exceeds the standard 120 and 405
    double extra_height = 0;
};

// The band kept free for the task bar at the bottom of the screen.
constexpr double kTaskbar_band = 435;

struct Framed_load_fit {
    double picture_width = 0;  // Imagex
    double picture_height = 0;
    double window_width = 0;
    double window_height = 0;
    bool fitted = false;  // the window had to shrink to fit the screen
};

// The load's sizing: the window takes the picture's size, then shrinks to the screen keeping the proportions.
// main_window_height is the height a random map gets while the organiser's main window is open and not minimised.
Framed_load_fit Fit_framed_window(double picture_width, double picture_height, double ratio, const Framed_metrics& m,
                                  std::optional<double> main_window_height);

struct Framed_rect {
    double left = 0, top = 0, width = 0, height = 0;
};

struct Framed_refit {
    Framed_rect window;
    Framed_rect picture;  // Imagex inside the client area
    double offset_ratio_x = 0;
    double offset_ratio_y = 0;
};

// The resize handler's fit: the picture fills the window as its proportions allow, the window follows it and stays
// within the screen (or fills it in fit mode), and a picture moved by the user keeps its relative place.
// picture_width and picture_height are the natural size (Picture_width(), Picture_height()); current_picture
// the present Imagex.
Framed_refit Refit_framed_window(const Framed_rect& window, const Framed_rect& current_picture, double picture_width,
                                 double picture_height, double ratio, bool fit_mode, double offset_ratio_x,
                                 double offset_ratio_y, const Framed_metrics& m);

// The crop frame (the part of the window the picture is cut to) for offsets and centring.
double Crop_frame_width(double window_width, const Framed_metrics& m);
double Crop_frame_height(double window_height, const Framed_metrics& m);

// "IMG_1.JPG (800x600)": the file name as on disk (its case is part of it) and the picture's size in whole pixels.
QString Framed_caption(const QString& file_name, double picture_width, double picture_height);
// "a.jpg (-6.6666, 0)": the picture's offsets in pixels, not rounded, while it is moved under the frame.
QString Crop_offset_caption(const QString& file_name, double picture_left, double picture_top);

// Keys held down repeat: a key within half a second of the previous one moves six times as far.
// last_key_ms is the time of the previous key (none yet: nullopt) and becomes now_ms.
double Key_step_factor(std::optional<qint64>& last_key_ms, qint64 now_ms);

// What an arrow or keypad key does in crop mode: the picture moves, the window grows or shrinks with it.
struct Crop_key_effect {
    double picture_dx = 0, picture_dy = 0;
    double window_dw = 0, window_dh = 0;
    bool beep_on_left = false;  // beep when the picture's left is 0 after the move
    bool beep_on_top = false;
};
// Key codes as the key-down handler sees them (37..40 arrows, 107 and 109 the keypad's plus and minus); shift true
// for the resizing keys. nullopt for a key that does nothing in crop mode.
std::optional<Crop_key_effect> Crop_key(int key_code, bool shift, double step_factor);
