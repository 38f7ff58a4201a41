// The framed window's display operations: sizes, zoom, the crop frame, the hand-over to the other window kinds,
// opening another picture and browsing the folder; and the saving of altered pictures.

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <cmath>

#include "core/common.h"
#include "core/geometry.h"
#include "core/picture_types.h"
#include "core/utils.h"
#include "pictures/form_fs.h"
#include "pictures/form_nf.h"
#include "pictures/form_nf2.h"
#include "pictures/picture_folders.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "pictures/zoom_crop.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/view_commands.h"

void form_nf::center_form_nf() {
    Center_form_above_taskbar(this);
}

bool form_nf::Open_picture_dialog() {
    // The show is marked as stopped before the dialog opens, so it stays stopped even when the
    // user cancels and false is returned.
    Set_show_running(false);
    File_dialog_request request;
    request.kind = File_dialog_kind::open;
    request.filter = Picture_dialog_filter();
    const QString last = Last_picture_file();
    // The last file is proposed only while it still exists; otherwise the dialog gets neither a
    // name nor a folder from here.
    if (Path_exist(last)) {
        request.file_name = last;
        request.initial_dir = Folder_of(last);
    }
    const std::optional<QString> chosen = Show_file_dialog(request);
    if (!chosen || chosen->isEmpty()) return false;
    QCoreApplication::processEvents();
    Open_picture_in_window(*chosen, false);
    return true;
}

// The first step lists and sorts the folder; later steps reuse that list while browse_ready_
// holds. If the current picture is not in the listing, nothing is stored and the next step lists
// again.
void form_nf::Browse_folder_picture(bool forward) {
    if (!browse_ready_) {
        // The window's own listing of its folder, in the order a show of the folder takes; the slide table of a
        // show that may be running stays as it is.
        const Hourglass_scope busy;
        Picture_listing listing = List_folder_pictures(Folder_of(picture_path), {}, kMax_slides);
        QList<QDateTime> times;
        // File times are fetched only for sorting by date; for other orders the list passed on
        // stays empty.
        if (Sort_by_datetime()) times = File_datetimes(listing.paths);
        Sort_pictures(listing.paths, times, Sort_by_datetime(), Sort_descending());
        const qsizetype at = listing.paths.indexOf(picture_path);
        if (at < 0) {
            Msg_box("File not found", Mb::ok_only);
            return;
        }
        browse_list_ = std::move(listing.paths);
        // browse_index_ counts from 1, so a picture found at position 0 is stored as 1 and the
        // list is read at browse_index_ - 1.
        browse_index_ = static_cast<int>(at) + 1;
        browse_ready_ = true;
    }
    const int count = static_cast<int>(browse_list_.size());
    if (forward) {
        // Both directions wrap around: with 5 pictures, forward from 5 gives 1 and backward from 1
        // gives 5. A folder with one picture stays at 1.
        browse_index_ = browse_index_ >= count ? 1 : browse_index_ + 1;
    } else {
        browse_index_ = browse_index_ <= 1 ? count : browse_index_ - 1;
    }
    // The window takes the next file only once it shows it: a file that cannot be shown leaves the window on its
    // picture, and the next step goes on past it.
    Set_next_window_centered(true);
    Set_current_picture(browse_list_[browse_index_ - 1]);
    offset_ratio_x = offset_ratio_y = 0;
    Reload_in_place();
}

void form_nf::Imagex_mouse_down(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        Show_popup_menu();
        return;
    }
    if (!crop_mode) return;
    // The start is kept in twips, measured from the picture's own corner and not from the
    // window's.
    drag_start_x = std::round(Px_to_twips(event->position().x()));
    drag_start_y = std::round(Px_to_twips(event->position().y()));
}

void form_nf::Imagex_mouse_move(QMouseEvent* event) {
    Imagex->setCursor(crop_mode ? Qt::SizeAllCursor : Qt::ArrowCursor);
    if (!(event->buttons() & Qt::LeftButton) || !crop_mode) return;
    // One move is swallowed while the guard is set, and that move clears it; dragging resumes with
    // the next event.
    if (GLB_double_click_guard) {
        GLB_double_click_guard = false;
        return;
    }
    Show_crop_offset();
    // The start point is deliberately not advanced after a step. Positions are relative to the
    // picture, which follows the pointer, so the distance from the start is again just the new
    // movement.
    const Drag_move move =
        Drag_step(drag_start_x, drag_start_y, Px_to_twips(event->position().x()), Px_to_twips(event->position().y()));
    if (!move.moves()) return;
    Framed_rect p = Imagex_rect();
    p.left += move.dx;
    p.top += move.dy;
    Apply_imagex_rect(p);
    Show_crop_offset();
}

