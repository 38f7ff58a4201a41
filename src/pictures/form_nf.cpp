/*
 * Runs the framed picture window: it loads one picture, sizes window and picture to each other and
 * carries out the commands of the popup menu and the keys. Form_Load takes the picture handed over
 * by another window or decodes the file named by Current_picture, then sets the path, file time
 * and flags that the commands rely on. Layouts are worked out in twips, and Apply_window_rect and
 * Apply_imagex_rect put them on the screen. GLB_suppress_resize and applied_client_size_ keep the
 * window's own sizing from being taken for the user's. Paint, focus and activation lead to a check
 * for a changed file.
 */
#include "pictures/form_nf.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <cmath>

#include "core/common.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/picture_types.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "pictures/altered_save.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/settings_keys.h"
#include "platform/twips.h"
#include "shell/hot_keys.h"
#include "shell/inactivity_lock.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"

namespace {
// The key code the handlers compare against; the keypad's plus and minus have codes of their own.
int Key_code(const QKeyEvent* e) {
    // Only plus and minus differ on the keypad; its other keys get the same code as their twins on
    // the main keyboard.
    if (e->modifiers() & Qt::KeypadModifier) {
        if (e->key() == Qt::Key_Plus) return 107;
        if (e->key() == Qt::Key_Minus) return 109;
    }
    return Hot_key_code(e->key());
}

}  // namespace

// Sets up an empty window without a parent; the picture comes with Form_Load, which has to be
// called separately.
form_nf::form_nf(int number) : QWidget(nullptr, Qt::Window), number_(number) {
    Answer_f1(this, help_topic::picture_windows);
    // Closing the window also destroys it. Methods that run events or dialogs therefore hold a
    // QPointer to it and test that before they touch a member again.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("form_nf");
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and mouseMoveEvent could not
    // clear the cursor.
    setMouseTracking(true);
    setAutoFillBackground(true);
    Imagex = new Picture_view(this);
    Imagex->setObjectName("Imagex");
    connect(Imagex, &Picture_view::mouse_pressed, this, &form_nf::Imagex_mouse_down);
    connect(Imagex, &Picture_view::mouse_moved, this, &form_nf::Imagex_mouse_move);
    connect(Imagex, &Picture_view::mouse_released, this, &form_nf::Imagex_mouse_up);
    connect(Imagex, &Picture_view::double_clicked, this, [this] { Full_screen_hand_over(); });
    Build_popup_menu();
}

