// The framed window's commands on its picture file and its settings.

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <cmath>

#include "core/common.h"
#include "core/file_copy.h"
#include "core/geometry.h"
#include "core/links.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "pictures/form_nf.h"
#include "pictures/picture_view.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/settings_keys.h"
#include "platform/twips.h"
#include "shell/f_please_wait.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/shell_state.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"

namespace {
// The number a text holds as a whole, in the regional form or with a point; nullopt for anything else.
std::optional<double> Number_of(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    // The regional reading goes first and the point form is only the fallback: where the comma is
    // the decimal sign, "80,5" is taken here and "80.5" by the second call.
    double v = Regional_locale().toDouble(t, &ok);
    if (!ok) v = QLocale::c().toDouble(t, &ok);
    // Qt also converts "inf" and "nan" without an error, so success alone does not prove a usable
    // number.
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A bare file name: no folder part, not "." or "..", no character the file system refuses.
bool Bare_file_name(const QString& name) {
    // The accepted name is appended to the picture's folder, so a slash in it would turn a rename
    // into a move elsewhere.
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) && name != "." && name != "..";
}
}  // namespace

// Whether the panel comes back is decided before close(), since closing may change the state it
// depends on. After close() no member is touched, so the window may already be gone by then.
void form_nf::Exit_command() {
    const bool panel = Show_running() || GLB_viewer_panel_open;
    close();
    if (panel) Open_image_viewer_panel();
}

void form_nf::Cropping_command() {
    crop_mode = !crop_mode;
    m_allow_cropping->setChecked(crop_mode);
    Imagex->setCursor(crop_mode ? Qt::SizeAllCursor : Qt::ArrowCursor);
    if (!crop_mode) return;
    // The keys move the picture under the frame; the pointer comes to the window so that the user sees where.
    const QPoint at = QCursor::pos();
    const QRect frame = frameGeometry();
    // The pointer is moved only when it lies outside the window; a user already pointing at the
    // picture keeps the position.
    if (!frame.contains(at)) QCursor::setPos(frame.center());
}

void form_nf::Motion_command() {
    // The flag is flipped before the hand-over, so the borderless window that opens next already
    // finds the new state. Switching motion off goes through the same hand-over as switching it
    // on.
    GLB_motion_on = !GLB_motion_on;
    no_borders();
}

void form_nf::Jpeg_quality_command() {
    for (;;) {
        const QString answer = Input_box("New quality (min=10, max=99, suggested=80)?", "Set new JPEG quality",
                                         QString::number(GLB_jpeg_quality));
        // An empty answer leaves the quality as it was. Anything else that is not accepted shows
        // the message and asks again.
        if (answer.isEmpty()) return;
        const std::optional<double> v = Number_of(answer);
        if (v && *v >= 10 && *v < 101) {
            // Halves go to the even neighbour under the default rounding mode: 80.5 is stored as
            // 80, 81.5 as 82.
            GLB_jpeg_quality = static_cast<int>(std::nearbyint(*v));
            Write_viewer_setting(Setting_key::jpeg_quality, QString::number(GLB_jpeg_quality));
            Show_jpeg_quality();
            return;
        }
        Msg_box("Invalid value: " + answer, Mb::ok_only);
    }
}

void form_nf::Choose_background_color() {
    const std::optional<QColor> chosen = Show_color_dialog(
        Color_from_long(Viewer_setting_number(Setting_key::pic_back_color)), QStringLiteral("Change background color"));
    if (!chosen) return;
    const QColor colour = *chosen;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colour);
    // The palette is more than decoration: Render_altered_image passes this window colour on when
    // it renders a picture for saving, so a change here also reaches the next saved JPEG.
    setPalette(palette);
    Write_viewer_setting(Setting_key::pic_back_color, QString::number(Color_to_long(colour)));
}

void form_nf::Copy_to_clipboard_command() {
    const Hourglass_scope busy;
    QApplication::clipboard()->clear();
    QApplication::clipboard()->setImage(Imagex->full_image());
}

void form_nf::Delete_command() {
    if (picture_path.isEmpty()) return;
    const int answer = Msg_box("Do you really want to delete file " + picture_path + "?",
                               Mb::ok_cancel | Mb::critical | Mb::default_button2, "Deleting last picture");
    if (answer != Mb::ok) return;
    // Everything below assumes the file is gone. A failed deletion returns here with the path, the
    // clipboard and the window untouched.
    if (!Delete_picture_keeping_copy(picture_path)) return;
    Add_deleted_path(picture_path);
    // An empty path is what the deleting, renaming and saving commands test first, so none of them
    // can act on the removed file while the window closes.
    picture_path.clear();
    QApplication::clipboard()->clear();
    Set_last_picture_file("");
    Exit_command();
}

void form_nf::Edit_command() {
    // The setting is read again on each call, so an editor assigned since the last call is used
    // without reopening the window.
    Set_picture_editor(Parametro_da_registro(Setting_key::picture_editor));
    const QFileInfo editor(Picture_editor());
    if (Picture_editor().isEmpty() || !editor.isFile() || !editor.isExecutable()) {
        Msg_box("Picture editor path not assigned. Go to Image Viewer main panel and assign it.", Mb::ok_only);
        return;
    }
    // The picture goes to the editor as one argument, never through a shell.
    if (!QProcess::startDetached(Picture_editor(), {picture_path}, Folder_of(picture_path)))
        Msg_box("The picture editor " + Picture_editor() + " could not be started.", Mb::ok_only | Mb::exclamation);
}

