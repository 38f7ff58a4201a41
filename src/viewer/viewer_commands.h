#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The thumbnail list shared by the panel, the builders and the sheet.
struct Thumbnail_state {
    QStringList GLB_thumbnail_paths;  // at most kMax_thumbnails
    int GLB_thumbnail_columns = 7;
    int GLB_thumbnails_per_file = 28;
};
extern Thumbnail_state g_thumbnails;
inline auto& GLB_thumbnail_paths = g_thumbnails.GLB_thumbnail_paths;
inline auto& GLB_thumbnail_columns = g_thumbnails.GLB_thumbnail_columns;
inline auto& GLB_thumbnails_per_file = g_thumbnails.GLB_thumbnails_per_file;
void Reset_thumbnail_state();

// Sets the grid from the screen width.
void Set_thumbnail_grid();
// Writes GLB_thumbnail_paths as the set of that prefix in the viewer's working folder; the first file and the
// first picture are remembered and Thumbnail_list() names the last file. False, after saying why, when a file could
// not be written.
bool Write_thumbnail_files(const QString& prefix);
// The pictures of the folder (no subfolders), at most 1000, in the panel's order, written as "_thumbnails_". The
// folder is read and the lists written on a worker thread while the window answers; false when that failed or was
// stopped.
bool Collect_folder_pictures(const QString& folder);
// Stops a collection under way (the panel closed): nothing more of it is written and no sheet opens.
void Stop_collecting_folder_pictures();
// Runs on the worker thread before the folder is read (tests hold a collection back with it); empty: nothing.
void Set_folder_listing_hook(std::function<void()> hook);
// Opens the sheet on the remembered list file when use_last and it exists, otherwise on one the user chooses.
void Select_and_show_thumbnail_file(bool use_last);
// Closes the sheet, if open, and opens it anew on Thumbnail_list().
void Reload_thumbnails_window();
// A viewer started alone that has no window left ends.
void End_viewer_when_nothing_is_open();
// Collects, writes and shows the thumbnails of the folder ("" asks for one).
void Build_and_show_thumbnails(const QString& folder);

// The folder renaming tools: they ask for a folder and a string, rename and say how many.
void Add_string_to_file_names();
void Remove_string_from_file_names();
void Rename_pictures_to_sequence();
// Copies the picture file to a name the user chooses.
void Save_picture_copy_as(const QString& picture_path);

// Opens the picture in the picture editor the user named; false, after saying why, when it could not start.
bool Start_picture_editor(const QString& editor, const QString& picture);
// Deletes the picture after keeping a copy in the working folder (so a show skips it from then on); false, after
// saying why, when it is still there.
bool Delete_viewer_picture(const QString& path);
// The extension of a name from its last dot (".jpeg"), "" when it has none.
QString Dot_extension(const QString& name);
// The answer of a rename keeps the extension of the old name (from its last dot, any letter case).
bool Same_extension(const QString& answer, const QString& old_path);