// Builds the menu once. Commands that are plain methods go through add; those that need an
// argument or belong to no method of this class are connected by hand with a lambda. Which entries
// are visible is settled each time the menu opens, in Show_popup_menu.
void form_nf::Build_popup_menu() {
    m_popup = new QMenu(this);
    m_popup->setObjectName("m_popup");
    auto add = [this](const char* name, const QString& caption, void (form_nf::*command)()) {
        QAction* a = m_popup->addAction(caption);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, command);
        return a;
    };
    m_slide_show_all_pic_in_same_dir =
        add("m_slide_show_all_pic_in_same_dir", "Slide show of all pictures in current directory (S)",
            &form_nf::Slide_show_of_folder);
    m_thumbnails_all_pics_in_same_dir =
        add("m_thumbnails_all_pics_in_same_dir", "Thumbnails of all pictures in current directory (T)",
            &form_nf::Thumbnails_of_folder);
    m_show_folder = add("m_show_folder", "Show folder containing this picture (F)", &form_nf::Show_folder_command);
    m_popup->addSeparator();
    m_main_panel = m_popup->addAction("Image viewer main panel (P)");
    m_main_panel->setObjectName("m_main_panel");
    connect(m_main_panel, &QAction::triggered, this, [] { Open_image_viewer_panel(); });
    m_open_another_picture_without_closing_this_one =
        m_popup->addAction("Open another picture without closing this one");
    m_open_another_picture_without_closing_this_one->setObjectName("m_open_another_picture_without_closing_this_one");
    connect(m_open_another_picture_without_closing_this_one, &QAction::triggered, this,
            [this] { Open_picture_dialog(); });
    m_close_this_picture_and_open_another_one = m_popup->addAction("Close this picture and open another one");
    m_close_this_picture_and_open_another_one->setObjectName("m_close_this_picture_and_open_another_one");
    connect(m_close_this_picture_and_open_another_one, &QAction::triggered, this, [this] {
        QPointer<form_nf> self(this);
        // The window closes only when the dialog reports that a picture was opened, so cancelling
        // keeps this one. The dialog runs events, hence the test that the window still exists.
        if (Open_picture_dialog() && self) close();
    });
    m_open_next_picture = m_popup->addAction("Open next picture in  the same folder (PG DN)");
    m_open_next_picture->setObjectName("m_open_next_picture");
    connect(m_open_next_picture, &QAction::triggered, this, [this] { Browse_folder_picture(true); });
    m_open_previous_picture = m_popup->addAction("Open previous picture in same folder (PG UP)");
    m_open_previous_picture->setObjectName("m_open_previous_picture");
    connect(m_open_previous_picture, &QAction::triggered, this, [this] { Browse_folder_picture(false); });
    m_orvane_main_panel =
        add("m_orvane_main_panel", Application_title() + " main window", &form_nf::Main_window_command);
    m_popup->addSeparator();
    m_delete_pic = add("m_delete_pic", "Delete picture (DEL)", &form_nf::Delete_command);
    m_copy_to_clipboard =
        add("m_copy_to_clipboard", "Copy picture to clipboard (CTL+C)", &form_nf::Copy_to_clipboard_command);
    m_edit_pic = add("m_edit_pic", "Edit picture (E)", &form_nf::Edit_command);
    m_refresh_image = add("m_refresh_image", "Refresh picture (F5)", &form_nf::Refresh_command);
    m_rename_pic = add("m_rename_pic", "Rename picture (N)", &form_nf::Rename_command);
    m_copy_file = m_popup->addAction("Copy original image file as... (A)");
    m_copy_file->setObjectName("m_copy_file");
    connect(m_copy_file, &QAction::triggered, this, [this] { Viewer().Save_picture_copy_as(picture_path); });
    m_popup->addSeparator();
    // Has no caption yet: Show_jpeg_quality writes it, with the current quality, during Form_Load.
    m_change_jpg_quality = add("m_change_jpg_quality", QString(), &form_nf::Jpeg_quality_command);
    m_change_back_color = add("m_change_back_color", "Change background color", &form_nf::Choose_background_color);
    m_allow_cropping =
        add("m_allow_cropping", "Allow image dragging for cropping and inhibit resize (C)", &form_nf::Cropping_command);
    m_allow_cropping->setCheckable(true);
    m_save_in_jpeg_format = m_popup->addAction("Save image in JPEG format");
    m_save_in_jpeg_format->setObjectName("m_save_in_jpeg_format");
    // This entry and the next one run the same command; they differ in caption and in when they
    // are shown. The argument tells whether the resized resolution is saved (true) or the original
    // one (false).
    connect(m_save_in_jpeg_format, &QAction::triggered, this, [this] { Save_altered_image_as(false); });
    m_save_cropped_image_as =
        m_popup->addAction("Save altered image (with original resolution) in JPEG format as... (J)");
    m_save_cropped_image_as->setObjectName("m_save_cropped_image_as");
    connect(m_save_cropped_image_as, &QAction::triggered, this, [this] { Save_altered_image_as(false); });
    m_save_jpeg_resized = m_popup->addAction("Save altered image (with resized resolution) in JPEG format as... (R)");
    m_save_jpeg_resized->setObjectName("m_save_jpeg_resized");
    connect(m_save_jpeg_resized, &QAction::triggered, this, [this] { Save_altered_image_as(true); });
    m_restore_uncropped_image =
        add("m_restore_uncropped_image", "Restore image as it was before altering (CTL-Z)", &form_nf::Restore_command);
    m_popup->addSeparator();
    m_zoom_in = add("m_zoom_in", "Zoom in (+)", &form_nf::Zoom_in);
    m_zoom_out = add("m_zoom_out", "Zoom out (-)", &form_nf::Zoom_out);
    m_original_resolution = add("m_original_resolution", "Original resolution (/)", &form_nf::normal_size);
    m_web_resolution = add("m_web_resolution", "Web publishing resolution -- max 792 x 544  (W)", &form_nf::Web_size);
    m_no_borders = add("m_no_borders", "Hide borders (H)", &form_nf::no_borders);
    m_acquario = add("m_acquario", "Motion on/off (M)", &form_nf::Motion_command);
    m_black = add("m_black", "Black background (B, Enter or double click)", &form_nf::Full_screen_hand_over);
    m_popup->addSeparator();
    m_exit = add("m_exit", "Exit ( ESC)", &form_nf::Exit_command);
}

