// The framed window's saving of the altered picture as a JPEG and the restore of the picture it replaced.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <functional>
#include <optional>

#include "core/common.h"
#include "core/file_copy.h"
#include "core/utils.h"
#include "pictures/altered_save.h"
#include "pictures/form_nf.h"
#include "pictures/jpeg_writer.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/settings_keys.h"

namespace {
bool Ends_in_jpg(const QString& path) {
    return path.right(4).compare(".jpg", Qt::CaseInsensitive) == 0;
}

// Gives the dialogs of its lifetime a parent of their own.
class Dialog_parent_scope {
public:
    explicit Dialog_parent_scope(QWidget* parent) { Set_dialog_parent(parent); }
    ~Dialog_parent_scope() { Set_dialog_parent(nullptr); }
    Dialog_parent_scope(const Dialog_parent_scope&) = delete;
    Dialog_parent_scope& operator=(const Dialog_parent_scope&) = delete;
};

// Yields until condition holds, for a moment at most: the window system answers a new window's requests a little
// later, and a window system that never does must not hold the saving up.
void Yield_until(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// The new picture's window at the top left of the screen with its title bar on it, above every other picture
// window, before the user is asked about it. A window's place counts its frame only once the window manager has
// framed it.
void Bring_up_for_question(const QPointer<form_nf>& w) {
    const bool framed_by_window_manager = QGuiApplication::platformName() == QLatin1String("xcb");
    if (framed_by_window_manager) Yield_until([&] { return !w || w->frameGeometry() != w->geometry(); });
    if (!w) return;
    const QRect screen = w->screen() ? w->screen()->availableGeometry() : QRect();
    w->move(screen.topLeft());
    w->raise();
    w->activateWindow();
    if (framed_by_window_manager) Yield_until([&] { return !w || w->isActiveWindow(); });
    QCoreApplication::processEvents();
}
}  // namespace

void form_nf::Save_altered_image_as(bool resized_resolution) {
    if (picture_path.isEmpty()) return;
    QString target;
    for (;;) {
        File_dialog_request request;
        request.kind = File_dialog_kind::save;
        request.title = resized_resolution ? "Save image in JPEG format with resized resolution"
                                           : "Save image in JPEG format with original resolution";
        request.initial_dir = Folder_of(Last_picture_file());
        if (request.initial_dir.isEmpty()) request.initial_dir = Folder_of(picture_path);
        request.file_name = request.initial_dir + "/" + Jpeg_name_for(File_name_of(picture_path));
        request.filter = "Image (*.jpg)|*.jpg|All files (*.*)|*.*";
        const std::optional<QString> chosen = Show_file_dialog(request);
        if (!chosen || chosen->isEmpty()) return;
        target = *chosen;
        if (Ends_in_jpg(target)) break;
        Msg_box("File extension cannot be different than '.JPG'. (" + target + ")", Mb::ok_only);
    }
    QPointer<form_nf> self(this);
    Write_viewer_setting(Setting_key::last_saved_file, target);
    QCoreApplication::processEvents();
    if (!self) return;
    const bool kept = Render_altered_image(picture_path, target, GLB_jpeg_quality, resized_resolution);
    // The pictures the new JPEG stands for are offered for deletion only once it is really there.
    if (kept) {
        const QString base = target.left(target.size() - 4);
        for (const char* ext : {".gif", ".bmp"}) {
            const QString other = base + ext;
            if (!Path_exist(other)) continue;
            if (Msg_box("Do you want to delete file " + other + "?", Mb::yes_no | Mb::question) != Mb::yes) continue;
            QFile file(other);
            if (!file.remove()) Show_error(Err::path_not_found, other + ": " + file.errorString());
        }
    }
    if (self && crop_requested && Show_running()) {
        crop_requested = false;
        close();
    }
}

bool form_nf::Render_altered_image(const QString& source, const QString& target, int quality, bool resized_resolution) {
    const QRect shown = Imagex->geometry();
    const Visible_part part = Visible_fractions(shown.x(), shown.y(), shown.width(), shown.height(), width(), height());
    cDIBSection b;
    {
        const Hourglass_scope busy;
        // The picture is read afresh at its own resolution; one that changed on disk since it was shown is shown
        // again rather than cut where the user did not choose.
        Decoded_picture fresh = Decode_picture(source);
        if (!fresh.ok()) {
            Show_error(fresh.error.number, fresh.error.description + ": " + source);
            return false;
        }
        if (fresh.natural != Imagex->natural_size()) {
            Msg_box("The picture " + source +
                        " was changed on disk since it was shown. It is shown again now: choose the part to save "
                        "and save again.",
                    Mb::ok_only | Mb::exclamation);
            Refresh_command();
            return false;
        }
        try {
            Render_altered_picture(b, fresh.image, part, size(), resized_resolution, palette().color(QPalette::Window));
        } catch (const App_error& e) {
            Show_error(e);
            return false;
        }
    }
    QCoreApplication::processEvents();
    return Save_altered_jpeg(target, quality, b, source);
}

bool form_nf::Save_altered_jpeg(const QString& target, int quality, const cDIBSection& b, const QString& source) {
    QPointer<form_nf> self(this);
    Create_tmp_dir();
    const QString name = File_name_of(source);
    const QString temporary = Tmp_dir() + "/" + name.left(name.size() - 4) + ".jpg";
    try {
        const Hourglass_scope busy;
        Save_dib_as_jpeg(b, temporary, quality);
    } catch (const App_error& e) {
        Show_error(e);
        return false;
    }
    Open_picture_in_window(temporary, false);
    QPointer<form_nf> newest(Framed_window(GLB_framed_count));
    if (newest == this) newest = nullptr;
    Write_viewer_setting(Setting_key::last_saved_file, target);
    const bool same = self && QFileInfo(target).absoluteFilePath() == QFileInfo(picture_path).absoluteFilePath();
    // A file the saving replaces is kept in the working folder, so that the alteration can be undone. A backup that
    // holds the picture as it was before its first change stays until the program closes: a later save over the
    // same file keeps it rather than the picture of the save before.
    const bool replaces = QFileInfo(target).isFile();
    const bool keeps_earlier_backup = replaces && Backup_holds_original(target);
    const bool takes_backup = replaces && !keeps_earlier_backup;
    QString question;
    if (same) {
        question = "Do you want to replace " + target + " with the new picture?";
    } else {
        if (newest) newest->setWindowTitle(target);
        question = "Do you want to keep the new picture?";
        if (replaces) question += "\n\nIt replaces " + target + ".";
    }
    if (keeps_earlier_backup) {
        question +=
            "\n\nThe picture as it was before its first change can be brought back (Ctrl+Z) only until the "
            "program closes; the picture it replaces now cannot be brought back.";
    } else if (replaces) {
        question +=
            "\n\nThe picture it replaces can be brought back (Ctrl+Z) only until the program closes; after "
            "that it cannot be brought back.";
    }
    if (newest) Bring_up_for_question(newest);
    int answer;
    {
        // The question stands above the picture it asks about.
        const Dialog_parent_scope parent(newest);
        answer = Msg_box(question, Mb::yes_no | Mb::question);
    }
    if (answer != Mb::yes) {
        if (newest) newest->close();
        return false;
    }
    // The target is replaced in one step only once its backup is whole; the backup belongs to the target's full
    // path, so that a restore only ever brings back what was at that very file.
    Create_tmp_dir();
    const QString backup = Backup_path_of(target);
    std::optional<QByteArray> earlier_backup;
    if (QFile old(backup); takes_backup && old.open(QIODevice::ReadOnly)) earlier_backup = old.readAll();
    QString why;
    int number = 0;
    if (takes_backup) number = Replace_by_copy_of(target, backup, &why);
    if (number == 0) number = Replace_by_copy_of(temporary, target, &why);
    if (number != 0) {
        // A save that failed leaves the backup as it was before.
        if (takes_backup && earlier_backup) {
            QString ignored;
            Replace_file_contents(backup, *earlier_backup, &ignored);
        } else if (takes_backup) {
            QFile::remove(backup);
        }
        Show_error(number, why);
        if (newest) newest->close();
        return false;
    }
    if (takes_backup) Note_backup_taken(target);
    QFile::remove(temporary);
    QCoreApplication::processEvents();
    if (same) {
        if (newest) newest->close();
        if (!self) return true;
        if (crop_requested) {
            close();
            return true;
        }
        activateWindow();
        Refresh_command();
        if (self) m_restore_uncropped_image->setVisible(true);
        return true;
    }
    if (self && target.left(target.size() - 4) == source.left(source.size() - 4)) {
        // A picture converted to JPEG beside itself: the JPEG takes its place on the screen.
        if (newest) newest->close();
        if (Path_exist(target)) {
            Open_picture_in_window(target, false);
        } else {
            Msg_box("File not found " + target, Mb::ok_only);
        }
        if (self) close();
        return true;
    }
    if (newest) {
        // The new window's commands act on the file it now stands for, not on the removed temporary one.
        newest->picture_path = target;
        newest->file_time = QFileInfo(target).lastModified();
        newest->setWindowTitle(target);
        newest->m_restore_uncropped_image->setVisible(Has_backup_of(target));
    }
    if (self) activateWindow();
    return true;
}

void form_nf::Restore_original_image(const QString& path) {
    ::Restore_original_image(path);
}
