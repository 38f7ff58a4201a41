#pragma once

#include "pictures/picture_windows.h"

// Plays the slide-show list GLB_ssf_path.
void Open_slide_show_file();
// Shows the thumbnail list GLB_tnf_path in a fresh thumbnail sheet.
void Reload_thumbnails_window();

// The image viewer's services: the picture windows' and its own lists.
class Image_viewer_services : public Picture_window_services {
public:
    void Open_slide_show_file() override { ::Open_slide_show_file(); }
    void Reload_thumbnails_window() override { ::Reload_thumbnails_window(); }
};
// Installs the image viewer's services (after the picture windows').
void Register_viewer_windows();
