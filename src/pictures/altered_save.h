#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include "pictures/dib_section.h"
#include "pictures/zoom_crop.h"

// The picture an altered picture is saved as. full: the picture at its own resolution; part: what the window shows
// of it; client: the window's client area in pixels. At the original resolution the visible part is cut out pixel
// for pixel (what lies beyond the picture takes the background colour); resized, it is stretched to the client
// area, as the window shows it. Throws App_error when the part to save is empty.
void Render_altered_picture(cDIBSection& out, const QImage& full, const Visible_part& part, QSize client, bool resized,
                            const QColor& background);

// Copies the file's contents over target in one step (a new file beside it, synced and renamed), so a failed copy
// leaves target as it was; an existing target keeps its owner, group and mode. 0 when done, else the error number
// with its description in why.
int Replace_by_copy_of(const QString& source, const QString& target, QString* why);

// The backup of the picture at path in the working folder (Backup_name_for), and whether there is one: only a
// picture that was itself replaced by a kept saving has a backup to go back to.
QString Backup_path_of(const QString& path);
bool Has_backup_of(const QString& path);

// Whether the picture's backup holds the picture as it was before its first kept change (not the altered one a
// restore swapped into it): a later save over the picture then leaves the backup as it is.
bool Backup_holds_original(const QString& path);
// A save has just kept the picture's present file as its backup.
void Note_backup_taken(const QString& path);

// Swaps the picture with its own backup in the working folder, so a second swap brings the altered picture back.
// Says so when the picture has no backup of its own; a failed step is reported and leaves both files whole. True
// when swapped.
bool Restore_original_image(const QString& path);
