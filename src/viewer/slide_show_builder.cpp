/*
 * Builds a slide show from a folder: its pictures are listed, sorted, put into g_slides and
 * written to a list file, which becomes the current list and is opened unless the caller wants no
 * run. Build_slide_show_from_folder settles the folder and the question about subfolders, then
 * Build_slide_list works through the stages. A walk through subfolders hands its result over in a
 * temporary file, while a single folder is listed directly. Keep_going handles user interface
 * events in the middle of a build, which is how Cancel gets through.
 */
#include <QCoreApplication>
#include <QFile>
#include <QPointer>

#include "core/common.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "pictures/picture_folders.h"
#include "pictures/slide_list_file.h"
#include "pictures/slide_table.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/settings_keys.h"
#include "shell/f_please_wait.h"
#include "shell/folder_picker.h"
#include "shell/shell_state.h"
#include "viewer/f_start.h"
#include "viewer/viewer_lists.h"

namespace {
const QString kToo_many = QStringLiteral("Too many files, only the first 10,000 will be shown.");

// The please-wait box of one stage of the build, with its Cancel button.
void Show_stage(const QString& text) {
    // The old box goes and the mode is set anew, so a Cancel pressed in one stage does not carry
    // over to the next.
    Unload_please_wait();
    Set_please_wait_mode(kPlease_wait_show_cancel);
    if (f_please_wait* box = Show_please_wait(text)) {
        box->activateWindow();
        // Lets the box be painted now, before the long work that follows keeps the event loop
        // waiting.
        QCoreApplication::processEvents();
    }
}

// Lets the user interface run; false once Cancel was pressed or the panel asked the walk to stop.
bool Keep_going() {
    QCoreApplication::processEvents();
    if (GLB_please_wait_mode == kPlease_wait_cancel_pressed) return false;
    if (Take_stop_search()) return false;
    return true;
}

void Report_unlisted(int count) {
    if (count == 0) return;
    Msg_box(Count_text(count, "picture") + (count == 1 ? " was" : " were") +
                " left out because the name is not UTF-8 text or holds a line break. Rename them with UTF-8 "
                "characters to include them.",
            Mb::ok_only | Mb::information);
}

void Finish_stages() {
    End_viewer_reload();
    Set_please_wait_mode(QString());
    Unload_please_wait();
}
}  // namespace

// Writes one path per line, as UTF-8 ending in CR LF, and returns the number of names left out of
// the listing. It throws App_error when the file cannot be written.
int Scan_folders_to_file(const QString& root, const QString& filter, const QString& out_file, int limit) {
    const Hourglass_scope busy;
    // A stop asked for by an earlier walk must not end this one at its first entry.
    Clear_stop_search();
    Show_stage("Scanning folders, this may take some time...\r\n(click Cancel to stop scanning)");
    const Picture_listing listing = Scan_picture_tree(root, filter, Keep_going, limit);
    QByteArray text;
    for (const QString& path : listing.paths) text += path.toUtf8() + "\r\n";
    QFile out(out_file);
    // A short write counts as a failure too, and the box is closed before the throw so that it
    // does not stay on the screen.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
        Unload_please_wait();
        throw App_error(75, "The file " + out_file + " cannot be written: " + out.errorString());
    }
    out.close();
    Unload_please_wait();
    return listing.unlisted_names;
}