// Collected anew for each calculation, so a window that was moved to another screen is fitted to
// that one.
Framed_metrics form_nf::Metrics() const {
    Framed_metrics m;
    m.screen_width = Screen_width_twips(this);
    m.screen_height = Screen_height_twips(this);
    m.nonclient_width = GLB_nonclient_width;
    m.nonclient_height = GLB_nonclient_height;
    m.extra_width = GLB_extra_width;
    m.extra_height = GLB_extra_height;
    return m;
}

// The window's outer size is its client area and the frame measured at start-up: a frame that the window system
// has not reported yet (or never reports) then counts as it will be, and the sizes stay the same whichever.
Framed_rect form_nf::Window_rect() const {
    // Apply_window_rect takes off the same frame that is added here, so a rectangle read and
    // applied again keeps its size. At 15 twips to the pixel, a client width of 600 pixels and a
    // frame of 240 twips give 9240.
    return {Form_left(this), Form_top(this), double(Px_to_twips(width())) + GLB_nonclient_width,
            double(Px_to_twips(height())) + GLB_nonclient_height};
}

// The position counts from the window's client area, not from the screen. It turns negative when
// cropping pushes the picture past the left or top edge.
Framed_rect form_nf::Imagex_rect() const {
    const QRect g = Imagex->geometry();
    return {double(Px_to_twips(g.x())), double(Px_to_twips(g.y())), double(Px_to_twips(g.width())),
            double(Px_to_twips(g.height()))};
}

// Takes an outer rectangle in twips and gives the window the client size left once the frame is
// taken off, at least one pixel each way.
void form_nf::Apply_window_rect(const Framed_rect& r) {
    Move_form(this, r.left, r.top);
    resize(std::max(1, Twips_to_px(r.width - GLB_nonclient_width)),
           std::max(1, Twips_to_px(r.height - GLB_nonclient_height)));
    // Keeps the size that the widget really took, which can differ from the one asked for.
    // resizeEvent compares against it to recognise the window's own changes.
    applied_client_size_ = size();
}

// The values end up as whole pixels, so Imagex_rect can read back slightly different twips from
// those given here.
void form_nf::Apply_imagex_rect(const Framed_rect& r) {
    Imagex->setGeometry(Twips_to_px(r.left), Twips_to_px(r.top), std::max(1, Twips_to_px(r.width)),
                        std::max(1, Twips_to_px(r.height)));
}

