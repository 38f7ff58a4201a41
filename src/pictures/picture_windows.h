#pragma once

#include <QPointer>
#include <QString>
#include <vector>

#include "pictures/picture_loading.h"
#include "pictures/viewer_end_rule.h"
#include "shell/viewer_services.h"

class form_fs;
class form_nf;
class form_nf2;
class QKeyEvent;
class QLabel;
class QWidget;

// A viewer setting read as the number at the start of its text (0 when none), to the nearest whole number.
int Viewer_setting_number(const QString& key);
// Stores a viewer setting: reads see it at once and the file gets it on a worker thread, so the viewer never waits
// for the disk; a store that fails is reported when it does, and the viewer goes on.
void Write_viewer_setting(const QString& key, const QString& value);
// A viewer switch: "-1" when on, "0" when off.
void Write_viewer_switch(const QString& key, bool on);
// Prepares the viewer at every start, before the command line is looked at.
void Load_viewer_settings();
// Opens the picture in a new framed window; "" (after removing one pair of quotes) opens nothing.
void Open_picture_in_window(const QString& path, bool keep_crop_request);
// Closes every framed picture window; borderless and full-screen windows stay.
void Unload_framed_windows();
// Loads a .jpg, .gif or .bmp file into the label. On failure shows "Error N - description" and leaves the label's
// picture as it was; the result says whether it loaded.
bool Load_picture_into_control(QLabel* control, const QString& path);

// The picture windows' services to the shell; the image viewer extends them.
class Picture_window_services : public Viewer_services {
public:
    int Viewer_setting_number(const QString& key) override { return ::Viewer_setting_number(key); }
    void Load_viewer_settings() override { ::Load_viewer_settings(); }
    void Open_picture_in_window(const QString& path, bool keep_crop_request) override {
        ::Open_picture_in_window(path, keep_crop_request);
    }
    void Unload_framed_windows() override { ::Unload_framed_windows(); }
    bool Load_picture_into_control(QLabel* control, const QString& path) override {
        return ::Load_picture_into_control(control, path);
    }
};
// Installs the picture windows' services.
void Register_picture_windows();

// The picture the picture windows and the panel work on: the one last shown, chosen or named at start ("" for
// none). Every window and command that moves to another picture says so here.
const QString& Current_picture();
void Set_current_picture(const QString& path);
// The picture last shown in a picture window, kept for the next run ("" for none): the picture windows and the panel
// read and store it only through these. Make_last_picture_current makes it the current picture, as the panel does
// when it is activated.
QString Last_picture_file();
void Set_last_picture_file(const QString& path);
void Make_last_picture_current();
// The next picture window opens centred at its picture's natural size instead of at the remembered borderless size
// and place; the window that opens so, and a window handing its own place over, switch it off.
bool Next_window_centered();
void Set_next_window_centered(bool on);
// The viewer settings "picture_editor" and "init_dir_for_search" as the windows and the panel use them.
const QString& Picture_editor();
void Set_picture_editor(const QString& path);
const QString& Search_root();
void Set_search_root(const QString& folder);
// Natural size, in twips, of the picture a picture window last loaded from its file; only that window sets it.
double Picture_width();
double Picture_height();
void Set_picture_size(double width, double height);
// The display width handed from one picture window to the next, with GLB_borderless_height; 0 = none. The picture
// windows set it as they hand over.
double Borderless_width();
void Set_borderless_width(double width);
// Forgets the width handed over: the next full-screen picture is fitted to the screen. What a new show does.
void Drop_handed_size();
// The panel's option that enlarges small pictures to the screen.
bool Fit_mode();
void Set_fit_mode(bool on);
// The panel's order for pictures listed from a folder: by date-time instead of name, descending.
bool Sort_by_datetime();
void Set_sort_by_datetime(bool on);
bool Sort_descending();
void Set_sort_descending(bool on);
// Another viewer window is about to replace the one closing: the end rule does not end the program meanwhile.
bool Viewer_reloading();
void Begin_viewer_reload();
void End_viewer_reload();
// A reload for the scope; a scope inside another leaves the outer one's reload standing.
class Viewer_reload_scope {
public:
    Viewer_reload_scope() : outer_(Viewer_reloading()) { Begin_viewer_reload(); }
    ~Viewer_reload_scope() {
        if (!outer_) End_viewer_reload();
    }
    Viewer_reload_scope(const Viewer_reload_scope&) = delete;
    Viewer_reload_scope& operator=(const Viewer_reload_scope&) = delete;

private:
    bool outer_;
};

