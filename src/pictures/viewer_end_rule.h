#pragma once

#include <QString>

// The windows of the image viewer that apply the end rule when they close.
enum class Viewer_window { framed, borderless, full_screen, thumbnail_sheet, panel };

// What is still there when a viewer window has closed (and left its list).
struct Viewer_presence {
    bool picture_window = false;   // a framed, borderless or full-screen window is still open
    bool show_running = false;     // Show_running()
    bool thumbnails_open = false;  // the thumbnail sheet is loaded
    bool panel_open = false;       // GLB_viewer_panel_open
    bool mdiform_open = false;     // GLB_mdiform_open: the organiser's main window
    bool reloading = false;        // Viewer_reloading(): the window is being replaced by another viewer window
};

struct Viewer_end_decision {
    bool show_panel = false;        // bring the image viewer panel forward
    bool end_program = false;       // empty the temporary folder and end: the viewer ran alone and nothing is left
    bool raise_thumbnails = false;  // bring the thumbnail sheet to the front
};

// The rule a viewer window applies when it closes. A viewer started alone ends when its last window closes; while
// the organiser's main window is open nothing here ends the program.
Viewer_end_decision Viewer_end_rule(Viewer_window closing, const Viewer_presence& p);

// Lists of open windows: "|" and the window's number in (at least) four digits per open window, in load order.
QString Window_tag(int number);
// Adds the entry unless it is there; false when it was there already.
bool Add_window_entry(QString& list, const QString& tag);
// "|0001|0002|0003" without "|0002" is "|0001|0003"; false when the tag is not listed.
bool Remove_window_entry(QString& list, const QString& tag);
bool Has_window_entry(const QString& list, const QString& tag);
// The number of the first window listed; 0 for an empty list.
int First_window_entry(const QString& list);