// Serves both the first load and every reload; an empty Tag tells them apart. The picture is
// obtained and checked before the window's path, flags and caption change, so a reload that fails
// leaves the old picture with its own data. Events run on the way can close the window, so its
// existence and unloaded_ are tested after each such point.
void form_nf::Form_Load() {
    const Hourglass_scope busy;
    const Reentry_guard guard(loading, this);
    // A load asked for while another runs is dropped.
    if (guard.entered()) return;
    QPointer<form_nf> self(this);
    QCoreApplication::processEvents();
    if (!self || unloaded_) return;
    // Has to be read before Tag is filled in below, as the tag is what marks a window as loaded
    // once.
    const bool first_load = Tag.isEmpty();
    const QString path = Current_picture();

    if (first_load) Tag = Window_tag(number_);
    Add_window_entry(GLB_framed_windows, Tag);

    // Zero means that the quality has not been read yet. When the setting gives 0 as well, 80 is
    // used and stored, so the next start finds it.
    if (GLB_jpeg_quality == 0) {
        GLB_jpeg_quality = Viewer_setting_number(Setting_key::jpeg_quality);
        if (GLB_jpeg_quality == 0) {
            GLB_jpeg_quality = 80;
            Write_viewer_setting(Setting_key::jpeg_quality, "80");
        }
    }
    Show_jpeg_quality();
    GLB_motion_on = false;

    // The picture: handed over by another window, or read from its file at the size it will be shown.
    Decoded_picture picture;
    Picture_info info;
    // A handed-over picture is used as it is and its file is not read. When it does not carry its
    // natural size, the size of its image stands in.
    if (Picture_handed_over()) {
        picture = Take_handed_over_picture();
        info.natural = picture.natural.isValid() ? picture.natural : picture.image.size();
        if (!picture.ok()) info.error = {Picture_err::invalid_picture, "Invalid picture"};
    } else if (!Path_exist(path)) {
        Msg_box("File not found " + path, Mb::ok_only);
        info.error = {Picture_err::file_not_found, "File not found"};
    } else {
        // Only the picture's data are read here. The decoding waits until the fit is known, so
        // that it can be done at the size shown.
        info = Read_picture_info(path);
        if (!info.ok()) Show_error(info.error.number, info.error.description + ": " + path);
    }
    if (!self || unloaded_) return;

    Framed_metrics m = Metrics();
    // The picture starts at its natural size when a centred window was asked for or when no
    // earlier size is stored. Otherwise it takes the size left by the window shown before, so the
    // picture does not jump when it changes windows.
    const bool natural_size = Next_window_centered() || Borderless_width() <= 0 || GLB_borderless_height <= 0;
    const double picture_w = natural_size ? Px_to_twips(info.natural.width()) : Borderless_width();
    const double picture_h = natural_size ? Px_to_twips(info.natural.height()) : GLB_borderless_height;
    // An unknown height gives a ratio of 0, which Form_Resize treats as nothing to fit.
    const double ratio = picture_h > 0 ? picture_w / picture_h : 0;
    std::optional<double> main_height;
    if (MDIForm1* main = Mdiform(); GLB_mdiform_open && main && main->Window_state() != 1)
        main_height = Random_map_height();
    const Framed_load_fit fit = Fit_framed_window(picture_w, picture_h, ratio, m, main_height);
    // Skipped for a picture that was handed over and for a file that could not be read. The fit is
    // in twips and the decoder takes pixels.
    if (info.ok() && !picture.ok()) {
        picture = Decode_picture(path, QSize(Twips_to_px(fit.picture_width), Twips_to_px(fit.picture_height)));
        if (!self || unloaded_) return;
        if (!picture.ok()) {
            Show_error(picture.error.number, picture.error.description + ": " + path);
            if (!self || unloaded_) return;
        }
    }
    if (!info.ok() || !picture.ok()) {
        // A window without a picture is of no use: it closes, which also applies the end rule. A reload that
        // fails keeps the picture shown, its caption and its file together, so that no command acts on a file
        // other than the one on the screen.
        if (first_load || !Imagex->has_picture()) {
            close();
            return;
        }
        // The shared current picture already names the file that failed, so it is set back to the
        // one still on the screen.
        Set_current_picture(picture_path);
        return;
    }

    // Reset only now that the new picture is certain: a failed reload has to keep the marks of the
    // changes made to the old one.
    cropped = resized = fitted = false;
    picture_path = path;
    // The folder list stays usable only if its current entry is this very picture. browse_index_
    // counts from 1, so index 3 stands for element 2, and for an index outside the list value()
    // returns an empty name, which does not match.
    browse_ready_ = browse_ready_ && browse_list_.value(browse_index_ - 1) == picture_path;
    QApplication::clipboard()->setText(picture_path);
    crop_requested = GLB_open_in_crop_mode;
    m_restore_uncropped_image->setVisible(Has_backup_of(picture_path));
    // Window and picture change size one after the other below. Until both are done, Form_Resize
    // must not fit one to the old size of the other.
    GLB_suppress_resize = true;
    Set_last_picture_file(picture_path);

    if (natural_size) {
        // Stored only when the sizes are the natural ones. In the other case picture_w and
        // picture_h hold a size on the screen, which would be wrong as the original resolution in
        // the menu.
        Set_picture_size(picture_w, picture_h);
        m_original_resolution->setText("Original resolution " + QString::number(info.natural.width()) + " x " +
                                       QString::number(info.natural.height()) + " (/)");
    }
    GLB_picture_ratio = ratio;
    setWindowTitle(File_name_of(picture_path));
    fitted = fit.fitted;
    Imagex->set_picture(std::move(picture));

    Apply_imagex_rect({0, 0, fit.picture_width, fit.picture_height});
    // The position is kept, so a reload does not move the window; a new window gets its place
    // further down.
    Apply_window_rect({Window_rect().left, Window_rect().top, fit.window_width, fit.window_height});
    GLB_suppress_resize = false;

    if (first_load) {
        Center_form_above_taskbar(this);
        if (MDIForm1* main = Mdiform(); GLB_mdiform_open && main) {
            const double toolbar = main->Toolbar1 ? Px_to_twips(main->Toolbar1->height()) : 0;
            // With the main window open, the left edge from the centring is kept and only the top
            // changes, to below the main window's toolbar.
            Move_form(this, Form_left(this), Form_top(main) + toolbar + 380);
        }
    }
    // The request holds for one load. A later reload without a new request can then use the stored
    // borderless size.
    Set_next_window_centered(false);
    // Each load starts with crop mode, its menu mark and its cursor cleared; Cropping_command then
    // runs from that state when cropping was requested.
    crop_mode = false;
    m_allow_cropping->setChecked(false);
    Imagex->unsetCursor();
    if (crop_requested) Cropping_command();

    QPalette palette = this->palette();
    // The window fills its own background, so this colour shows wherever the picture does not
    // cover it.
    palette.setColor(QPalette::Window, Color_from_long(Viewer_setting_number(Setting_key::pic_back_color)));
    setPalette(palette);
    center_form_nf();
    show();
    // Only a new window comes to the front. A reload (a restore, a file changed on disk) leaves stacking and focus
    // as they are: the user may have moved to another window while it ran, a move this window cannot see yet, as
    // its events wait behind the reload.
    if (first_load) {
        raise();
        activateWindow();
    }
    // Reload_if_file_changed compares the file with this time, so it is taken anew after each
    // successful load.
    file_time = QFileInfo(picture_path).lastModified();
    // Cleared here and not left to the end of the method, because Form_Resize returns at once
    // while loading is set.
    loading = false;
    Set_hourglass(0);
    // The first showing of a window re-fits it, as any resize does; that alone is no resizing by the user, unless
    // the re-fit changed the size the load gave the picture (the fill-the-screen mode).
    const QSize laid_out = Imagex->size();
    Form_Resize();
    // One pixel of difference is put down to rounding: 800 turned into 801 is no change, 800 into
    // 840 is. This replaces the true that Form_Resize has just set.
    resized = std::abs(Imagex->width() - laid_out.width()) > 1 || std::abs(Imagex->height() - laid_out.height()) > 1;
}

