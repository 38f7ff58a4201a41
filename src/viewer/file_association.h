#pragma once

#include <QString>
#include <QStringList>

// The program as the desktop's opener for pictures, the freedesktop way: its own desktop entry in the user's
// applications folder and the defaults of the user's "mimeapps.list" (XDG_DATA_HOME and XDG_CONFIG_HOME, with the
// system folders of XDG_DATA_DIRS and XDG_CONFIG_DIRS read behind them).

inline constexpr char kViewer_desktop_id[] = "orvane-viewer.desktop";

// "image/jpeg", "image/gif", "image/bmp" for "jpg", "gif", "bmp" (a leading dot or any letter case allowed); ""
// for anything else.
QString Picture_mime_type(const QString& extension);

// The mimeapps.list text with id as the default for the mime type (first in its added associations too); every
// other line stays as it was.
QString Mimeapps_with_default(const QString& text, const QString& mime, const QString& id);
// The desktop ids a mimeapps.list text names as defaults for the mime type, in order.
QStringList Mimeapps_defaults(const QString& text, const QString& mime);
// The program of a desktop entry's Exec line (its first word, unquoted); "" when there is none.
QString Desktop_entry_program(const QString& text);
// The program's desktop entry, which opens a picture passed as a path.
QString Viewer_desktop_entry(const QString& executable);

// The program that opens files with that extension on this desktop, "" when none is set.
QString Find_associated_program(const QString& extension);
// This program opens them.
bool Is_associated(const QString& extension, const QString& executable);
// Writes this program's desktop entry and makes it the default for the extension. "" when done, else what failed
// (then nothing of the defaults changed).
QString Write_file_association(const QString& extension, const QString& executable);
// The path of this program's executable.
QString Viewer_executable();
// Asks whether to make this program the opener of the extension when it is not; on Yes writes the association and
// says when that failed.
void Offer_file_association(const QString& extension);
