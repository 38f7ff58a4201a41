#include "viewer/viewer_lists.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "core/common.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "pictures/slide_list_file.h"
#include "pictures/slide_table.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/regular_file.h"
#include "shell/shell_state.h"
#include "shell/view_openers.h"
#include "shell/viewer_services.h"
#include "shell/window_slots.h"

namespace {
// A viewer started alone for a list that opened nothing has nothing left to show.
void End_when_nothing_is_open() {
    if (No_picture_window() && !Single_window_loaded(Single_kind::thumbnails) && !GLB_mdiform_open &&
        !GLB_viewer_panel_open && !Viewer_reloading())
        Clean_tmp_and_end();
}

void Report_list_failure(int number, const QString& description) {
    Msg_box("errore " + QString::number(number) + " - " + description, Mb::ok_only);
}

// A list the reader refused, or whose reading the user stopped, is not the show's list: the end of a show would
// write the show into it. A show resumed afterwards asks where to save.
void Forget_refused_list() {
    Set_slide_show_list(QString());
    Set_slide_show_list_silent(false);
}

// The list names a folder's show that the folder itself led back to: it is not built again.
bool g_building_from_list_folder = false;
}  // namespace

bool Open_slide_show_file() {
    End_running_show();
    g_slides.set_seen_count(0);
    g_show.set_backward(false);
    const QString list_path = Slide_show_list();

    Open_failure failure = Open_failure::none;
    const std::unique_ptr<QFile> opened = Open_regular_file(list_path, &failure);
    if (!opened) {
        if (failure == Open_failure::not_found) {
            Report_list_failure(53, "File not found: " + list_path);
        } else if (failure == Open_failure::not_regular) {
            Report_list_failure(75, "Not a regular file: " + list_path);
        } else {
            Report_list_failure(75, "Path/File access error: " + list_path);
        }
        Forget_refused_list();
        End_when_nothing_is_open();
        return false;
    }
    QFile& file = *opened;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Report_list_failure(57, "Device I/O error: " + list_path + " (" + file.errorString() + ")");
        Forget_refused_list();
        End_when_nothing_is_open();
        return false;
    }
    file.close();
    // A file that is no list is refused once, before any question could lead to its being rewritten.
    if (const QString problem = List_file_problem(bytes, list_path, List_file_kind::slides); !problem.isEmpty()) {
        Msg_box(problem, Mb::ok_only | Mb::exclamation);
        Forget_refused_list();
        End_when_nothing_is_open();
        return false;
    }

    // The first missing picture asks whether to drop it, then once whether to drop every other one unasked.
    bool asked_drop_all = false;
    const Slide_list list = Parse_slide_list(List_file_lines(bytes), list_path, [&](const QString& path) {
        if (Msg_box("Path " + path + " not found. Do you want to remove it from slide show file?", Mb::ok_cancel) !=
            Mb::ok)
            return Missing_picture::stop;
        if (asked_drop_all) return Missing_picture::drop;
        asked_drop_all = true;
        return Msg_box("Do you want to remove from slide show file any other pictures not found?", Mb::yes_no) ==
                       Mb::yes
                   ? Missing_picture::drop_all
                   : Missing_picture::drop;
    });
    g_slides.clear();
    if (list.stopped) {
        Forget_refused_list();
        End_when_nothing_is_open();
        return false;
    }
    int first_unseen = 0;
    for (const Slide_list_entry& entry : list.pictures) {
        g_slides.add(entry.path, entry.seen);
        if (first_unseen == 0 && !entry.seen) first_unseen = g_slides.count();
    }
    if (list.start_index != 0) g_slides.start_at(list.start_index);
    g_slides.set_seen_count(list.seen_count);
    const QStringList& beyond = list.beyond;

    if (list.dropped && g_slides.count() == 0) {
        // Not one picture was found (a drive not mounted, a folder moved): the list keeps every entry, its marks and
        // its resume point for when they are back.
        Msg_box("None of the pictures of the slide show file " + list_path + " was found. The file was left as it was.",
                Mb::ok_only | Mb::exclamation);
    } else if (list.dropped) {
        QByteArray rewritten = Slide_list_bytes(g_slides.GLB_slide_paths, &g_slides.GLB_slide_seen);
        for (const QString& line : beyond) rewritten += line.toUtf8() + "\r\n";
        try {
            Write_list_file(list_path, rewritten);
        } catch (const App_error& e) {
            // The list stays as it was; the show plays what was read.
            Report_list_failure(e.number(), e.description());
        }
    }

    if (g_slides.count() == 0) {
        if (g_building_from_list_folder) {
            Msg_box("No pictures found in selected directory.", Mb::ok_only);
            return true;
        }
        Open_image_viewer_panel();
        const Reentry_guard once(g_building_from_list_folder);
        Build_slide_show_from_folder(Folder_of(list_path), false);
        End_when_nothing_is_open();
        return true;
    }
    if (!beyond.isEmpty()) {
        Msg_box("Too many files, only the first 10,000 will be shown.", Mb::ok_only);
        // Saving the show over its list would lose the pictures beyond; the end of the show asks instead.
        Set_slide_show_list_silent(false);
    }

    QCoreApplication::processEvents();
    Set_show_running(true);
    g_show.clear_history();
    Take_handed_over_picture();
    Drop_handed_size();
    g_slides.set_current(std::max(first_unseen - 1, 0));
    New_full_screen_window();
    return true;
}