// Fits window and picture to each other after a resize by the user. A ratio of 0 means there is no
// picture to fit, and a maximized or minimized window keeps its layout.
void form_nf::Form_Resize() {
    if (loading || GLB_suppress_resize || GLB_picture_ratio == 0 || isMaximized() || isMinimized()) return;
    // In crop mode a new window size cuts the picture and does not scale it, so the picture stays
    // as it is and only the mark is set.
    if (crop_mode) {
        cropped = true;
        return;
    }
    resized = true;
    GLB_suppress_resize = true;
    const Framed_refit r =
        Refit_framed_window(Window_rect(), Imagex_rect(), Picture_width(), Picture_height(), GLB_picture_ratio,
                            Fit_mode(), offset_ratio_x, offset_ratio_y, Metrics());
    Apply_window_rect(r.window);
    Apply_imagex_rect(r.picture);
    // The offsets go into the next refit, so they carry on from one resize to the next.
    offset_ratio_x = r.offset_ratio_x;
    offset_ratio_y = r.offset_ratio_y;
    GLB_suppress_resize = false;
    // Left for the next window: Form_Load takes these two as the starting size of its picture
    // unless a centred window is asked for.
    GLB_borderless_height = Picture_height();
    Set_borderless_width(Picture_width());
    setWindowTitle(Framed_caption(File_name_of(picture_path), r.picture.width, r.picture.height));
}

void form_nf::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The sizes this window gives itself come back as resize events, on X11 after a while: only the user's count.
    if (size() == applied_client_size_) return;
    Form_Resize();
}

