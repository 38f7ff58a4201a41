#pragma once

#include <QString>

class QPoint;
class f_gentabx;

// The table's grid as the user handles it (focus colours, the right button, pointer activity) and what the current
// row publishes to the other views.

// Picture folders an item's content names.
// "PICDIR=" (any letter case) at the start and the rest of the first line an existing folder: that folder.
QString Picdir_folder(const QString& content);
// The whole content a folder path (optionally after "PICDIR=", with a trailing "/" and line ends) of a folder that
// directly holds a ".jpg", ".gif" or ".bmp" file: that folder.
QString Thumbnail_folder(const QString& content);
// Publishes the current row's context: its map key while the table is the active view.
void Publish_current_record(f_gentabx& table);

// Connects the grid's focus colours, right button and pointer activity, and the edit area's link browsers.
void Wire_grid_interaction(f_gentabx& table);

// A right button press at pos (grid viewport coordinates): the row under the pointer becomes current, then the
// popup menu opens at the pointer, over a row or not.
void Grid_right_click(f_gentabx& table, const QPoint& pos);

// The link browsers of the edit area: the content becomes "LINK=" and the chosen file or folder. A file chosen that
// does not exist is created with the line "Title of document " and its path; one in the program folder is linked
// by its bare name. The path is kept under last_link_path for the next browse.
void Browse_link_file(f_gentabx& table);
void Browse_link_directory(f_gentabx& table);
// The path as a link stores it: a file or folder directly in the program folder by its bare name.
QString Link_path_text(const QString& path);
