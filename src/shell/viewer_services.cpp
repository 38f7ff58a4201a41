#include "shell/viewer_services.h"

#include "shell/view_commands.h"

Viewer_handover g_viewer_handover;

void Reset_viewer_handover() {
    g_viewer_handover = Viewer_handover{};
}

namespace {
Viewer_services g_none;
Viewer_services* g_services = &g_none;
}  // namespace

void Viewer_services::Open_picture_in_window(const QString&, bool) {
    Show_not_available("Picture window");
}

void Viewer_services::Open_slide_show_file() {
    Show_not_available("Slide show");
}

void Viewer_services::Reload_thumbnails_window() {
    Show_not_available("Thumbnail sheet");
}

void Set_viewer_services(Viewer_services* services) {
    g_services = services ? services : &g_none;
}

Viewer_services& Viewer() {
    return *g_services;
}
