#pragma once

#include <QString>

class QLabel;

// What the shell relies on in the picture windows and the image viewer; they implement it.

// Image viewer state that the start-up and the opening read or set.
extern QString GLB_ssf_path;        // slide-show list to play
extern bool GLB_ssf_save_silently;  // save that list at the end of the show without asking
extern QString GLB_tnf_path;        // thumbnail list to show
extern int GLB_random_order;        // registry "random"
extern int GLB_auto_show;           // registry "autom"
extern bool GLB_viewer_panel_open;  // the image viewer panel is loaded
extern bool GLB_picture_in_form1;   // a picture waits in the hand-over image

// A viewer setting read as the number at the start of its text (0 when none), to the nearest whole number.
int Viewer_setting_number(const QString& key);
// Prepares the viewer at every start, before the command line is looked at.
void Load_viewer_settings();
// Opens the picture in a new framed window; "" (after removing one pair of quotes) opens nothing.
void Open_picture_in_window(const QString& path, bool keep_crop_request);
// Closes every framed picture window; borderless and full-screen windows stay.
void Unload_framed_windows();
// Loads a .jpg, .gif or .bmp file into the label. On failure shows "Error N - description" and leaves the label's
// picture as it was; the result says whether it loaded.
bool Load_picture_into_control(QLabel* control, const QString& path);

// Plays the slide-show list GLB_ssf_path.
void Open_slide_show_file();
// Shows the thumbnail list GLB_tnf_path in a fresh thumbnail sheet.
void Reload_thumbnails_window();
