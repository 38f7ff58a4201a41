#include "viewer/viewer_lists.h"

#include "pictures/picture_windows.h"
#include "platform/dialogs.h"
#include "shell/mdiform.h"
#include "shell/viewer_services.h"
#include "shell/window_slots.h"

namespace {
void End_when_nothing_is_open() {
    if (No_picture_window() && !GLB_thumbnails_open && !GLB_mdiform_open && !GLB_viewer_panel_open) Clean_tmp_and_end();
}
}  // namespace

void Open_slide_show_file() {
    Msg_box("Slide shows are not available yet in this version.\n\nList: " + GLB_ssf_path,
            Mb::ok_only | Mb::information);
    End_when_nothing_is_open();
}

void Reload_thumbnails_window() {
    Msg_box("Thumbnail sheets are not available yet in this version.\n\nList: " + GLB_tnf_path,
            Mb::ok_only | Mb::information);
    End_when_nothing_is_open();
}

void Register_viewer_windows() {
    static Image_viewer_services services;
    Set_viewer_services(&services);
}
