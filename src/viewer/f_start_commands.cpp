// The commands of the image viewer panel: its buttons, its results list and its menus.
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include "core/common.h"
#include "core/file_copy.h"
#include "core/help.h"
#include "core/links.h"
#include "core/picture_types.h"
#include "core/utils.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_list_file.h"
#include "pictures/slide_table.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/settings_keys.h"
#include "shell/folder_picker.h"
#include "shell/mdiform.h"
#include "shell/shell_state.h"
#include "shell/window_slots.h"
#include "viewer/f_start.h"
#include "viewer/file_association.h"
#include "viewer/thumbnail_lists.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_lists.h"

namespace {
// A list of exactly 10000 passes without a word; the warning and the cut begin at 10001.
constexpr int kMax_show_slides = 10000;

// The picture becomes the current one, as the box and the setting show it.
void Make_current_picture(f_start* panel, const QString& path) {
    Set_current_picture(path);
    Set_last_picture_file(path);
    panel->t_last_file->setText(path);
}
}  // namespace

void f_start::b_open_picture_Click() {
    // The flag falls before the dialog opens, so cancelling the dialog also leaves the show marked
    // as not running.
    Set_show_running(false);
    const QString last = Last_picture_file();
    File_dialog_request r;
    r.kind = File_dialog_kind::open;
    r.filter = Picture_dialog_filter();
    // The dialog starts at the last picture only while that path still exists; otherwise the
    // request names neither folder nor file.
    if (Path_exist(last)) {
        r.initial_dir = Folder_of(last);
        r.file_name = File_name_of(last);
    }
    const QString path = Show_file_dialog(r).value_or(QString());
    if (path.isEmpty()) return;
    // Declared after the dialog, so it covers the loading and not the time the user takes to
    // choose.
    const Hourglass_scope busy;
    Make_current_picture(this, path);
    Open_picture_in_window(path, false);
}

void f_start::b_open_last_picture_Click() {
    // When the picture is gone, the current path, the setting and the box are emptied together, so
    // none of them goes on naming a missing file.
    if (!Path_exist(Current_picture())) {
        Msg_box("File \"" + Current_picture() + "\" not found", Mb::ok_only);
        Set_current_picture(QString());
        Set_last_picture_file("");
        t_last_file->clear();
        return;
    }
    const Hourglass_scope busy;
    if (Show_running()) Repeat_current_slide();
    g_show.set_backward(false);
    Open_picture_in_window(Current_picture(), false);
    hide();
}

void f_start::b_delete_last_picture_Click() {
    const QString path = Current_picture();
    if (path.isEmpty()) return;
    // Only a picture file is ever offered: the setting may name something else after the files were renamed.
    const QFileInfo info(path);
    // A folder named "a.jpg" is refused here, but a path that no longer exists passes, because
    // isFile is only asked of something that is there.
    if (!Is_picture_file_name(path) || (info.exists() && !info.isFile())) {
        Msg_box("\"" + path + "\" is not a picture file; nothing is deleted.", Mb::ok_only | Mb::exclamation);
        return;
    }
    // The second button, Cancel, is the default, so pressing Enter at once deletes nothing.
    if (Msg_box("Do you really want to delete file " + path + "?", Mb::ok_cancel | Mb::critical | Mb::default_button2,
                "Deleting last picture") != Mb::ok)
        return;
    // The path is forgotten only after the deletion has succeeded; until then the current picture
    // and the setting keep it.
    if (!Delete_viewer_picture(path)) return;
    Set_current_picture(QString());
    Set_last_picture_file("");
    Form_Activate();
}

void f_start::b_edit_last_picture_Click() {
    const QString editor = t_picture_editor->text();
    if (editor.trimmed().isEmpty()) {
        Msg_box("Path of picture editor is missing.", Mb::ok_only);
        b_change_editor->setFocus();
        return;
    }
    // Folders usually carry the execute permission on Linux, so isExecutable alone would accept
    // one; isFile rules it out.
    const QFileInfo program(editor.trimmed());
    if (!program.isFile() || !program.isExecutable()) {
        Msg_box("Path of picture editor is wrong.", Mb::ok_only);
        t_picture_editor->setFocus();
        return;
    }
    if (editor.compare(Picture_editor(), Qt::CaseInsensitive) != 0) {
        Write_viewer_setting(Setting_key::picture_editor, editor.trimmed());
        Set_picture_editor(editor);
    }
    Start_picture_editor(editor.trimmed(), Current_picture());
}

void f_start::b_build_slide_show_Click() {
    Build_slide_show_from_folder(QString(), false);
    // A build that ends with no show running leaves the panel in view.
    if (Show_running()) hide();
}

