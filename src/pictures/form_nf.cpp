#include "pictures/form_nf.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

#include "core/common.h"
#include "core/geometry.h"
#include "core/utils.h"
#include "core/window_frame.h"
#include "pictures/picture_windows.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/mdiform.h"
#include "shell/window_slots.h"

form_nf::form_nf(int number, QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName("form_nf");
    tag_ = QString("%1").arg(number, 4, 10, QChar('0'));
    imagex_ = new QLabel(this);
    imagex_->setObjectName("Imagex");
    imagex_->setScaledContents(true);
    setStyleSheet("background-color: black;");
}

bool form_nf::Load() {
    const Hourglass_scope busy;
    loading_ = true;
    picture_path_ = GLB_current_picture;
    if (!GLB_framed_windows.contains("|" + tag_)) GLB_framed_windows += "|" + tag_;

    GLB_suppress_resize = true;
    bool loaded = false;
    if (!Path_exist(picture_path_)) {
        Msg_box("File not found " + picture_path_, Mb::ok_only);
    } else {
        loaded = Load_picture_into_control(imagex_, picture_path_);
    }
    if (!loaded) {
        // A window without its picture is of no use: close it, which also applies the end rule.
        GLB_suppress_resize = false;
        loading_ = false;
        close();
        return false;
    }

    try {
        Scrivi_parametro_in_registro("last_picture_file", picture_path_);
    } catch (const std::exception& e) {
        Show_error(e);
    }

    const QSize natural = imagex_->pixmap().size();
    double img_w, img_h;
    if (GLB_center_picture_window || GLB_borderless_width <= 0 || GLB_borderless_height <= 0) {
        GLB_picture_width = Px_to_twips(natural.width());
        GLB_picture_height = Px_to_twips(natural.height());
        img_w = GLB_picture_width;
        img_h = GLB_picture_height;
    } else {
        img_w = GLB_borderless_width;
        img_h = GLB_borderless_height;
    }
    GLB_picture_ratio = img_h > 0 ? img_w / img_h : 0;
    setWindowTitle(File_name_of(picture_path_).toLower());

    // Shrink the window to the screen, keeping the picture's proportions.
    const double screen_w = Screen_width_twips(this);
    const double screen_h = Screen_height_twips(this);
    double win_w = img_w + GLB_nonclient_width;
    double win_h = img_h + GLB_nonclient_height;
    if (screen_h - kTaskbar_height < win_h && GLB_picture_ratio > 0) {
        win_h = screen_h - kTaskbar_height - GLB_extra_height;
        img_h = win_h - GLB_nonclient_height;
        img_w = GLB_picture_ratio * img_h;
    }
    win_w = img_w + GLB_nonclient_width;
    if (win_w > screen_w && GLB_picture_ratio > 0) {
        img_w = screen_w - GLB_nonclient_width;
        img_h = img_w / GLB_picture_ratio;
    }
    imagex_->setGeometry(0, 0, std::max(1, Twips_to_px(img_w)), std::max(1, Twips_to_px(img_h)));
    resize(imagex_->size());

    GLB_suppress_resize = false;
    Fit_picture();
    Center_form_above_taskbar(this);
    GLB_center_picture_window = false;

    show();
    raise();
    activateWindow();
    loading_ = false;
    return true;
}

void form_nf::Fit_picture() {
    if (GLB_suppress_resize || GLB_picture_ratio <= 0 || isMinimized()) return;
    // The picture fills the client area as far as its proportions allow.
    const QSize client = size();
    int w = client.width();
    int h = static_cast<int>(w / GLB_picture_ratio + 0.5);
    if (h > client.height()) {
        h = client.height();
        w = static_cast<int>(h * GLB_picture_ratio + 0.5);
    }
    imagex_->setGeometry(0, 0, std::max(1, w), std::max(1, h));
    GLB_borderless_height = GLB_picture_height;
    GLB_borderless_width = GLB_picture_width;
    setWindowTitle(File_name_of(picture_path_).toLower() + " (" + QString::number(w) + "x" + QString::number(h) + ")");
}

void form_nf::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!loading_) Fit_picture();
}

void form_nf::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void form_nf::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) GLB_last_picture_window_kind = "nf";
    QWidget::changeEvent(event);
}

void form_nf::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

void form_nf::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    // A missing entry means the list went wrong elsewhere; that is no reason to end the program.
    if (!Remove_window_entry(GLB_framed_windows, tag_)) Msg_box("error 2000 06 02", Mb::ok_only);
    if (No_picture_window() && !GLB_thumbnails_open && !GLB_mdiform_open && !GLB_viewer_panel_open &&
        !GLB_viewer_reloading)
        Clean_tmp_and_end();
}