// Chooses the entries by the picture's state. An untouched PNG shown at its own size offers the
// plain JPEG save. A cropped picture offers the save at original resolution, and one that was
// fitted or resized offers the save at the resized resolution; both appear when both apply.
void form_nf::Show_popup_menu() {
    const QString ext = Picture_extension_of(picture_path);
    const bool jpeg = ext.compare("jpg", Qt::CaseInsensitive) == 0 || ext.compare("jpeg", Qt::CaseInsensitive) == 0;
    m_orvane_main_panel->setVisible(Application_title().compare("lumivex", Qt::CaseInsensitive) != 0 &&
                                    !GLB_mdiform_open);
    m_save_in_jpeg_format->setVisible(!jpeg && !cropped && !resized);
    m_save_cropped_image_as->setVisible(cropped);
    m_save_jpeg_resized->setVisible(fitted || resized);
    // Asked again although Form_Load did so, since a backup can appear or go while the picture is
    // open.
    m_restore_uncropped_image->setVisible(Has_backup_of(picture_path));
    m_popup->popup(QCursor::pos());
}

// The caption holds a copy of the number, so this has to run again whenever GLB_jpeg_quality
// changes.
void form_nf::Show_jpeg_quality() {
    m_change_jpg_quality->setText("Change quality of saved JPEG pictures (now " + QString::number(GLB_jpeg_quality) +
                                  ")");
}

void form_nf::Show_crop_offset() {
    const Framed_rect p = Imagex_rect();
    setWindowTitle(Crop_offset_caption(File_name_of(picture_path), p.left, p.top));
}

void form_nf::Edge_beep() {
    QApplication::beep();
}

// Does nothing while a load runs, when the file is gone, or when file_time is null, which means
// that watching is off. A deleted file thus leaves its picture on the screen.
void form_nf::Reload_if_file_changed() {
    if (loading || picture_path.isEmpty() || file_time.isNull() || !Path_exist(picture_path)) return;
    if (QFileInfo(picture_path).lastModified() == file_time) return;
    QPointer<form_nf> self(this);
    Refresh_command();
    // One reload for one change: the window watches no further until it is refreshed again.
    if (self) file_time = QDateTime();
}

// Loads whatever Current_picture names, not picture_path, so the shared value has to be right
// before the call.
void form_nf::Reload_in_place() {
    Form_Load();
}

void form_nf::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event also comes when the window loses activation; only gaining it counts here.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || loading) return;
    // form_fs::Double_click_action reads this to choose between the framed and the borderless
    // window.
    GLB_last_picture_window_kind = "nf";
    Record_user_activity();
    if (!picture_path.isEmpty() && Last_picture_file() != picture_path) {
        Set_last_picture_file(picture_path);
    }
    if (!crop_requested) Reload_if_file_changed();
}

void form_nf::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    Reload_if_file_changed();
}

void form_nf::paintEvent(QPaintEvent* event) {
    // Once a reload has cleared file_time, paints queue no more checks, so a reload and its own
    // repaint cannot chase each other.
    QWidget::paintEvent(event);
    // A reload must not run inside the paint itself.
    if (watch_queued_ || file_time.isNull()) return;
    watch_queued_ = true;
    // The check runs from the event loop after the paint, and the flag makes a burst of paints
    // queue just one. It is cleared before the check, so that paints caused by a reload can queue
    // again. Qt drops the timer if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        watch_queued_ = false;
        Reload_if_file_changed();
    });
}

void form_nf::mousePressEvent(QMouseEvent* event) {
    // Stored for every button, not just for the menu: it is the window's place on the screen, kept
    // for the borderless view.
    GLB_borderless_left = Form_left(this);
    GLB_borderless_top = Form_top(this);
    if (event->button() == Qt::RightButton) Show_popup_menu();
}

void form_nf::mouseMoveEvent(QMouseEvent* event) {
    unsetCursor();
    QWidget::mouseMoveEvent(event);
}

