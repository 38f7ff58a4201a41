#pragma once

#include <QDateTime>
#include <QFutureWatcher>
#include <QString>
#include <QWidget>
#include <optional>

#include "pictures/picture_loading.h"
#include "pictures/slide_engine.h"

class Picture_view;
class QAction;
class QLabel;
class QMenu;
class QMouseEvent;
class QTimer;

// The full-screen picture window: one picture over the whole screen on black. While a slide show runs it is the
// show's player: every step of the show is one run of its load handler, which chooses the slide, decodes it at the
// size it is shown and decodes the next one ahead. The decodings run on worker threads: a step whose picture is not
// decoded yet goes on once it is, and the window answers meanwhile.
class form_fs : public QWidget {
    Q_OBJECT
public:
    // number: the window's number in GLB_fs_forms, given out by New_full_screen_window.
    explicit form_fs(int number);

    // The slide step; a step asked for while one runs returns at once.
    void Form_Load();
    void Show_next_slide();
    // Re-arms the slide timer so that an automatic show moves on at once and then at its interval.
    void restart_timer();
    void Next_slide_manual();
    void m_refresh_picture_Click();
    void update_comment();
    void set_comments(bool truefalse, bool rest_timer);
    void Set_busy_pointer(bool busy);
    void Reload_if_file_changed();
    // Writes the slide table as a list file; a failure is reported and leaves the file as it was.
    void Write_slide_show_file(const QString& path);
    // Asks for a list file and writes the show there; later ends of the show save without asking.
    void Save_slide_show_file_as();
    // Ends a running show (its list saved, or offered to be saved) and closes the window.
    void End_slide_show();
    // Next and Previous: the steps of the keys and the labels.
    void Step_request(bool backward);
    // The picture at its natural size, or fitted again when it has it already; a fifth larger or smaller.
    void normal_size();
    void Zoom_in();
    void Zoom_out();
    // The picture to the framed window (or the borderless one when that was the last kind used); Next in a show.
    void Double_click_action();
    void Show_popup_menu();
    void Delete_command();
    void edit_last_picture(const QString& image_file);
    void Interval_prompt();
    void Jump_prompt();
    // Clicks on the status line's labels.
    void Status_label_clicked(QLabel* label);
    // The key-down handler (key code, shift 1 / ctrl 2 / alt 4) and the character handler; true when taken.
    bool Form_KeyDown(int key_code, int shift);
    bool Form_KeyPress(QChar character);
    // The picture decoded for the next step.
    const Picture_ahead& ahead() const { return ahead_; }
    // The step waits for its picture's decoding (loading stays set meanwhile).
    bool waiting_for_picture() const { return waiting_; }
    // The setting "last_picture_file" of the picture shown is still to be written.
    bool last_picture_pending() const { return last_picture_to_write_.has_value(); }

    // Controls.
    Picture_view* Picture1;
    QTimer* Timer1;
    QLabel* l_show_hide;
    QLabel* l_auto;
    QLabel* l_interval;
    QLabel* l_random;
    QLabel* l_exit;
    QLabel* l_unseen;
    QLabel* l_backward;
    QLabel* l_forward;
    QLabel* l_filename;
    QMenu* m_popup;
    QAction* m_end_slide_show;
    QAction* m_crop;
    QAction* m_show_folder;
    QAction* m_normal_view;
    QAction* m_open_with_default_viewer;
    QAction* m_restore_uncropped_image;
    QAction* m_zoom_in;
    QAction* m_zoom_out;
    QAction* m_original_resolution;
    QAction* m_main_panel;
    QAction* m_sep1;
    QAction* m_resume_manual;
    QAction* m_resume_auto;
    QAction* m_random_mode;
    QAction* m_sequential_mode;
    QAction* m_select_next_picture_number;
    QAction* m_delete_pic;
    QAction* m_copy_to_clipboard;
    QAction* m_edit_picture;
    QAction* m_refresh_picture;
    QAction* m_save_as;
    QAction* m_save_slide_show_file_as;
    QAction* m_hide_mousepointer;
    QAction* m_hide_show_status_bar;

    // Form-level variables.
    bool loading = false;
    bool rerun = false;  // the step is not the window's first
    Show_window_flags flags;
    QString picture_path;
    QDateTime file_time;
    double status_height = 0;    // twips
    bool pointer_moved = false;  // the pointer was once moved out of the way in this window
    QString Tag;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A step asked for: the busy pointer while it runs.
    void Run_step();
    void Timer1_Timer();
    // The step up to the decoding of its picture; true when the step has ended, false when it goes on once its
    // picture is decoded.
    bool Begin_step();
    // Loads and fits the picture of this step, at once when it was decoded ahead, else once its decoding on a worker
    // thread is done; true when the step has ended.
    bool Load_and_fit(const Slide_choice& choice);
    void Decoding_finished();
    void Finish_load(const Slide_choice& choice, QSize shown, Decoded_picture picture);
    void Place_picture(Decoded_picture picture, QSize shown);
    // The setting "last_picture_file" of the picture shown, written after its first paint (or before the next step).
    void Write_last_picture();
    // The step's end once its picture is shown: history, status line, timer, the next picture decoded ahead.
    void End_step(const Slide_choice& choice);
    // Reports a picture that could not be loaded; true when the step goes on all the same.
    bool Handle_load_failure(int slide, const Picture_error& error);
    // A step that ended without showing its picture: the window's file, caption and slide go back to the picture
    // still on the screen, so that no command acts on a file other than the one shown.
    void Keep_shown_picture();
    QSize Shown_size(QSize natural) const;
    void Decode_ahead();
    void End_show_with_save();
    void Unload();
    void Build_controls();
    void Picture_mouse_down(QMouseEvent* event);
    // The prologue's menu state and the pointer moved out of the way when the setting asks for it.
    void Update_menu_marks();
    void Move_pointer_away();
    void Refit();
    void Move_picture(int dx, int dy);
    void Zoom(bool zoom_in);
    void Set_random_order(bool random);
    void Set_auto_show(bool automatic);

    const int number_;
    Slide_engine engine_;
    Picture_ahead ahead_;
    bool ahead_queued_ = false;
    // The step's picture being decoded: the step waits for it without blocking the window.
    QFutureWatcher<Decoded_picture>* decoding_ = nullptr;
    bool waiting_ = false;
    bool step_again_ = false;
    Slide_choice waiting_choice_;
    QSize waiting_size_;
    std::optional<QString> last_picture_to_write_;
    // The picture on the screen: its file, the time of its file and its slide (0 outside a show).
    QString shown_path_;
    QDateTime shown_time_;
    int shown_slide_ = 0;
    bool panel_hidden_ = false;
    bool unloaded_ = false;
    bool outside_press_ = false;
};
