/*
 * Builds thumbnail list files from a folder's pictures, shows them in the thumbnail sheet, and
 * runs the viewer's renaming, copying, editing and deleting commands. Build_and_show_thumbnails
 * passes through Collect_folder_pictures and Write_thumbnail_files, which leave the paths in
 * g_thumbnails and the first list file in the settings; Select_and_show_thumbnail_file reads that
 * setting back and reloads the sheet. The slow disk work of this path goes through Run_long_work
 * while the window answers, so a stop flag is shared between threads. An empty list can send the
 * reload back to the start of the path, and a second flag holds this to one round.
 */
#include "viewer/viewer_commands.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <atomic>
#include <functional>
#include <optional>

#include "core/common.h"
#include "core/file_copy.h"
#include "core/long_work.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "pictures/picture_folders.h"
#include "pictures/picture_windows.h"
#include "pictures/slide_table.h"
#include "platform/app_error.h"
#include "platform/dialogs.h"
#include "platform/random_source.h"
#include "platform/settings_keys.h"
#include "shell/folder_picker.h"
#include "shell/shell_state.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"
#include "viewer/f_provini.h"
#include "viewer/f_start.h"
#include "viewer/renaming_tools.h"
#include "viewer/thumbnail_lists.h"
#include "viewer/viewer_lists.h"

Thumbnail_state g_thumbnails;

void Reset_thumbnail_state() {
    // Assigns into the same object because the GLB_ names are references to its members; they stay
    // valid and see the defaults at once.
    g_thumbnails = Thumbnail_state{};
}

namespace {
f_start* Panel() {
    return Single_window_as<f_start>(Single_kind::viewer_panel);
}

void Show_in_panel_box() {
    if (f_start* panel = Panel(); panel && GLB_viewer_panel_open)
        panel->t_last_thumbnail_file->setText(Thumbnail_list());
}

// Set while Reload_thumbnails_window builds a folder's thumbnails for an empty list. The build
// comes back into the same function, which then reports the folder instead of building again
// without end.
bool g_building_from_empty_list = false;
}  // namespace

// Called before each write, so the number of pictures a file follows the screen of that moment. At
// 12000 twips the grid is 6 by 3, 18 a file, and 40 pictures make files of 18, 18 and 4.
void Set_thumbnail_grid() {
    const Thumbnail_grid grid = Thumbnail_grid_for(Sheet_screen_width_twips());
    GLB_thumbnail_columns = grid.columns;
    GLB_thumbnails_per_file = grid.per_file;
}

bool Write_thumbnail_files(const QString& prefix) {
    Set_thumbnail_grid();
    // An empty list counts as success but changes neither the remembered file nor
    // Thumbnail_list(); a caller has to look at GLB_thumbnail_paths to tell the two apart.
    if (GLB_thumbnail_paths.isEmpty()) return true;
    Create_tmp_dir();
    const QString folder = Tmp_dir();
    // The work uses these local copies, not the globals, because the window goes on handling
    // events while the files are written.
    const QStringList paths = GLB_thumbnail_paths;
    const int per_file = GLB_thumbnails_per_file;
    QStringList files;
    try {
        // Each list file waits for the disk: the window answers meanwhile.
        Run_long_work("Writing the thumbnail lists",
                      [&](Work_progress&) { files = Write_thumbnail_set(folder, prefix, paths, per_file); });
    } catch (const App_error& e) {
        Show_error(e.number(), "The thumbnail list cannot be written: " + e.description());
        // Leaves before anything is remembered: the setting, the last picture and Thumbnail_list()
        // still name what they named before.
        return false;
    }
    // The setting takes the first file, so showing the remembered one starts at the front of the
    // set. With three files it holds number 01 while Thumbnail_list() holds 03, until
    // Select_and_show_thumbnail_file sets it.
    Write_viewer_setting(Setting_key::last_thumbnail_file, files.first());
    Set_last_picture_file(GLB_thumbnail_paths.first());
    Set_thumbnail_list(files.last());
    Show_in_panel_box();
    return true;
}