void form_nf::Rename_command() {
    if (picture_path.isEmpty()) return;
    for (;;) {
        const QString answer = Input_box("New file name?", "Renaming last file", File_name_of(picture_path));
        if (answer.trimmed().isEmpty()) return;
        // Only the part after the last dot counts, and case is ignored: for "a.jpg" the answer
        // "b.JPG" passes, while "b.png" and a plain "b" are asked again.
        if (QFileInfo(answer).suffix().compare(QFileInfo(picture_path).suffix(), Qt::CaseInsensitive) != 0) {
            Msg_box("File extension cannot be modified", Mb::ok_only);
            continue;
        }
        if (!Bare_file_name(answer)) {
            Msg_box("Invalid file name", Mb::ok_only);
            continue;
        }
        const QString target = Folder_of(picture_path) + "/" + answer;
        // An unchanged name must stop here, because the file itself would otherwise be reported as
        // already existing. The comparison is case-sensitive, so a change of case alone goes on to
        // the rename.
        if (target == picture_path) return;
        QString why;
        // The result steers the loop: a taken or refused name asks again, any other error is shown
        // and ends the command, and 0 means the file now has its new name.
        const int number = Rename_without_replacing(picture_path, target, &why);
        if (number == kFile_already_exists) {
            Msg_box("A file named " + answer + " already exists in this folder. Choose another name.",
                    Mb::ok_only | Mb::exclamation);
            continue;
        }
        if (number == Copy_err::bad_file_name) {
            Msg_box("Invalid file name", Mb::ok_only);
            continue;
        }
        if (number != 0) {
            Show_error(number, why);
            return;
        }
        // The path must change before Refresh_command, which reloads from picture_path and would
        // otherwise look for the old name.
        picture_path = target;
        QApplication::clipboard()->setText(picture_path);
        Refresh_command();
        return;
    }
}

// Reloads the file into this same window. The crop offsets go back to zero, so a picture shifted
// under the frame loses its shift; renaming, restoring and a second normal_size all come through
// here.
void form_nf::Refresh_command() {
    Set_next_window_centered(true);
    Set_current_picture(picture_path);
    offset_ratio_x = offset_ratio_y = 0;
    Reload_in_place();
}

void form_nf::Restore_command() {
    QPointer<form_nf> self(this);
    Restore_original_image(picture_path);
    // The refresh runs whatever the restore achieved, provided the window still exists.
    if (self) Refresh_command();
}

bool form_nf::Replaced_by_other_viewer_window() const {
    // A copy is edited, because Remove_window_entry changes the string it is given. With this
    // window's own entry taken out, whatever remains belongs to other framed windows.
    QString framed = GLB_framed_windows;
    Remove_window_entry(framed, Tag);
    return Show_running() || Single_window_loaded(Single_kind::thumbnails) || !framed.isEmpty() ||
           !GLB_fs_windows.isEmpty() || !GLB_borderless_windows.isEmpty();
}

// Runs open and closes this window only if some other viewer window exists afterwards. The first
// scope ends before open() is called, and a second one covers the close. The pointer is checked
// because open() may destroy this window.
void form_nf::Replace_by(const std::function<void()>& open) {
    QPointer<form_nf> self(this);
    {
        const Viewer_reload_scope reloading;
        Show_please_wait("Please wait...");
        QCoreApplication::processEvents();
    }
    // The window stays on the screen until its successor is there: a viewer running alone must never be left
    // without a window while the build asks its questions.
    open();
    Unload_please_wait();
    if (!self) return;
    // Nothing took this window's place (the build was cancelled or found nothing): the picture stays.
    if (!Replaced_by_other_viewer_window()) {
        activateWindow();
        return;
    }
    const Viewer_reload_scope reloading;
    close();
}

void form_nf::Slide_show_of_folder() {
    const QString folder = Folder_of(picture_path);
    // The folder is captured by value, so the build needs nothing from this window even if it
    // disappears meanwhile.
    Replace_by([folder] { Viewer().Build_slide_show_from_folder(folder, false); });
}

void form_nf::Thumbnails_of_folder() {
    const QString folder = Folder_of(picture_path);
    Replace_by([folder] { Viewer().Build_and_show_thumbnails(folder); });
}

void form_nf::Show_folder_command() {
    Run_path(Folder_of(picture_path));
}

void form_nf::Main_window_command() {
    // An open main window is only brought forward. Otherwise the program's start is run, with the
    // command text emptied first, and the focus is then returned to this picture.
    if (MDIForm1* main = Mdiform(); GLB_mdiform_open && main) {
        main->show();
        main->activateWindow();
        return;
    }
    QPointer<form_nf> self(this);
    Glb_comando.clear();
    start_or_restart(true);
    QCoreApplication::processEvents();
    if (self) activateWindow();
}

void form_nf::Fill_screen_command() {
    Imagex->hide();
    // The flag stays set when this method's own lines are done; Refit_command clears it after the
    // pending events have run.
    GLB_suppress_resize = true;
    const QRect screen = this->screen() ? this->screen()->geometry() : QRect();
    Move_form(this, Px_to_twips(screen.x()), Px_to_twips(screen.y()));
    // resize() sets the client area, so the frame's share is taken off: a 1920 pixel screen with 8
    // pixels of frame gives 1912. The minimum of 1 covers the case without a screen, where the
    // width is 0.
    resize(std::max(1, screen.width() - Twips_to_px(GLB_nonclient_width)),
           std::max(1, screen.height() - Twips_to_px(GLB_nonclient_height)));
    Refit_command();
}

void form_nf::Refit_command() {
    QPointer<form_nf> self(this);
    // The events of the move and resize are handled while resizing is still suppressed; the single
    // explicit Form_Resize below then fits the picture to the final size. The picture is shown
    // last, so the steps between stay invisible.
    QCoreApplication::processEvents();
    if (!self) return;
    GLB_suppress_resize = false;
    Form_Resize();
    Imagex->show();
}