void f_start::b_open_slide_show_Click() {
    const QString last = Parametro_da_registro(Setting_key::last_slide_show);
    File_dialog_request r;
    r.kind = File_dialog_kind::open;
    r.filter = "Slide show (*.ssf)|*.ssf|All files (*.*)|*.*";
    if (Path_exist(last)) {
        r.initial_dir = Folder_of(last);
        r.file_name = File_name_of(last);
    }
    const QString chosen = Show_file_dialog(r).value_or(QString());
    if (chosen.isEmpty()) return;
    if (!Path_exist(chosen)) {
        Msg_box("File not found", Mb::ok_only);
        return;
    }
    // A refused file never becomes the show's list: the end of a show writes the list back there.
    if (!chosen.endsWith(".ssf", Qt::CaseInsensitive)) {
        Msg_box("Not a valid slide show file", Mb::ok_only);
        return;
    }
    // Open_slide_show_file takes no argument, so the list and the silent flag have to be set
    // before it is called.
    Set_slide_show_list(chosen);
    Set_slide_show_list_silent(true);
    // The panel may be destroyed while the show opens. The pointer then turns null, and the test
    // after the setting is written keeps the code off the box and the window; the setting itself
    // needs no panel.
    QPointer<f_start> self(this);
    {
        const Hourglass_scope busy;
        // A list the reader refused is neither the show's list nor the one offered next time.
        if (!Open_slide_show_file()) return;
    }
    Write_viewer_setting(Setting_key::last_slide_show, chosen);
    if (!self) return;
    t_last_slideshow->setText(chosen);
    // Hides only when a full screen window exists, so the user is not left without any window of
    // the viewer.
    if (!GLB_fs_windows.isEmpty()) hide();
}

void f_start::b_resume_slide_show_Click() {
    // With the slide number at 0 there is nothing to return to, and the command ends before the
    // running flag or any window changes.
    if (g_slides.current() == 0) return;
    Repeat_current_slide();
    Set_show_running(true);
    Drop_handed_size();
    New_full_screen_window();
    hide();
}

// The results become a show by way of a file: the paths are written to a list in the working
// folder, which is then opened by the same reader as a list the user picks.
void f_start::b_slideshow_from_search_results_Click() {
    if (results_.isEmpty()) {
        Msg_box("Search results list is empty", Mb::ok_only);
        return;
    }
    Create_tmp_dir();
    // Cut a copy, not results_ itself: the member also feeds the thumbnail command and must keep
    // every result.
    QStringList slides = results_;
    if (slides.size() > kMax_show_slides) {
        Msg_box("Max number of slides reached (" + QString::number(kMax_show_slides) +
                    "). Some slides will not be included.",
                Mb::ok_only);
        // The first slides stay and the tail goes: of 10250 results the last 250 are left out.
        slides.resize(kMax_show_slides);
    }
    const QString list = Tmp_dir() + "/Show.ssf";
    try {
        const Hourglass_scope busy;
        // A failed write arrives as App_error and ends the command while the show's list and the
        // box still hold their earlier values.
        Write_list_file(list, Slide_list_bytes(slides));
    } catch (const App_error& e) {
        Show_error(e.number(), e.description());
        return;
    }
    // The last_slide_show setting is not written here, unlike in b_open_slide_show_Click: this
    // list lies in the working folder, which goes when the program ends.
    Set_slide_show_list(list);
    t_last_slideshow->setText(list);
    Set_slide_show_list_silent(true);
    Open_slide_show_file();
}

void f_start::b_build_and_show_thumbnails_Click() {
    Build_and_show_thumbnails(QString());
}

void f_start::b_show_thumbnail_file_Click() {
    Select_and_show_thumbnail_file(false);
    // The box is filled from the shared list name, not from an answer of the call, so it is set
    // again whatever the user chose.
    t_last_thumbnail_file->setText(Thumbnail_list());
}

void f_start::b_thumbnails_from_search_results_Click() {
    if (results_.isEmpty()) {
        Msg_box("Search results list is empty", Mb::ok_only);
        return;
    }
    Create_tmp_dir();
    QStringList pictures = results_;
    // As for slides, a copy is shortened, so results_ stays whole for a later slide show or
    // another search through the same list.
    if (pictures.size() > kMax_thumbnails) {
        Msg_box("Too many pictures in list. Only the first 1000 will be shown.", Mb::ok_only);
        pictures.resize(kMax_thumbnails);
    }
    GLB_thumbnail_paths = pictures;
    const QString prefix = Search_thumbnail_prefix(terms());
    if (prefix.contains('/')) {
        // A "/" in a search string would put the list into another folder.
        Msg_box(
            "The search strings hold a \"/\", which a file name cannot hold. Search without it to make "
            "thumbnails of the results.",
            Mb::ok_only | Mb::exclamation);
        return;
    }
    Msg_box("The thumbnail file(s) will remain in directory \"" + Tmp_dir() + "\" till the termination of the program.",
            Mb::ok_only);
    {
        // The inner block ends the busy state before the user is asked to select a file; a failed
        // write returns from inside it and selects nothing.
        const Hourglass_scope busy;
        if (!Write_thumbnail_files(prefix)) return;
    }
    Select_and_show_thumbnail_file(true);
    t_last_thumbnail_file->setText(Thumbnail_list());
}