namespace {
// Raised by Stop_collecting_folder_pictures and read by the listing on its own thread, hence
// atomic.
std::atomic<bool> g_stop_collecting{false};

std::function<void()>& Listing_hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void Set_folder_listing_hook(std::function<void()> hook) {
    Listing_hook() = std::move(hook);
}

void Stop_collecting_folder_pictures() {
    // Only raises the flag; the collection ends when it next looks. Collect_folder_pictures lowers
    // it on entry, so a stop with nothing under way does not affect the next collection.
    g_stop_collecting = true;
}

// True does not mean that pictures were found: a folder without any leaves GLB_thumbnail_paths
// empty and still succeeds.
bool Collect_folder_pictures(const QString& folder) {
    g_stop_collecting = false;
    // The order options are read once, before the work starts, so a change made in the panel
    // meanwhile does not touch this collection.
    const bool random = Show_random_order() != 0;
    const bool by_datetime = Sort_by_datetime();
    const bool descending = Sort_descending();
    QStringList paths;
    bool stopped = false;
    // The folder is read (and its pictures' times, to sort them) on a thread of its own: a large folder, or one on a
    // slow disk, leaves the window answering.
    Run_long_work("Collecting the pictures", [&, hook = Listing_hook()](Work_progress&) {
        // The work holds its own copy of the hook. Calling an empty std::function would throw, so
        // it is tested first.
        if (hook) hook();
        const Picture_listing listing = List_folder_pictures(
            folder, [] { return !g_stop_collecting; }, -1);
        // The flag is looked at again because a stop can come after the listing last asked.
        stopped = listing.stopped || g_stop_collecting;
        if (stopped) return;
        for (const QString& path : listing.paths) {
            if (File_name_of(path).startsWith('.')) continue;
            paths.append(path);
            // Counts the pictures kept, not the names skipped for their leading dot, and cuts in
            // listing order before the sort: of 1200 such pictures the first 1000 listed are kept,
            // then ordered.
            if (paths.size() >= kMax_thumbnails) break;
        }
        // A sort draws no numbers, so the draw function can stay empty here.
        if (!random) Order_thumbnail_pictures(paths, false, by_datetime, descending, {});
    });
    // Returns before the global list is replaced, so a stopped collection leaves the earlier paths
    // in place.
    if (stopped || g_stop_collecting) return false;
    // The shuffle draws from the program's random source, which belongs to the window's thread.
    if (random)
        Order_thumbnail_pictures(paths, true, by_datetime, descending,
                                 [](int n) { return Random().next_int(0, n - 1); });
    GLB_thumbnail_paths = paths;
    // A stop during the writing leaves the files on disk but gives false, and
    // Build_and_show_thumbnails then opens no sheet.
    return Write_thumbnail_files("_thumbnails_") && !g_stop_collecting;
}

void Select_and_show_thumbnail_file(bool use_last) {
    const QString last = Parametro_da_registro(Setting_key::last_thumbnail_file);
    // The dialog is skipped on the first pass only when the remembered path was asked for and
    // exists.
    bool from_dialog = !(use_last && Path_exist(last));
    for (;;) {
        if (from_dialog) {
            File_dialog_request r;
            r.kind = File_dialog_kind::open;
            r.title = "Select any thumbnail file";
            r.filter = "Thumbnail file (*.tnf)|*.tnf|All files (*.*)|*.*";
            r.initial_dir = Folder_of(last);
            // The old name is offered only while it is still a file; its folder is offered either
            // way.
            r.file_name = QFileInfo(last).isFile() ? File_name_of(last) : QString();
            const std::optional<QString> chosen = Show_file_dialog(r);
            if (!chosen) return;
            Set_thumbnail_list(*chosen);
        } else {
            Set_thumbnail_list(last);
        }
        if (Thumbnail_list().isEmpty()) return;
        // The dialog also lists other files, so the ending is checked here. A wrong one ends the
        // command, while a missing file asks again.
        if (!Thumbnail_list().endsWith(".tnf", Qt::CaseInsensitive)) {
            Msg_box("Not a valid thumbnail file", Mb::ok_only);
            return;
        }
        if (QFileInfo(Thumbnail_list()).isFile()) break;
        Msg_box("File not found", Mb::ok_only);
        // Without this a remembered path that is not a file would be tried again forever.
        from_dialog = true;
    }
    Write_viewer_setting(Setting_key::last_thumbnail_file, Thumbnail_list());
    Reload_thumbnails_window();
}

void Reload_thumbnails_window() {
    // Between these two calls no window may be open at all; Viewer_reloading() keeps
    // End_viewer_when_nothing_is_open from ending the program then.
    Begin_viewer_reload();
    Unload_single_window(Single_kind::thumbnails);
    // Carries out deletions put off with deleteLater now, so that an old sheet does not linger
    // beside the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    End_viewer_reload();
    // Throws away a folder left from before; the one taken after a failed opening then belongs to
    // that opening.
    Take_empty_list_folder();
    if (Open_single_window(Single_kind::thumbnails, false)) return;
    const QString folder = Take_empty_list_folder();
    if (!folder.isEmpty()) {
        // An empty list leads to its folder's thumbnails once; an empty list there again stops.
        if (g_building_from_empty_list) {
            Msg_box("No pictures found in directory " + folder + ".", Mb::ok_only);
        } else {
            // The guard ends with this block, so the flag is down again when the outer call
            // reaches its last line. Only the outer call decides there whether the viewer ends.
            const Reentry_guard once(g_building_from_empty_list);
            Build_and_show_thumbnails(folder);
        }
    }
    if (!g_building_from_empty_list) End_viewer_when_nothing_is_open();
}

void End_viewer_when_nothing_is_open() {
    if (No_picture_window() && !Single_window_loaded(Single_kind::thumbnails) && !GLB_mdiform_open &&
        !GLB_viewer_panel_open && !Viewer_reloading())
        Clean_tmp_and_end();
}

void Build_and_show_thumbnails(const QString& folder) {
    const QString chosen = folder.isEmpty() ? Show_folder_picker(Folder_of(Last_picture_file())) : folder;
    if (chosen.isEmpty()) return;
    {
        // The hourglass covers the collection alone and is gone before a message or the sheet
        // appears.
        const Hourglass_scope busy;
        if (!Collect_folder_pictures(chosen)) return;
    }
    // No list was written: the last one is another folder's.
    if (GLB_thumbnail_paths.isEmpty()) {
        Msg_box("No pictures found in directory " + chosen + ".", Mb::ok_only);
        return;
    }
    // Opens the first file of the set, which Write_thumbnail_files has just put in the setting.
    Select_and_show_thumbnail_file(true);
    Show_in_panel_box();
}

namespace {
// The outcome as the user reads it: the count, then every file passed over (the first few by name).
QString Renaming_report(const Rename_outcome& out) {
    QString text = Count_text(out.count, "file") + " renamed.";
    if (out.passed_over.isEmpty()) return text;
    constexpr int kNamed = 15;
    const bool one = out.passed_over.size() == 1;
    text += "\n\n" + Count_text(out.passed_over.size(), "file") +
            (one ? " was passed over and keeps its name:" : " were passed over and keep their names:");
    // With 17 files passed over, 15 are named and the last line says 2 more; with exactly 15 no
    // such line follows.
    for (qsizetype i = 0; i < out.passed_over.size() && i < kNamed; ++i) text += "\n" + out.passed_over[i];
    if (out.passed_over.size() > kNamed)
        text += "\n... and " + QString::number(out.passed_over.size() - kNamed) + " more.";
    return text;
}

// Asks for the folder, then the string, and checks the string before a file is touched. A
// cancelled picker or an empty answer ends the tool silently.
void Run_renaming_tool(Rename_tool tool, const QString& prompt, const QString& title) {
    const QString last = Last_picture_file();
    const QString folder = Show_folder_picker(last.isEmpty() ? QString() : Folder_of(last));
    if (folder.isEmpty()) return;
    const QString text = Input_box(prompt, title);
    if (text.isEmpty()) return;
    if (const QString problem = Name_part_problem(text); !problem.isEmpty()) {
        Msg_box(problem + "\n\nNo file was renamed.", Mb::ok_only | Mb::exclamation);
        return;
    }
    Rename_outcome out;
    {
        const Hourglass_scope busy;
        out = Rename_files(tool, folder, text);
    }
    // The last picture stays the one the user saw, under its new name when it got one; a file of the folder the
    // user never looked at (a text file, say) never becomes it, so "delete last picture" cannot reach it.
    const QString base = folder.endsWith('/') ? folder : folder + '/';
    // The pairs hold bare names, so the folder goes in front before comparing: in "/p", "a.jpg" is
    // matched as "/p/a.jpg". A folder already ending in a slash gets no second one, which would
    // spoil the match.
    for (const auto& [before, after] : out.renamed) {
        if (base + before != last) continue;
        Set_last_picture_file(base + after);
        // Compares with the old path read at the start, so a current picture that differs from the
        // last one is left alone.
        if (Current_picture() == last) Set_current_picture(base + after);
        break;
    }
    Msg_box(Renaming_report(out), out.passed_over.isEmpty() ? Mb::ok_only : Mb::ok_only | Mb::exclamation);
}
}  // namespace

void Add_string_to_file_names() {
    Run_renaming_tool(Rename_tool::add_string, "String to be added?",
                      "Adding string to names of files in a given directory");
}

void Remove_string_from_file_names() {
    Run_renaming_tool(Rename_tool::remove_string, "String to removed?",
                      "Removing string from names of files in a given directory");
}

void Rename_pictures_to_sequence() {
    Run_renaming_tool(Rename_tool::sequence, "String to be added?", "Renaming files to sequence numbers");
}

void Save_picture_copy_as(const QString& picture_path) {
    const QString last = Parametro_da_registro(Setting_key::last_saved_as_file);
    File_dialog_request r;
    r.kind = File_dialog_kind::save;
    r.initial_dir =
        !last.isEmpty() && QFileInfo(Folder_of(last)).isDir() ? Folder_of(last) : Folder_of(Current_picture());
    r.file_name = File_name_of(picture_path);
    const QString target = Show_file_dialog(r).value_or(QString());
    if (target.isEmpty()) return;
    // Canonical paths resolve links and dots, so the source is recognised under another spelling.
    // A target that does not exist yet gives an empty path and passes when the source exists.
    if (QFileInfo(target).canonicalFilePath() == QFileInfo(picture_path).canonicalFilePath()) {
        Show_error(Copy_err::path_file_access, "A file cannot be copied onto itself: " + target);
        return;
    }
    QString why;
    // The save dialog asked before replacing; the copy goes beside the target and takes its place in one step.
    QFile source(picture_path);
    if (!source.open(QIODevice::ReadOnly)) {
        Show_error(Copy_err::file_not_found, picture_path + ": " + source.errorString());
        return;
    }
    if (const int number = Replace_file_contents(target, source.readAll(), &why); number != 0) {
        Show_error(number, why);
        return;
    }
    // Reached only after the copy succeeded, so a failed save does not move the folder offered
    // next time.
    Write_viewer_setting(Setting_key::last_saved_as_file, target);
}

bool Start_picture_editor(const QString& editor, const QString& picture) {
    // The picture goes to the editor as one argument, never through a shell.
    if (QProcess::startDetached(editor, {picture}, Folder_of(picture))) return true;
    Msg_box("The picture editor " + editor + " could not be started.", Mb::ok_only | Mb::exclamation);
    return false;
}

bool Delete_viewer_picture(const QString& path) {
    if (!Delete_picture_keeping_copy(path)) return false;
    Add_deleted_path(path);
    return true;
}

// The folder part is cut off first, so a dot in it does not count: "/a.b/photo" gives "",
// "x.tar.gz" gives ".gz" and "photo." gives ".".
QString Dot_extension(const QString& name) {
    const QString file = File_name_of(name.trimmed());
    const qsizetype dot = file.lastIndexOf('.');
    return dot < 0 ? QString() : file.mid(dot);
}

// "new.JPG" matches "old.jpg" but "new.jpeg" does not. An old name without an extension gives
// false whatever the answer is.
bool Same_extension(const QString& answer, const QString& old_path) {
    const QString old_ext = Dot_extension(old_path);
    return !old_ext.isEmpty() && Dot_extension(answer).compare(old_ext, Qt::CaseInsensitive) == 0;
}

int Image_viewer_services::Viewer_result_count() {
    const f_start* panel = Panel();
    return panel ? static_cast<int>(panel->results().size()) : 0;
}

QStringList Image_viewer_services::Viewer_result_list() {
    const f_start* panel = Panel();
    return panel ? panel->results() : QStringList();
}

void Register_thumbnail_sheet();

void Register_viewer_windows() {
    // Static because its address is handed out and must stay valid after this function returns.
    static Image_viewer_services services;
    Set_viewer_services(&services);
    Register_viewer_panel();
    Register_thumbnail_sheet();
}