// Handles keys by code and returns false for those it does not use, which keyPressEvent then tries
// as characters. The order matters: in crop mode the keys go to Crop_key before the general
// commands are tried.
bool form_nf::Form_KeyDown(int key_code, int shift) {
    if (shift == 2 && key_code == 90) {
        // Only where the menu offers the restore: the picture has a backup of its own.
        if (Has_backup_of(picture_path)) Restore_command();
        return true;
    }
    if (shift == 0 && key_code == 93) {
        Show_popup_menu();
        return true;
    }
    const double factor = Key_step_factor(last_key_time, Current_clock().elapsed_ms());
    // Pages through the folder outside crop mode only; in crop mode the same two codes go on to
    // Crop_key.
    if (!crop_mode && (key_code == 33 || key_code == 34)) {
        Browse_folder_picture(key_code == 34);
        return true;
    }
    // Other modifiers are left out, so that Ctrl+C still copies in crop mode.
    if (crop_mode && (shift == 0 || shift == 1)) {
        if (const auto effect = Crop_key(key_code, shift == 1, factor)) {
            Framed_rect p = Imagex_rect();
            // Picture and window change together: a picture moved by -150 in a window made 150
            // narrower loses a strip at its left edge while its right edge stays in line with the
            // window's.
            p.left += effect->picture_dx;
            p.top += effect->picture_dy;
            Apply_imagex_rect(p);
            GLB_suppress_resize = true;
            resize(std::max(1, width() + Twips_to_px(effect->window_dw)),
                   std::max(1, height() + Twips_to_px(effect->window_dh)));
            // With the size recorded, a resize event that arrives late is recognised as the
            // window's own. Form_Resize does not run for it, so cropped is set by hand below.
            applied_client_size_ = size();
            GLB_suppress_resize = false;
            cropped = true;
            if (shift == 0) {
                // Read back from the widget because the test for the edge is exact, and the
                // position there is already in whole pixels.
                const Framed_rect moved = Imagex_rect();
                if ((effect->beep_on_left && moved.left == 0) || (effect->beep_on_top && moved.top == 0)) Edge_beep();
                Show_crop_offset();
            }
            return true;
        }
    }
    if (shift == 2 && key_code == 67) {
        Copy_to_clipboard_command();
        return true;
    }
    if (key_code == 46) {
        Delete_command();
        return true;
    }
    if (key_code == 116) {
        Refresh_command();
        return true;
    }
    return false;
}

// Upper and lower case count alike. Letters without a command are taken and ignored, while other
// characters, digits for example, return false and go on to QWidget.
bool form_nf::Form_KeyPress(QChar character) {
    const QChar c = character.toUpper();
    if (c == QChar(27)) {
        close();
        return true;
    }
    switch (c.unicode()) {
        case 'T':
            Thumbnails_of_folder();
            return true;
        case 'S':
            Slide_show_of_folder();
            return true;
        case 'F':
            Show_folder_command();
            return true;
        case 'A':
            Viewer().Save_picture_copy_as(picture_path);
            return true;
        case 'B':
        case 13:
            Full_screen_hand_over();
            return true;
        case 'C':
            Cropping_command();
            return true;
        case 'H':
            no_borders();
            return true;
        case 'J':
            Save_altered_image_as(false);
            return true;
        case 'M':
            Motion_command();
            return true;
        case 'P':
            Open_image_viewer_panel();
            return true;
        case 'N':
            Rename_command();
            return true;
        case 'R':
            Save_altered_image_as(true);
            return true;
        case 'E':
            Edit_command();
            return true;
        case '+':
            // In crop mode plus and minus both refit the picture, as scaling it would upset the
            // cut being made.
            if (crop_mode)
                Refit_command();
            else
                Zoom_in();
            return true;
        case '-':
            if (crop_mode)
                Refit_command();
            else
                Zoom_out();
            return true;
        case '/':
            normal_size();
            return true;
        case 'W':
            Web_size();
            return true;
        case '*':
            Fill_screen_command();
            return true;
        default:
            return c.isLetter();
    }
}

// Tries the key code first and the typed character second, so a key taken by Form_KeyDown does not
// also act as a character.
void form_nf::keyPressEvent(QKeyEvent* event) {
    QPointer<form_nf> self(this);
    if (Form_KeyDown(Key_code(event), Hot_key_shift(event->modifiers()))) return;
    // A command run by the first handler may have destroyed the window, even when the key was not
    // taken.
    if (!self) return;
    const QChar c = Typed_character(event);
    // Keys that type nothing give a null character and skip the second handler.
    if (!c.isNull() && Form_KeyPress(c)) return;
    if (self) QWidget::keyPressEvent(event);
}

void form_nf::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

// Runs its work once, however often the window is told to close. unloaded_ is set first, so a
// Form_Load still under way stops at its next test.
void form_nf::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    // A window closed before its first load has an empty Tag and no entry, so a missing entry is
    // reported only for a window that had a tag.
    if (!Remove_window_entry(GLB_framed_windows, Tag) && !Tag.isEmpty()) Report_missing_window_entry();
    // Comes last, when this window is no longer in the list of framed windows.
    Apply_viewer_end_rule(Viewer_window::framed);
}
