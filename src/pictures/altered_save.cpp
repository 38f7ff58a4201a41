/*
 * Renders the visible part of a picture for saving, and swaps a picture file with its backup in
 * the temporary folder. Backups are found by a name derived from the picture's path, so the path
 * alone links the two files. Since a restore exchanges their contents, a set shared by the
 * functions below records which backups currently hold the altered picture. Note_backup_taken has
 * to follow each new backup, or Backup_holds_original would go on answering from an earlier swap.
 */
#include "pictures/altered_save.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "core/common.h"
#include "core/file_copy.h"
#include "core/utils.h"
#include "pictures/picture_windows.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"

namespace {
// Invalid procedure call: the window leaves nothing to save.
constexpr int kEmpty_crop_error = 5;

// The backups a restore swapped the altered picture into, the original being back at the picture's own file.
QSet<QString>& Swapped_backups() {
    static QSet<QString> backups;
    return backups;
}
}  // namespace

void Render_altered_picture(cDIBSection& out, const QImage& full, const Visible_part& part, QSize client, bool resized,
                            const QColor& background) {
    const Pixel_region r = Region_in_pixels(full.width(), full.height(), part);
    // The client size matters only when the picture is scaled to the window, so an empty one is
    // refused in that case alone.
    if (r.width <= 0 || r.height <= 0 || (resized && client.isEmpty()))
        throw App_error(kEmpty_crop_error,
                        "The part of the picture to save is empty. Make the window larger and save again.");
    // The whole picture at its own size needs neither cropping nor scaling and is copied straight
    // into out.
    if (!resized && part.whole()) {
        if (!out.Create(full.width(), full.height()))
            throw App_error(Picture_err::out_of_memory, "Not enough memory for the picture to save");
        out.LoadPictureBlt(full, 0, 0);
        return;
    }
    cDIBSection region;
    if (!region.Create(r.width, r.height))
        throw App_error(Picture_err::out_of_memory, "Not enough memory for the picture to save");
    // Filled before the picture is drawn, so that pixels the drawing leaves uncovered show the
    // background colour.
    region.hdc().fill(background);
    region.LoadPictureBlt(full, r.x, r.y);
    if (!resized) {
        out = std::move(region);
        return;
    }
    // The region is stretched to exactly the client size, even where that changes its proportions.
    const QImage shown = region.hdc().scaled(client, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    region.ClearUp();
    if (!out.Create(client.width(), client.height()))
        throw App_error(Picture_err::out_of_memory, "Not enough memory for the picture to save");
    out.LoadPictureBlt(shown, 0, 0);
}

int Replace_by_copy_of(const QString& source, const QString& target, QString* why) {
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        *why = source + ": " + file.errorString();
        // A file that exists but cannot be opened is reported as denied, any other as not found.
        return file.exists() ? Copy_err::permission_denied : Copy_err::file_not_found;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns whatever it got even after a failure, so the error is tested before the
    // target is replaced with incomplete bytes.
    if (file.error() != QFileDevice::NoError) {
        *why = source + ": " + file.errorString();
        return Copy_err::device_io;
    }
    return Replace_file_contents(target, bytes, why);
}

QString Backup_path_of(const QString& path) {
    return Tmp_dir() + "/" + Backup_name_for(path);
}

bool Has_backup_of(const QString& path) {
    return !path.isEmpty() && QFileInfo(Backup_path_of(path)).isFile();
}

bool Backup_holds_original(const QString& path) {
    return Has_backup_of(path) && !Swapped_backups().contains(Backup_path_of(path));
}

void Note_backup_taken(const QString& path) {
    Swapped_backups().remove(Backup_path_of(path));
}

bool Restore_original_image(const QString& path) {
    if (!Has_backup_of(path)) {
        Msg_box("Backup file with same file name not found", Mb::ok_only);
        return false;
    }
    const QString backup = Backup_path_of(path);
    // Three one-step copies: the picture is kept aside first, so a failure at any step leaves each content whole
    // in one of the files.
    const QString aside = Tmp_dir() + "/ORIGINAL_2" + Backup_name_for(path).mid(QStringLiteral("ORIGINAL_").size());
    QString why;
    int number = Replace_by_copy_of(path, aside, &why);
    if (number == 0) number = Replace_by_copy_of(backup, path, &why);
    if (number == 0) number = Replace_by_copy_of(aside, backup, &why);
    // The first failure skips the remaining copies. If the last one fails, the original is already
    // back at path, the altered picture remains in aside, and the set stays unchanged because the
    // backup still holds the original.
    if (number != 0) {
        Show_error(number, why);
        return false;
    }
    QFile::remove(aside);
    // Each successful restore flips the mark: the first inserts it, and a second, which brings the
    // altered picture back, removes it.
    if (!Swapped_backups().remove(backup)) Swapped_backups().insert(backup);
    return true;
}
