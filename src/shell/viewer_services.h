#pragma once

#include <QString>
#include <QStringList>

class QLabel;

// What the shell asks of the picture windows and the image viewer. The picture windows install their services at
// start, the image viewer extends them with its own; until then these answers say that nothing is there.
class Viewer_services {
public:
    virtual ~Viewer_services() = default;

    // A viewer setting read as the number at the start of its text (0 when none), to the nearest whole number.
    virtual int Viewer_setting_number(const QString& key) { return 0; }
    // Prepares the viewer at every start, before the command line is looked at.
    virtual void Load_viewer_settings() {}
    // Opens the picture in a new framed window; "" (after removing one pair of quotes) opens nothing.
    virtual void Open_picture_in_window(const QString& path, bool keep_crop_request);
    // Closes every framed picture window; borderless and full-screen windows stay.
    virtual void Unload_framed_windows() {}
    // Loads a .jpg, .gif or .bmp file into the label. On failure shows "Error N - description" and leaves the
    // label's picture as it was; the result says whether it loaded.
    virtual bool Load_picture_into_control(QLabel* control, const QString& path) { return false; }
    // Plays the slide-show list Slide_show_list().
    virtual void Open_slide_show_file();
    // Shows the thumbnail list Thumbnail_list() in a fresh thumbnail sheet.
    virtual void Reload_thumbnails_window();
    // The number of pictures listed in the image viewer panel.
    virtual int Viewer_result_count() { return 0; }
    // Builds a slide show of the pictures of the folder (asking for one when it is empty) and, unless no_run,
    // plays it.
    virtual void Build_slide_show_from_folder(const QString& folder, bool no_run);
    // Shows the pictures of the folder on thumbnail sheets.
    virtual void Build_and_show_thumbnails(const QString& folder);
    // Copies the picture file to a name the user chooses.
    virtual void Save_picture_copy_as(const QString& path);
    // The full paths of the pictures listed in the image viewer panel, in list order.
    virtual QStringList Viewer_result_list() { return {}; }
};

// The installed services; the caller keeps ownership (nullptr restores the empty ones).
void Set_viewer_services(Viewer_services* services);
Viewer_services& Viewer();

// The slide-show list to play; whether it is saved at the end of the show without asking.
const QString& Slide_show_list();
void Set_slide_show_list(const QString& path);
bool Slide_show_list_silent();
void Set_slide_show_list_silent(bool on);
// The thumbnail list to show.
const QString& Thumbnail_list();
void Set_thumbnail_list(const QString& path);
// The show's order (setting "random"; non-zero: random) and its automatic stepping (setting "autom"; non-zero: on).
int Show_random_order();
void Set_show_random_order(int order);
int Show_auto_mode();
void Set_show_auto_mode(int mode);

// Image viewer state that the start-up and the opening read or set.
class Viewer_handover {
private:
    friend const QString& Slide_show_list();
    friend void Set_slide_show_list(const QString& path);
    friend bool Slide_show_list_silent();
    friend void Set_slide_show_list_silent(bool on);
    friend const QString& Thumbnail_list();
    friend void Set_thumbnail_list(const QString& path);
    friend int Show_random_order();
    friend void Set_show_random_order(int order);
    friend int Show_auto_mode();
    friend void Set_show_auto_mode(int mode);
    QString ssf_path_;
    bool ssf_save_silently_ = false;
    QString tnf_path_;
    int random_order_ = 0;
    int auto_show_ = 0;
};
extern Viewer_handover g_viewer_handover;
void Reset_viewer_handover();
