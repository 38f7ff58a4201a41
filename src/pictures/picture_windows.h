#pragma once

#include <QPointer>
#include <QString>

#include "shell/viewer_services.h"

class form_nf;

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
