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

// Framed windows: numbers are handed out once per run, at most kMax_picture_windows.
constexpr int kMax_picture_windows = 200;

struct Picture_state {
    // Picture-window state handed from one window to the next; geometry in twips.
    QString GLB_current_picture;
    bool GLB_center_picture_window = false;
    bool GLB_open_in_crop_mode = false;  // the next framed window opens with cropping switched on
    double GLB_picture_width = 0;
    double GLB_picture_height = 0;
    double GLB_picture_ratio = 0;
    double GLB_borderless_width = 0;
    double GLB_borderless_height = 0;
    // What a framed window adds around its picture, and where the picture sits inside it.
    int GLB_frame_extra_height = 405;
    int GLB_frame_extra_width = 120;
    int GLB_frame_top_offset = 345;
    int GLB_frame_left_offset = 60;
    bool GLB_suppress_resize = false;
    // "nf" once a framed window was activated: the kind the full-screen window goes back to.
    QString GLB_last_picture_window_kind;

    // Viewer settings read at start-up.
    QString GLB_picture_editor;
    QString GLB_search_root;
    int GLB_slide_interval = 0;  // milliseconds between slides

    // Other viewer windows, consulted by the end rule.
    bool GLB_thumbnails_open = false;
    bool GLB_viewer_reloading = false;

    int GLB_framed_count = 0;
    QString GLB_framed_windows;  // "|0001|0003": the open framed windows in load order
    QPointer<form_nf> GLB_framed_forms[kMax_picture_windows + 1];
    // Kept for the borderless and full-screen windows, which leave them empty until they exist.
    QString GLB_borderless_windows;
    QString GLB_fs_windows;
};
extern Picture_state g_pictures;
// Restores this state and the image viewer state that the shell reads (viewer_services.h); open windows stay.
void Reset_picture_state();

inline auto& GLB_current_picture = g_pictures.GLB_current_picture;
inline auto& GLB_center_picture_window = g_pictures.GLB_center_picture_window;
inline auto& GLB_open_in_crop_mode = g_pictures.GLB_open_in_crop_mode;
inline auto& GLB_picture_width = g_pictures.GLB_picture_width;
inline auto& GLB_picture_height = g_pictures.GLB_picture_height;
inline auto& GLB_picture_ratio = g_pictures.GLB_picture_ratio;
inline auto& GLB_borderless_width = g_pictures.GLB_borderless_width;
inline auto& GLB_borderless_height = g_pictures.GLB_borderless_height;
inline auto& GLB_frame_extra_height = g_pictures.GLB_frame_extra_height;
inline auto& GLB_frame_extra_width = g_pictures.GLB_frame_extra_width;
inline auto& GLB_frame_top_offset = g_pictures.GLB_frame_top_offset;
inline auto& GLB_frame_left_offset = g_pictures.GLB_frame_left_offset;
inline auto& GLB_suppress_resize = g_pictures.GLB_suppress_resize;
inline auto& GLB_last_picture_window_kind = g_pictures.GLB_last_picture_window_kind;
inline auto& GLB_picture_editor = g_pictures.GLB_picture_editor;
inline auto& GLB_search_root = g_pictures.GLB_search_root;
inline auto& GLB_slide_interval = g_pictures.GLB_slide_interval;
inline auto& GLB_thumbnails_open = g_pictures.GLB_thumbnails_open;
inline auto& GLB_viewer_reloading = g_pictures.GLB_viewer_reloading;
inline auto& GLB_framed_count = g_pictures.GLB_framed_count;
inline auto& GLB_framed_windows = g_pictures.GLB_framed_windows;
inline auto& GLB_framed_forms = g_pictures.GLB_framed_forms;
inline auto& GLB_borderless_windows = g_pictures.GLB_borderless_windows;
inline auto& GLB_fs_windows = g_pictures.GLB_fs_windows;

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
