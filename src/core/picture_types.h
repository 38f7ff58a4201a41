#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>

// The picture types the program reads and shows, and offers to open from the desktop: every place that tells a
// picture by its file name (the start, slide shows, the thumbnail sheet, the renaming tools, the searches, links,
// random views, the desktop association) asks here, so a type is a picture everywhere or nowhere.
struct Picture_type {
    const char* extension;  // lower case, without the dot
    const char* mime;
};
inline constexpr Picture_type kPicture_types[] = {
    {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"gif", "image/gif"}, {"bmp", "image/bmp"}, {"png", "image/png"}};

// The name ends in ".<extension>" of a picture type, in any letter case.
bool Is_picture_file_name(const QString& name);
// The same for a name's bytes as the file system gives them.
bool Is_picture_file_name(const char* name, std::size_t length);
// The extension of a picture name as it is written there ("JPEG" for "a.JPEG"); "" when not a picture name.
QString Picture_extension_of(const QString& name);
// The mime type of an extension ("jpg", ".JPG"); "" for anything that is not a picture type.
QString Picture_mime_type(const QString& extension);
// The distinct mime types, in the list's order.
QStringList Picture_mime_types();
// A file dialog filter for the pictures: "Image (*.jpg;*.jpeg;...)|*.jpg;*.jpeg;...".
QString Picture_dialog_filter();