void form_nf::Imagex_mouse_up(QMouseEvent* event) {
    // A start of 0 stands for no drag in progress; Remember_place_for_hand_over sets it back to
    // that.
    if (event->button() != Qt::LeftButton || !crop_mode || drag_start_x == 0) return;
    // A drop outside the picture changes nothing.
    if (!Imagex->rect().contains(event->position().toPoint())) return;
    const Framed_rect w = Window_rect();
    const Framed_rect p = Imagex_rect();
    const double frame_w = Crop_frame_width(w.width, Metrics()), frame_h = Crop_frame_height(w.height, Metrics());
    // The shift is kept as a share of the crop frame, not as a length, so it can be applied to
    // another window size: a left of -2000 twips in a frame 8000 wide gives -0.25. An empty frame
    // gives 0 instead of a division by zero.
    offset_ratio_x = frame_w != 0 ? p.left / frame_w : 0;
    offset_ratio_y = frame_h != 0 ? p.top / frame_h : 0;
    Show_crop_offset();
    cropped = true;
}

void form_nf::normal_size() {
    // Works as a toggle: a picture already at its natural size is reloaded and fitted again. The
    // sizes are compared in whole pixels, as the widget has them, so fractions of a pixel in the
    // twips cannot spoil the match.
    if (Imagex->width() == Twips_to_px(Picture_width()) && Imagex->height() == Twips_to_px(Picture_height())) {
        Refresh_command();
        return;
    }
    GLB_suppress_resize = true;
    Imagex->hide();
    const Framed_rect w = Window_rect();
    const Natural_place place =
        Natural_size_place(Crop_frame_width(w.width, Metrics()), Crop_frame_height(w.height, Metrics()),
                           Picture_width(), Picture_height(), offset_ratio_x);
    Apply_imagex_rect({place.left, place.top, Picture_width(), Picture_height()});
    // The ratios returned with the place replace the old ones, so the stored offset matches where
    // the picture now stands.
    offset_ratio_x = place.offset_ratio_x;
    offset_ratio_y = place.offset_ratio_y;
    Imagex->show();
    GLB_suppress_resize = false;
}

void form_nf::Web_size() {
    GLB_suppress_resize = true;
    Imagex->hide();
    const QSizeF s = Web_size_fit(Picture_width(), Picture_height(), GLB_picture_ratio);
    Apply_imagex_rect({0, 0, s.width(), s.height()});
    offset_ratio_x = offset_ratio_y = 0;
    // The client area takes the picture's size, whatever frame the window manager gives.
    Framed_rect w = Window_rect();
    // The window rectangle includes the frame, so its share is added: a picture 9600 twips wide
    // with 120 of frame needs 9720.
    w.width = s.width() + GLB_nonclient_width;
    w.height = s.height() + GLB_nonclient_height;
    Apply_window_rect(w);
    setWindowTitle(Framed_caption(File_name_of(picture_path), s.width(), s.height()));
    Imagex->show();
    GLB_suppress_resize = false;
}

// Zooming changes the window, not the picture directly. The resize is suppressed while the new
// rectangle is applied; the flag must be cleared before Form_Resize, which then fits the picture
// once.
void form_nf::Zoom(bool zoom_in) {
    Imagex->hide();
    GLB_suppress_resize = true;
    Framed_rect w = Window_rect();
    const QSizeF z = Zoom_window(w.width, w.height, zoom_in);
    w.width = z.width();
    w.height = z.height();
    Apply_window_rect(w);
    GLB_suppress_resize = false;
    Form_Resize();
    Imagex->show();
}

void form_nf::Zoom_in() {
    Zoom(true);
}

void form_nf::Zoom_out() {
    Zoom(false);
}

// Prepares the shared state the next window starts from: place and size in twips, the picture
// object and its path. It must run while this window still shows the picture, hence before the
// successor is opened.
void form_nf::Remember_place_for_hand_over() {
    // The next window shows the picture where it is on the screen now, below whatever frame this one has.
    const QPoint picture_at = Imagex->mapToGlobal(QPoint(0, 0));
    GLB_borderless_left = Px_to_twips(picture_at.x());
    GLB_borderless_top = Px_to_twips(picture_at.y());
    GLB_borderless_height = Px_to_twips(Imagex->height());
    Set_borderless_width(Px_to_twips(Imagex->width()));
    drag_start_x = drag_start_y = 0;
    Hand_over_picture(Imagex->picture());
    Set_current_picture(picture_path);
}

void form_nf::no_borders() {
    if (!Imagex->has_picture()) return;
    Remember_place_for_hand_over();
    // The successor must not be centered, or the place just remembered would be lost.
    Set_next_window_centered(false);
    QPointer<form_nf> self(this);
    Show_in_borderless_window(picture_path);
    // The old window closes only after the new one is open, so the viewer is not left without a
    // window in between. Activation comes last, because closing a window can pass the focus
    // elsewhere.
    if (self) close();
    if (QWidget* newest = Borderless_window(GLB_borderless_count)) newest->activateWindow();
}

void form_nf::Full_screen_hand_over() {
    if (!Imagex->has_picture()) return;
    Remember_place_for_hand_over();
    QPointer<form_nf> self(this);
    form_fs* fs = New_full_screen_window();
    // The new window is tracked as well, since closing this one may run code that destroys it; a
    // plain pointer could then dangle at the activation.
    QPointer<form_fs> newest(fs);
    if (self) close();
    if (newest) newest->activateWindow();
}
