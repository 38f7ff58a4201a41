#pragma once

#include <QString>

#include "pictures/picture_windows.h"
#include "viewer/viewer_commands.h"

// Plays the slide-show list Slide_show_list(): reads it into the slide table, offers to drop the pictures that are
// gone (rewriting the list without them), and starts the full-screen show at the first picture not yet seen. A list
// that leaves no picture builds a show of its folder instead. A list the reader refused (not found, not a regular
// file, unreadable) or whose reading the user stopped has said so and is no longer the show's list: false.
bool Open_slide_show_file();

// Fills the slide table with the pictures of the folder (asking for one when folder is empty), and on request of
// its subfolders, sorts it as the panel's options say, writes it as "_slideshow.ssf" in the working folder and,
// unless no_run, plays it. no_run takes the folder alone without asking.
void Build_slide_show_from_folder(const QString& folder, bool no_run);
// The build without its questions: fills the slide table with the pictures of the folder (and of its subfolders
// when tree), sorts it, writes it as "_slideshow.ssf" in the working folder and makes that the current list. False
// when it found nothing or failed, which it has said.
bool Build_slide_list(const QString& folder, bool tree);
// Writes to out_file, one a line, every picture in root and the folders below it whose path contains filter
// (every picture when it is blank), breadth first, with the please-wait box and its Cancel. At most limit pictures
// when limit is not negative. Returns the number of pictures left out because their names cannot be listed.
int Scan_folders_to_file(const QString& root, const QString& filter, const QString& out_file, int limit = -1);

// The image viewer's services: the picture windows' and its own lists.
class Image_viewer_services : public Picture_window_services {
public:
    void Open_slide_show_file() override { ::Open_slide_show_file(); }
    void Reload_thumbnails_window() override { ::Reload_thumbnails_window(); }
    void Build_slide_show_from_folder(const QString& folder, bool no_run) override {
        ::Build_slide_show_from_folder(folder, no_run);
    }
    void Build_and_show_thumbnails(const QString& folder) override { ::Build_and_show_thumbnails(folder); }
    void Save_picture_copy_as(const QString& path) override { ::Save_picture_copy_as(path); }
    int Viewer_result_count() override;
    QStringList Viewer_result_list() override;
};
// Installs the image viewer's services (after the picture windows') and its windows.
void Register_viewer_windows();