// Picture-window state handed from one window to the next; geometry in twips.
class Picture_state {
public:
    bool GLB_open_in_crop_mode = false;  // the next framed window opens with cropping switched on
    double GLB_picture_ratio = 0;        // width / height of the picture shown; 0 = not known yet
    // The display height and screen place of a picture between window kinds (the width: Borderless_width()).
    double GLB_borderless_height = 0;
    double GLB_borderless_top = 0;
    double GLB_borderless_left = 0;
    bool GLB_suppress_resize = false;
    // "nf" once a framed window was activated, "nf2" a borderless one: the kind the full-screen window goes back to.
    QString GLB_last_picture_window_kind;
    bool GLB_motion_on = false;  // the borderless window drifts
    // Set by a borderless window's double click: the next drag-over on a picture is the click's, not a drag.
    bool GLB_double_click_guard = false;
    // Where a borderless window's picture was grabbed (twips); x 0: no drag under way.
    double GLB_borderless_drag_x = 0;
    double GLB_borderless_drag_y = 0;

    int GLB_jpeg_quality = 0;  // of saved JPEG pictures; 0 = not read yet

    // The window tables: numbers are given out once per run from 1 and never reused; [0] stays empty.
    int GLB_framed_count = 0;
    QString GLB_framed_windows;  // "|0001|0003": the open framed windows in load order
    std::vector<QPointer<form_nf>> GLB_framed_forms;
    int GLB_fs_count = 0;
    QString GLB_fs_windows;
    std::vector<QPointer<form_fs>> GLB_fs_forms;
    int GLB_borderless_count = 0;
    QString GLB_borderless_windows;
    std::vector<QPointer<form_nf2>> GLB_borderless_forms;

private:
    friend const QString& Current_picture();
    friend void Set_current_picture(const QString& path);
    friend bool Next_window_centered();
    friend void Set_next_window_centered(bool on);
    friend const QString& Picture_editor();
    friend void Set_picture_editor(const QString& path);
    friend const QString& Search_root();
    friend void Set_search_root(const QString& folder);
    friend double Picture_width();
    friend double Picture_height();
    friend void Set_picture_size(double width, double height);
    friend double Borderless_width();
    friend void Set_borderless_width(double width);
    friend bool Fit_mode();
    friend void Set_fit_mode(bool on);
    friend bool Sort_by_datetime();
    friend void Set_sort_by_datetime(bool on);
    friend bool Sort_descending();
    friend void Set_sort_descending(bool on);
    friend bool Viewer_reloading();
    friend void Begin_viewer_reload();
    friend void End_viewer_reload();
    friend bool Picture_handed_over();
    friend void Hand_over_picture(Decoded_picture picture);
    friend Decoded_picture Take_handed_over_picture();
    QString current_picture_;
    bool next_window_centered_ = false;
    QString picture_editor_;
    QString search_root_;
    double picture_width_ = 0;
    double picture_height_ = 0;
    double borderless_width_ = 0;
    bool fit_mode_ = false;
    bool sort_by_datetime_ = false;
    bool sort_descending_ = false;
    bool viewer_reloading_ = false;
    // The picture handed from one picture window to the next without reading its file again.
    bool picture_handed_over_ = false;
    Decoded_picture handed_over_;
};
extern Picture_state g_pictures;
// Restores this state, the slide table and show state, and the image viewer state that the shell reads
// (viewer_services.h); open windows stay.
void Reset_picture_state();