bool Build_slide_list(const QString& folder, bool tree) {
    const QString work = folder.endsWith('/') ? folder : folder + "/";
    End_running_show();
    g_slides.clear();
    // What an earlier operation left must not stop this one at its first entry.
    Set_please_wait_mode(QString());
    Clear_stop_search();
    try {
        QStringList paths;
        int unlisted = 0;
        bool too_many = false;
        if (tree) {
            Create_tmp_dir();
            const QString scan_file = Tmp_dir() + "/dirscan.tmp";
            // One path more than the table takes is asked for: that extra line tells the loop
            // below that there were too many.
            unlisted = Scan_folders_to_file(work, QString(), scan_file, kMax_slides + 1);
            Show_stage("Scanning folders, this may take some time...\r\n(Click Cancel to stop scanning)");
            QFile in(scan_file);
            if (!in.open(QIODevice::ReadOnly)) throw App_error(53, "File not found: " + scan_file);
            const QStringList lines = Text_lines(QString::fromUtf8(in.readAll()));
            in.close();
            QFile::remove(scan_file);
            qint64 last_yield = Elapsed_ms();
            for (const QString& line : lines) {
                // Handling events for every line would slow the loop down, so they wait until more
                // than 30 ms have passed. A Cancel keeps the lines taken so far, and the build
                // goes on with them.
                if (Elapsed_ms() - last_yield > 30) {
                    last_yield = Elapsed_ms();
                    if (!Keep_going()) break;
                }
                if (paths.size() >= kMax_slides) {
                    too_many = true;
                    break;
                }
                paths.append(line);
            }
        } else {
            const Picture_listing listing = List_folder_pictures(work, Keep_going, kMax_slides);
            paths = listing.paths;
            unlisted = listing.unlisted_names;
            too_many = listing.limit_reached;
        }
        if (too_many) {
            Unload_please_wait();
            Msg_box(kToo_many, Mb::ok_only);
        }
        Report_unlisted(unlisted);

        Set_hourglass(-1);
        Begin_viewer_reload();
        Show_stage(
            "Sorting pictures, this may take some time...\r\n(click on Cancel if you will run the slide show "
            "only in random mode)");
        if (paths.isEmpty()) {
            Set_hourglass(0);
            Finish_stages();
            Msg_box("No pictures found in selected directory.", Mb::ok_only);
            return false;
        }
        QList<QDateTime> times;
        if (Sort_by_datetime()) times = File_datetimes(paths);
        // A Cancel before this point leaves the pictures in the order they were listed, which is
        // enough for a random show.
        if (Keep_going()) Sort_pictures(paths, times, Sort_by_datetime(), Sort_descending());
        // Without sorting by date, times is empty; the resize fills it with null dates so that
        // times[i] exists for each path.
        times.resize(paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i) g_slides.add(paths[i], false, times[i]);

        const QString list_path = Tmp_dir() + "/_slideshow.ssf";
        Scrivi_parametro_in_registro(Setting_key::last_slide_show, list_path);
        // Written from the same sorted paths, so the file's lines and the entries of g_slides
        // follow one order.
        Write_list_file(list_path, Slide_list_bytes(paths));
        Finish_stages();
        Set_slide_show_list(list_path);
        Set_slide_show_list_silent(false);
        return true;
    } catch (const App_error& e) {
        Finish_stages();
        Show_error(e);
        return false;
    }
}

void Build_slide_show_from_folder(const QString& folder, bool no_run) {
    QString chosen = folder;
    if (chosen.isEmpty()) {
        Set_hourglass(0);
        chosen = Show_folder_picker(Parametro_da_registro(Setting_key::last_slide_show_dir));
        QCoreApplication::processEvents();
    }
    // No folder chosen: the call ends before the running show or the stored folder is touched.
    if (chosen.isEmpty()) return;

    Hourglass_scope busy;
    Write_viewer_setting(Setting_key::last_slide_show_dir, chosen);
    End_running_show();
    g_slides.clear();
    bool tree = false;
    // With no_run the question is left out and only the folder itself is listed.
    if (!no_run && Folder_has_subfolders(chosen)) {
        Unload_please_wait();
        const int answer = Msg_box("Do you want to include files in subfolders?", Mb::yes_no_cancel | Mb::question);
        // By now the running show has ended and g_slides is empty; Cancel does not bring them
        // back.
        if (answer == Mb::cancel) return;
        tree = answer == Mb::yes;
        Set_hourglass(-1);
    }
    if (!Build_slide_list(chosen, tree)) return;
    if (!no_run) Open_slide_show_file();
}