void f_start::b_rename_last_pic_Click() {
    const QString old_path = t_last_file->text().trimmed();
    if (old_path.isEmpty()) return;
    // An answer with another extension or a "/" brings the question back. A blank answer, a failed
    // rename and a successful one each end the loop.
    for (;;) {
        const QString answer = Input_box("New file name?", "Renaming last file", File_name_of(old_path));
        if (answer.trimmed().isEmpty()) return;
        if (!Same_extension(answer, old_path)) {
            Msg_box("File extension cannot be modified", Mb::ok_only);
            continue;
        }
        // The answer is appended to the old folder, so "sub/b.jpg" would move the file instead of
        // renaming it.
        if (answer.contains('/')) {
            Msg_box("Invalid file name", Mb::ok_only);
            continue;
        }
        // With "/pics/a.jpg" as the old path, the answer "b.jpg" gives "/pics/b.jpg".
        const QString new_path = Folder_of(old_path) + "/" + answer;
        QString why;
        // Zero means success. Any other number is shown with its reason, and the box keeps the old
        // path.
        if (const int number = Rename_without_replacing(old_path, new_path, &why); number != 0) {
            Show_error(number, why);
            return;
        }
        t_last_file->setText(new_path);
        return;
    }
}

void f_start::b_change_editor_Click() {
    File_dialog_request r;
    r.kind = File_dialog_kind::open;
    r.title = "Picture editor";
    const QString path = Show_file_dialog(r).value_or(QString());
    if (path.isEmpty()) return;
    const QFileInfo program(path);
    if (!program.isFile() || !program.isExecutable()) {
        Msg_box("The file " + path + " is not a program.", Mb::ok_only | Mb::exclamation);
        return;
    }
    // The shared value, the setting and the box get the same path, so b_edit_last_picture_Click
    // finds no difference later and does not save it again.
    Set_picture_editor(path);
    Write_viewer_setting(Setting_key::picture_editor, path);
    t_picture_editor->setText(path);
}

void f_start::b_change_init_dir_for_search_Click() {
    // The picker starts at the present search folder; an empty answer leaves the setting, the
    // search root and the box as they are.
    const QString folder = Show_folder_picker(Search_root());
    if (folder.isEmpty()) return;
    Write_viewer_setting(Setting_key::init_dir_for_search, folder);
    Set_search_root(folder);
    t_init_dir_for_search->setText(folder);
}

void f_start::List1_DblClick() {
    const QModelIndex index = List1->currentIndex();
    // A double click beside the items selects nothing: nothing to show.
    if (!index.isValid()) return;
    const Hourglass_scope busy;
    // The row's display text is used as the path, so the list must show full paths, not shortened
    // names.
    Make_current_picture(this, index.data().toString());
    Open_picture_in_window(Current_picture(), false);
    hide();
}

void f_start::m_associate_Click() {
    // One question a type: ".jpeg" goes with ".jpg".
    QStringList offered;
    for (const Picture_type& t : kPicture_types) {
        if (offered.contains(QLatin1String(t.mime))) continue;
        offered.append(QLatin1String(t.mime));
        // The question names the first extension the table lists for a type; later ones with the
        // same mime type are covered by that answer.
        Offer_file_association(t.extension);
    }
    // Worked out again after the questions: one type answered No and still opened by another
    // program keeps the menu item enabled.
    associate_menu_enabled(!All_picture_types_associated(Viewer_executable()));
}

void f_start::m_exit_Click() {
    // With the main window open, Exit closes just this panel and brings the main window back; the
    // program goes on running. Nothing of the panel is used after close().
    if (GLB_mdiform_open) {
        close();
        if (QWidget* main = Mdiform()) main->show();
        return;
    }
    // Alone, Exit is the viewer's quit command; the working folder goes with it.
    Clean_tmp_and_end();
}

void f_start::m_help_Click() {
    const QString text =
        QStringList{
            "Sorry, help is under construction. Use the mouse right button to see the options available in each "
            "window.",
            "Also, since all Lumivex functions are included in Quenvale (QVL),",
            "you can check the 'image viewing functions' of the QVL help available at",
            QString(9, ' ') + Help_document(Help_file()) + ".",
            "",
            "Press OK to see the QVL help."}
            .join("\r\n");
    // Any answer other than OK leaves the help closed.
    if (Msg_box(text, Mb::ok_cancel | Mb::question) == Mb::ok) Show_help_contents();
}
