// The framed window's display operations: sizes, zoom, the crop frame, the hand-over to the other window kinds,
// opening another picture and browsing the folder; and the saving of altered pictures.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>

#include "core/common.h"
#include "core/geometry.h"
#include "core/utils.h"
#include "pictures/form_nf.h"
#include "pictures/picture_folders.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "shell/view_commands.h"

void form_nf::center_form_nf() {
    Center_form_above_taskbar(this);
}

bool form_nf::Open_picture_dialog() {
    GLB_show_running = false;
    File_dialog_request request;
    request.kind = File_dialog_kind::open;
    request.filter = "Image (*.jpg;*.gif;*.bmp)|*.jpg;*.gif;*.bmp";
    const QString last = Parametro_da_registro("last_picture_file");
    if (Path_exist(last)) {
        request.file_name = last;
        request.initial_dir = Folder_of(last);
    }
    QString chosen;
    try {
        chosen = Show_file_dialog(request);
    } catch (const App_error&) {
        return false;
    }
    if (chosen.isEmpty()) return false;
    QCoreApplication::processEvents();
    Open_picture_in_window(chosen, false);
    return true;
}

void form_nf::Browse_folder_picture(bool forward) {
    if (!browse_ready_) {
        // The window's own listing of its folder, in the order a show of the folder takes; the slide table of a
        // show that may be running stays as it is.
        const Hourglass_scope busy;
        Picture_listing listing = List_folder_pictures(Folder_of(picture_path), {}, kMax_slides);
        QList<QDateTime> times;
        if (GLB_sort_by_datetime) times = File_datetimes(listing.paths);
        Sort_pictures(listing.paths, times, GLB_sort_by_datetime, GLB_sort_descending);
        const qsizetype at = listing.paths.indexOf(picture_path);
        if (at < 0) {
            Msg_box("File not found", Mb::ok_only);
            return;
        }
        browse_list_ = std::move(listing.paths);
        browse_index_ = static_cast<int>(at) + 1;
        browse_ready_ = true;
    }
    const int count = static_cast<int>(browse_list_.size());
    if (forward) {
        browse_index_ = browse_index_ >= count ? 1 : browse_index_ + 1;
    } else {
        browse_index_ = browse_index_ <= 1 ? count : browse_index_ - 1;
    }
    picture_path = browse_list_[browse_index_ - 1];
    Refresh_command();
}

void form_nf::Imagex_mouse_down(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) Show_popup_menu();
}

// The operations below belong to the zoom, crop and save work that builds on this window; until it is there they
// say so.

void form_nf::Imagex_mouse_move(QMouseEvent*) {}

void form_nf::Imagex_mouse_up(QMouseEvent*) {}

void form_nf::normal_size() {
    Show_not_available("Original resolution");
}

void form_nf::Web_size() {
    Show_not_available("Web publishing resolution");
}

void form_nf::Zoom_in() {
    Show_not_available("Zoom in");
}

void form_nf::Zoom_out() {
    Show_not_available("Zoom out");
}

void form_nf::no_borders() {
    Show_not_available("Hide borders");
}

void form_nf::Full_screen_hand_over() {
    Show_not_available("Black background");
}

void form_nf::Save_altered_image_as(bool) {
    Show_not_available("Save altered image");
}

void form_nf::Restore_original_image(const QString&) {
    Show_not_available("Restore image as it was before altering");
}
