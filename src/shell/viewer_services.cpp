/*
 * Holds the values passed to and from the image viewer, and the one object that carries out its
 * services. The values sit in g_viewer_handover and keep their last setting until they are set
 * again or reset. Until an implementation is set, Viewer() leads to a stand-by object whose calls
 * tell the user that the function is not available.
 */
#include "shell/viewer_services.h"

#include "shell/view_commands.h"

Viewer_handover g_viewer_handover;

const QString& Slide_show_list() {
    // This refers to the live string: a later set or reset changes what the caller sees, so copy
    // it to keep it.
    return g_viewer_handover.ssf_path_;
}

void Set_slide_show_list(const QString& path) {
    g_viewer_handover.ssf_path_ = path;
}

bool Slide_show_list_silent() {
    return g_viewer_handover.ssf_save_silently_;
}

void Set_slide_show_list_silent(bool on) {
    g_viewer_handover.ssf_save_silently_ = on;
}

const QString& Thumbnail_list() {
    return g_viewer_handover.tnf_path_;
}

void Set_thumbnail_list(const QString& path) {
    g_viewer_handover.tnf_path_ = path;
}

int Show_random_order() {
    return g_viewer_handover.random_order_;
}

void Set_show_random_order(int order) {
    g_viewer_handover.random_order_ = order;
}

int Show_auto_mode() {
    return g_viewer_handover.auto_show_;
}

void Set_show_auto_mode(int mode) {
    g_viewer_handover.auto_show_ = mode;
}

void Reset_viewer_handover() {
    // Assigning a fresh value resets every field, including ones added later.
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

void Viewer_services::Build_slide_show_from_folder(const QString&, bool) {
    Show_not_available("Slide show");
}

void Viewer_services::Build_and_show_thumbnails(const QString&) {
    Show_not_available("Thumbnails");
}

void Viewer_services::Save_picture_copy_as(const QString&) {
    Show_not_available("Copy original image file as...");
}

void Set_viewer_services(Viewer_services* services) {
    // Null brings back g_none, so Viewer() always has an object to return. The pointer is not
    // owned: the object must outlive its use here.
    g_services = services ? services : &g_none;
}

Viewer_services& Viewer() {
    return *g_services;
}
