#pragma once

#include <QString>
#include <QStringList>

#include "core/picture_types.h"

// The program as the desktop's opener for pictures (every type of core/picture_types.h), the freedesktop way: its
// own desktop entry in the user's applications folder and the defaults of the user's "mimeapps.list"
// (XDG_CONFIG_HOME). They are read as the desktop reads them: in each of XDG_CONFIG_HOME, XDG_CONFIG_DIRS,
// XDG_DATA_HOME/applications and XDG_DATA_DIRS/applications, the lists of the desktops in XDG_CURRENT_DESKTOP
// ("<desktop>-mimeapps.list", lower case) before "mimeapps.list".

inline constexpr char kViewer_desktop_id[] = "orvane-viewer.desktop";

// The mimeapps.list text with id as the default for the mime type, first in its added associations, which keep the
// programs that were the default there and those of keep_listed after it; every other line stays as it was.
QString Mimeapps_with_default(const QString& text, const QString& mime, const QString& id,
                              const QStringList& keep_listed = {});
// The desktop ids a mimeapps.list text names as defaults for the mime type, in order.
QStringList Mimeapps_defaults(const QString& text, const QString& mime);
// The program of a desktop entry's Exec line (its first word, unquoted and unescaped); "" when there is none.
QString Desktop_entry_program(const QString& text);
// The program's desktop entry, which opens a picture passed as a path, for those of the picture mime types given.
QString Viewer_desktop_entry(const QString& executable, const QStringList& mime_types);

// The program that opens files with that extension on this desktop, "" when none is set.
QString Find_associated_program(const QString& extension);
// This program opens them.
bool Is_associated(const QString& extension, const QString& executable);
// This program opens every picture type.
bool All_picture_types_associated(const QString& executable);
// Writes this program's desktop entry and makes it the default for the extension. "" when done, else what failed
// (then nothing of the defaults changed).
QString Write_file_association(const QString& extension, const QString& executable);
// The path of this program's executable.
QString Viewer_executable();
// Asks whether to make this program the opener of the extension when it is not; on Yes writes the association and
// says when that failed.
void Offer_file_association(const QString& extension);
