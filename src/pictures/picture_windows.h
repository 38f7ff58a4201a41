#pragma once

#include <QPointer>
#include <QString>

#include "shell/viewer_services.h"

class form_nf;
class QLabel;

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

// The picture windows' services to the shell; the image viewer extends them.
class Picture_window_services : public Viewer_services {
public:
    int Viewer_setting_number(const QString& key) override { return ::Viewer_setting_number(key); }
    void Load_viewer_settings() override { ::Load_viewer_settings(); }
    void Open_picture_in_window(const QString& path, bool keep_crop_request) override {
        ::Open_picture_in_window(path, keep_crop_request);
    }
    void Unload_framed_windows() override { ::Unload_framed_windows(); }
    bool Load_picture_into_control(QLabel* control, const QString& path) override {
        return ::Load_picture_into_control(control, path);
    }
};
// Installs the picture windows' services.
void Register_picture_windows();

// Picture-window state handed from one window to the next; geometry in twips.
extern QString GLB_current_picture;
extern bool GLB_center_picture_window;
extern bool GLB_open_in_crop_mode;
extern double GLB_picture_width, GLB_picture_height;
extern double GLB_picture_ratio;
extern double GLB_borderless_width, GLB_borderless_height;
extern int GLB_frame_extra_height, GLB_frame_extra_width, GLB_frame_top_offset, GLB_frame_left_offset;
extern bool GLB_suppress_resize;
extern QString GLB_last_picture_window_kind;

// Viewer settings read at start-up.
extern QString GLB_picture_editor;
extern QString GLB_search_root;
extern int GLB_slide_interval;  // milliseconds between slides

// Other viewer windows, consulted by the end rule.
extern bool GLB_show_running;
extern bool GLB_thumbnails_open;
extern bool GLB_viewer_reloading;

// Framed windows: numbers are handed out once per run, at most kMax_picture_windows.
constexpr int kMax_picture_windows = 200;
extern int GLB_framed_count;
extern QString GLB_framed_windows;  // "|0001|0003": the open framed windows in load order
extern QPointer<form_nf> GLB_framed_forms[kMax_picture_windows + 1];
// Kept for the borderless and full-screen windows, which leave them empty until they exist.
extern QString GLB_borderless_windows;
extern QString GLB_fs_windows;

void Init_picture_window_metrics();
// The viewer's working folder: private to this user and process, emptied at the end.
void Create_tmp_dir();
QString Tmp_dir();

// Creates and shows framed window number GLB_framed_count + 1 on GLB_current_picture; nullptr when the run has
// used up its window numbers or the picture could not be shown.
form_nf* New_framed_window();

// No framed, borderless or full-screen picture window is open.
bool No_picture_window();
// Empties and removes the working folder, then ends the program.
void Clean_tmp_and_end();
// "|0001|0003" without "|0003" -> "|0001"; false when the tag is not listed.
bool Remove_window_entry(QString& list, const QString& tag);