inline auto& GLB_open_in_crop_mode = g_pictures.GLB_open_in_crop_mode;
inline auto& GLB_picture_ratio = g_pictures.GLB_picture_ratio;
inline auto& GLB_borderless_height = g_pictures.GLB_borderless_height;
inline auto& GLB_borderless_top = g_pictures.GLB_borderless_top;
inline auto& GLB_borderless_left = g_pictures.GLB_borderless_left;
inline auto& GLB_suppress_resize = g_pictures.GLB_suppress_resize;
inline auto& GLB_last_picture_window_kind = g_pictures.GLB_last_picture_window_kind;
inline auto& GLB_motion_on = g_pictures.GLB_motion_on;
inline auto& GLB_double_click_guard = g_pictures.GLB_double_click_guard;
inline auto& GLB_borderless_drag_x = g_pictures.GLB_borderless_drag_x;
inline auto& GLB_borderless_drag_y = g_pictures.GLB_borderless_drag_y;
inline auto& GLB_jpeg_quality = g_pictures.GLB_jpeg_quality;
inline auto& GLB_framed_count = g_pictures.GLB_framed_count;
inline auto& GLB_framed_windows = g_pictures.GLB_framed_windows;
inline auto& GLB_framed_forms = g_pictures.GLB_framed_forms;
inline auto& GLB_fs_count = g_pictures.GLB_fs_count;
inline auto& GLB_fs_windows = g_pictures.GLB_fs_windows;
inline auto& GLB_fs_forms = g_pictures.GLB_fs_forms;
inline auto& GLB_borderless_count = g_pictures.GLB_borderless_count;
inline auto& GLB_borderless_windows = g_pictures.GLB_borderless_windows;
inline auto& GLB_borderless_forms = g_pictures.GLB_borderless_forms;

// The viewer's working folder: private to this user and process, emptied at the end.
void Create_tmp_dir();
QString Tmp_dir();

// Hands a picture to the next picture window, which takes it instead of reading the file.
void Hand_over_picture(Decoded_picture picture);
// A picture waits to be taken by the next picture window.
bool Picture_handed_over();
// The handed-over picture, once: taking it ends the hand-over (also when no window is to show it).
Decoded_picture Take_handed_over_picture();

// Creates and shows framed window number GLB_framed_count + 1 on the current picture; nullptr when the picture
// could not be shown (the window has then said why and closed).
form_nf* New_framed_window();
// Creates and shows full-screen window number GLB_fs_count + 1, which plays the slide table while a show runs and
// shows the current picture otherwise; nullptr when it found nothing to show (it has said why and closed).
form_fs* New_full_screen_window();
form_nf* Framed_window(int number);
// Ends a running show (its list saved, or offered to be saved) and closes its windows: before another show takes the
// slide table.
void End_running_show();
form_fs* Full_screen_window(int number);
// Shows the picture (or the picture handed over) in borderless window number GLB_borderless_count + 1, at the
// remembered borderless size and place; nullptr when it could not be shown (it has said why).
form_nf2* Show_in_borderless_window(const QString& path);
form_nf2* Borderless_window(int number);
// The character a key press types for the windows' character handlers: Esc 27, Enter 13, else the key's one
// character; a null character when it types none.
QChar Typed_character(const QKeyEvent* event);
// Deletes the picture file after keeping a verified copy in the working folder (so the deletion can be undone until
// the program ends); says why and deletes nothing when the copy cannot be made. True when deleted.
bool Delete_picture_keeping_copy(const QString& path);

// A right button (2) on a full-screen window: after a moment the panel comes forward while a show runs or the panel is
// loaded; true. Any other button: false, nothing done.
bool Full_screen_right_click(int button);

// No framed, borderless or full-screen picture window is open.
bool No_picture_window();
// What the end rule sees now.
Viewer_presence Current_viewer_presence();
// Applies the end rule for a viewer window that has just left its list: shows the panel or ends the program.
void Apply_viewer_end_rule(Viewer_window closing);
// A viewer window that finds its entry missing from its list: the lists went wrong elsewhere, which is said, and no
// reason to end the program.
void Report_missing_window_entry();
// Empties and removes the working folder, then ends the program.
void Clean_tmp_and_end();
