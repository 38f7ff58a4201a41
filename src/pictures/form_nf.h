#pragma once

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "pictures/framed_layout.h"

class Picture_view;
class cDIBSection;
class QAction;
class QMenu;
class QMouseEvent;

// The framed picture window: an ordinary sizable window showing one picture, captioned with its file name. It fits
// itself to the screen, keeps the picture filling it when resized, and offers its commands by keys and a popup.
class form_nf : public QWidget {
    Q_OBJECT
public:
    // number: the window's number in GLB_framed_forms, given out by New_framed_window.
    explicit form_nf(int number);

    // The load: shows the current picture (or the picture handed over), fitted to the screen. It runs at creation
    // and again for every reload of this window. A first load without a picture to show says why and closes the
    // window.
    void Form_Load();

    // Controls.
    Picture_view* Imagex;
    QMenu* m_popup;
    QAction* m_slide_show_all_pic_in_same_dir;
    QAction* m_thumbnails_all_pics_in_same_dir;
    QAction* m_show_folder;
    QAction* m_main_panel;
    QAction* m_open_another_picture_without_closing_this_one;
    QAction* m_close_this_picture_and_open_another_one;
    QAction* m_open_next_picture;
    QAction* m_open_previous_picture;
    QAction* m_orvane_main_panel;
    QAction* m_delete_pic;
    QAction* m_copy_to_clipboard;
    QAction* m_edit_pic;
    QAction* m_refresh_image;
    QAction* m_rename_pic;
    QAction* m_copy_file;
    QAction* m_change_jpg_quality;
    QAction* m_change_back_color;
    QAction* m_allow_cropping;
    QAction* m_save_in_jpeg_format;
    QAction* m_save_cropped_image_as;
    QAction* m_save_jpeg_resized;
    QAction* m_restore_uncropped_image;
    QAction* m_zoom_in;
    QAction* m_zoom_out;
    QAction* m_original_resolution;
    QAction* m_web_resolution;
    QAction* m_no_borders;
    QAction* m_acquario;
    QAction* m_black;
    QAction* m_exit;

    // Form-level variables.
    QString picture_path;  // "" once the picture was deleted
    bool crop_requested = false;
    bool loading = false;
    bool cropped = false;  // the picture was moved under the frame since the load
    bool resized = false;  // the resize handler re-fitted the picture since the load
    bool fitted = false;   // the load shrank the window to the screen
    bool crop_mode = false;
    std::optional<qint64> last_key_time;  // monotonic milliseconds of the previous key
    double offset_ratio_x = 0;
    double offset_ratio_y = 0;
    QDateTime file_time;  // null: the file is no longer watched
    QString Tag;          // the window's number in four digits
    // Where the picture was grabbed in crop mode (twips, in the picture); x 0: no drag under way.
    double drag_start_x = 0;
    double drag_start_y = 0;

    // Procedures.
    void Show_popup_menu();
    void Show_jpeg_quality();
    void Show_crop_offset();
    void Edge_beep();
    void Choose_background_color();
    void Reload_if_file_changed();
    void Reload_in_place();
    // The resize handler.
    void Form_Resize();

    // Commands of the keys and the popup menu.
    void Exit_command();
    void Cropping_command();
    void Motion_command();
    void Jpeg_quality_command();
    void Copy_to_clipboard_command();
    void Delete_command();
    void Edit_command();
    void Rename_command();
    void Refresh_command();
    void Restore_command();
    void Slide_show_of_folder();
    void Thumbnails_of_folder();
    void Show_folder_command();
    void Main_window_command();
    void Fill_screen_command();
    void Refit_command();

    // Display operations: sizes, zoom, the hand-over to the other window kinds, the file dialog, browsing the folder.
    void normal_size();
    void Web_size();
    void Zoom_in();
    void Zoom_out();
    void center_form_nf();
    void no_borders();
    void Full_screen_hand_over();
    bool Open_picture_dialog();
    void Browse_folder_picture(bool forward);
    // The mouse on the picture: the popup, and dragging the picture under the frame in crop mode.
    void Imagex_mouse_down(QMouseEvent* event);
    void Imagex_mouse_move(QMouseEvent* event);
    void Imagex_mouse_up(QMouseEvent* event);
    // Saving the altered picture and restoring the picture it replaced.
    void Save_altered_image_as(bool resized_resolution);
    void Restore_original_image(const QString& path);
    // The rendering of the visible part and its saving: true when the new picture was kept.
    bool Render_altered_image(const QString& source, const QString& target, int quality, bool resized_resolution);
    bool Save_altered_jpeg(const QString& target, int quality, const cDIBSection& b, const QString& source);

    // The key-down handler (VB key code, shift 1 / ctrl 2 / alt 4); true when it took the key.
    bool Form_KeyDown(int key_code, int shift);
    // The key-press handler for a typed character; true when it took it.
    bool Form_KeyPress(QChar character);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Build_popup_menu();
    void Unload();
    Framed_metrics Metrics() const;
    Framed_rect Window_rect() const;
    Framed_rect Imagex_rect() const;
    void Apply_window_rect(const Framed_rect& r);
    void Apply_imagex_rect(const Framed_rect& r);
    // Replaces this window by another viewer window (a slide show or thumbnail sheet of the folder); the window
    // comes back when nothing replaced it.
    void Replace_by(const std::function<void()>& open);
    bool Replaced_by_other_viewer_window() const;

    void Zoom(bool zoom_in);
    // The picture's place and size on the screen, and the picture itself, for the next window kind.
    void Remember_place_for_hand_over();

    const int number_;
    bool unloaded_ = false;
    bool watch_queued_ = false;
    QSize applied_client_size_;
    // The browsing list: this window's own copy of its folder's pictures, in the show's order.
    bool browse_ready_ = false;
    QStringList browse_list_;
    int browse_index_ = 0;
};
