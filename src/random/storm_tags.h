#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

class QImage;
class Storm;

// The tags of a random map: from the rows of its SQL text, from the collection names, or from pictures.

// The window's caption and its tags from its SQL text: one tag per item row, one per category for a "select
// distinct" text, the collection names when it has neither SQL text nor caption. A value that holds nothing reads as
// the empty text. Errors of the database (a text it rejects, a missing column) are raised to the caller.
void Load_tags_from_sql(Storm& storm);
// Tag n for an item (or a category or collection, item number "0"): caption, tool tip, colours, a random place, and
// the item's picture when its link names one and the window shows pictures.
void Create_item_tag(Storm& storm, int n, const QString& title, const QString& content, const QString& tag_text);

// The caption and tool tip of every item tag anew from its item (the content's first line with show_content, else
// the title), coloured anew; tags of anything else stay as they are.
void Show_tag_content(Storm& storm);

// Asks for a title and adds the item to the window's map, or to the map of the tag changed last, with a tag of its
// own. False when nothing was added (refused, cancelled, or no map to add to).
bool ins_item(Storm& storm);

// Pictures.
// The .jpg, .gif and .bmp files of a folder (letter case ignored), in the order the folder lists them; hidden files
// and sub-folders are not among them; at most 1000.
QStringList Picture_candidates_in_folder(const QString& folder);
// The entries of the image viewer's list as they are, empty ones left out; at most 1000.
QStringList Picture_candidates_from_list(const QStringList& list);
// The size a picture of natural size w x h twips is shown at, its longer side side_twips: always with enlarge,
// else only when larger. Empty for a picture without width or height.
QSizeF Scaled_picture_size(double w, double h, double side_twips, bool enlarge);
// The natural size of a picture file in pixels, read from its header only; empty when it is not a picture Qt can
// read or has no width or height.
QSize Picture_file_size(const QString& path);
// The picture decoded at the given size in pixels; a null image when it cannot be decoded (damaged, too large).
QImage Read_picture_at(const QString& path, const QSize& size_px);

// Builds the picture tags one picture at a time, so that the window shows each as it comes: up to 24 drawn at
// random without repetition from the candidates. A picture that cannot be read is passed over and the next one
// drawn instead.
class Picture_tag_loader {
public:
    // Takes the candidates and tells the user when there are more than the window can show.
    Picture_tag_loader(Storm& storm, const QStringList& candidates);
    // Draws and builds one more picture tag; false once the loading is complete.
    bool step();
    bool done() const;
    int created() const { return created_; }

private:
    Storm& storm_;
    QStringList candidates_;
    std::vector<bool> drawn_;
    int drawn_count_ = 0;
    int created_ = 0;
};
