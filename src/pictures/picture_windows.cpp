/*
 * Opens and closes the framed, borderless and full-screen picture windows and keeps the state they
 * hand to one another. That state lives in one object, g_pictures, reached through small accessors
 * or through the GLB_ references. A caller sets the current picture first, and an opener then
 * takes the next number, enters the window in its table and loads it. The tables find a window by
 * number, while the separate text lists of open windows decide whether the program may end.
 * Settings, deletion with a kept copy and the services given to the shell are here too.
 */
#include "pictures/picture_windows.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <cmath>

#include "core/common.h"
#include "core/file_copy.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/settings_report.h"
#include "core/utils.h"
#include "pictures/form_fs.h"
#include "pictures/form_nf.h"
#include "pictures/form_nf2.h"
#include "pictures/picture_view.h"
#include "pictures/slide_table.h"
#include "platform/app_error.h"
#include "platform/db_dialect.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "shell/shell_state.h"
#include "shell/start.h"
#include "shell/view_frame.h"
#include "shell/view_openers.h"
#include "shell/window_slots.h"

// The GLB_ names are references to members of this object, so it has to stay in place and be
// changed where it stands.
Picture_state g_pictures;

// Returns a reference to the live string: a caller that needs the old path after the next
// Set_current_picture must copy it.
const QString& Current_picture() {
    return g_pictures.current_picture_;
}

void Set_current_picture(const QString& path) {
    g_pictures.current_picture_ = path;
}

bool Next_window_centered() {
    return g_pictures.next_window_centered_;
}

void Set_next_window_centered(bool on) {
    g_pictures.next_window_centered_ = on;
}

const QString& Picture_editor() {
    return g_pictures.picture_editor_;
}

void Set_picture_editor(const QString& path) {
    g_pictures.picture_editor_ = path;
}

const QString& Search_root() {
    return g_pictures.search_root_;
}

void Set_search_root(const QString& folder) {
    g_pictures.search_root_ = folder;
}

double Picture_width() {
    return g_pictures.picture_width_;
}

double Picture_height() {
    return g_pictures.picture_height_;
}

void Set_picture_size(double width, double height) {
    g_pictures.picture_width_ = width;
    g_pictures.picture_height_ = height;
}

double Borderless_width() {
    return g_pictures.borderless_width_;
}

void Set_borderless_width(double width) {
    g_pictures.borderless_width_ = width;
}

void Drop_handed_size() {
    Set_borderless_width(0);
}

bool Fit_mode() {
    return g_pictures.fit_mode_;
}

void Set_fit_mode(bool on) {
    g_pictures.fit_mode_ = on;
}

bool Sort_by_datetime() {
    return g_pictures.sort_by_datetime_;
}

void Set_sort_by_datetime(bool on) {
    g_pictures.sort_by_datetime_ = on;
}

bool Sort_descending() {
    return g_pictures.sort_descending_;
}

void Set_sort_descending(bool on) {
    g_pictures.sort_descending_ = on;
}

bool Viewer_reloading() {
    return g_pictures.viewer_reloading_;
}

// A plain flag, not a count: with nested reloads the first end would clear it for both, which is
// why Viewer_reload_scope remembers whether an outer one stands.
void Begin_viewer_reload() {
    g_pictures.viewer_reloading_ = true;
}

void End_viewer_reload() {
    g_pictures.viewer_reloading_ = false;
}

void Reset_picture_state() {
    // Assigning a fresh value keeps the object's address, so the GLB_ references stay valid. The
    // tables are emptied and the counters return to 0, so open windows can no longer be found by
    // number.
    g_pictures = Picture_state{};
    Reset_slide_state();
    Reset_viewer_handover();
    GLB_viewer_panel_open = false;
}

namespace {
// Rounds halves to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int Whole_number(double v) {
    // Out-of-range values in a hand-edited settings file must not overflow.
    if (v > 2147483647.0) return 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
    // be an int constant.
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(std::nearbyint(v));
}

QString Existing_or_empty(const QString& path) {
    return Path_exist(path) ? path : QString();
}

// A number outside the table gives nullptr, and so does a window already destroyed, because its
// QPointer has become null. Callers must test the result.
template <class Window>
Window* Table_window(const std::vector<QPointer<Window>>& table, int number) {
    if (number < 1 || number >= static_cast<int>(table.size())) return nullptr;
    return table[static_cast<size_t>(number)].data();
}
}  // namespace

void Create_tmp_dir() {
    Private_temp_folder();
}

QString Tmp_dir() {
    return Private_temp_folder();
}

void Load_viewer_settings() {
    Set_next_window_centered(true);
    Create_tmp_dir();
    Allow_large_pictures();

    Set_picture_editor(Existing_or_empty(Parametro_da_registro(Setting_key::picture_editor)));
    Set_current_picture(Last_picture_file());
    // A picture gone since the last run is forgotten in the settings as well, otherwise
    // Make_last_picture_current, which does not check the file, would bring it back.
    if (!Current_picture().isEmpty() && !Path_exist(Current_picture())) {
        Set_current_picture(QString());
        Set_last_picture_file("");
    }
    Set_slide_show_list(Existing_or_empty(Parametro_da_registro(Setting_key::last_slide_show)));
    Set_thumbnail_list(Existing_or_empty(Parametro_da_registro(Setting_key::last_thumbnail_file)));
    Set_search_root(Existing_or_empty(Parametro_da_registro(Setting_key::init_dir_for_search)));
    Set_slide_interval(Whole_number(Db_val(Parametro_da_registro(Setting_key::interval))));
}

int Viewer_setting_number(const QString& key) {
    return Whole_number(Db_val(Parametro_da_registro(key)));
}

void Write_viewer_setting(const QString& key, const QString& value) {
    Settings_write_soon(key, value, [](const App_error& e) { Report_settings_write_failure(e); });
}

QString Last_picture_file() {
    return Parametro_da_registro(Setting_key::last_picture_file);
}

void Set_last_picture_file(const QString& path) {
    Write_viewer_setting(Setting_key::last_picture_file, path);
}

void Make_last_picture_current() {
    Set_current_picture(Last_picture_file());
}

void Write_viewer_switch(const QString& key, bool on) {
    Write_viewer_setting(key, on ? "-1" : "0");
}

// The flag is kept apart from the picture, so even a picture that failed to decode counts as
// handed over; Show_in_borderless_window then decodes the file itself.
void Hand_over_picture(Decoded_picture picture) {
    g_pictures.handed_over_ = std::move(picture);
    g_pictures.picture_handed_over_ = true;
}

bool Picture_handed_over() {
    return g_pictures.picture_handed_over_;
}

Decoded_picture Take_handed_over_picture() {
    g_pictures.picture_handed_over_ = false;
    // Leaves an empty picture behind, so the state does not go on holding the image's memory.
    return std::exchange(g_pictures.handed_over_, Decoded_picture{});
}

void Open_picture_in_window(const QString& path, bool keep_crop_request) {
    // Strip_quotes changes its argument, so it works on a copy.
    QString p = path;
    Strip_quotes(p);
    if (p.isEmpty()) return;
    const Hourglass_scope busy;
    // The new window gets no path: it loads the current picture, which must therefore be set
    // before New_framed_window runs.
    Set_current_picture(p);
    Set_next_window_centered(true);
    if (!keep_crop_request) GLB_open_in_crop_mode = false;
    New_framed_window();
}

form_nf* New_framed_window() {
    ++GLB_framed_count;
    auto* w = new form_nf(GLB_framed_count);
    // Slot 0 stays unused, so window 3 needs a table of 4 entries. The window is entered before
    // Form_Load, so that Framed_window can already find it while it loads.
    GLB_framed_forms.resize(static_cast<size_t>(GLB_framed_count) + 1);
    GLB_framed_forms[static_cast<size_t>(GLB_framed_count)] = w;
    // The window may be destroyed during Form_Load, which would leave w dangling; the guard turns
    // null instead. A failed window's number stays used up.
    QPointer<form_nf> guard(w);
    w->Form_Load();
    // A window that could not show its picture has said why and closed.
    if (!guard || !guard->isVisible()) return nullptr;
    return w;
}

form_fs* New_full_screen_window() {
    const Hourglass_scope busy;
    ++GLB_fs_count;
    auto* w = new form_fs(GLB_fs_count);
    Answer_f1(w, help_topic::slide_shows);
    GLB_fs_forms.resize(static_cast<size_t>(GLB_fs_count) + 1);
    GLB_fs_forms[static_cast<size_t>(GLB_fs_count)] = w;
    QPointer<form_fs> guard(w);
    w->Form_Load();
    // A show with nothing to show has said so and closed.
    if (!guard || !guard->isVisible()) return nullptr;
    return w;
}

namespace {
// A name in folder that is not taken yet: the name itself, else "name (2).ext", "name (3).ext", ...
QString Free_name_in(const QString& folder, const QString& name) {
    QString candidate = folder + "/" + name;
    const QFileInfo fi(name);
    const QString base = fi.completeBaseName(), suffix = fi.suffix().isEmpty() ? QString() : "." + fi.suffix();
    // exists() follows links and is false for a link whose target is gone, so links are tested
    // separately. With "a.jpg" and "a (2).jpg" taken, the result is "a (3).jpg".
    for (int n = 2; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = folder + "/" + base + " (" + QString::number(n) + ")" + suffix;
    return candidate;
}

}  // namespace

QChar Typed_character(const QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return QChar(27);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return QChar(13);
    // Text of more than one UTF-16 unit, such as a character stored as a surrogate pair, gives the
    // null character.
    return event->text().size() == 1 ? event->text()[0] : QChar();
}

bool Delete_picture_keeping_copy(const QString& path) {
    // The picture goes into the working folder first, where it stays until the program ends: a deletion by mistake
    // can be undone from there. Without a whole copy nothing is deleted.
    Create_tmp_dir();
    const QString keep = Free_name_in(Tmp_dir(), File_name_of(path));
    QString why;
    int number = Copy_file_direct(path, keep, &why);
    // A copy reported as successful is still compared with the original, since the original is
    // removed on the strength of it.
    if (number == 0 && !Copy_verified(path, keep)) {
        number = Copy_err::device_io;
        why = "the copy in the temporary folder is incomplete";
    }
    if (number != 0) {
        QFile::remove(keep);
        Show_error(number,
                   "The picture was not deleted, as it could not be kept in the temporary folder first: " + why);
        return false;
    }
    QFile file(path);
    if (!file.remove()) {
        // The original is still there, so the copy has no use.
        QFile::remove(keep);
        Show_error(Copy_err::permission_denied, "The picture could not be deleted: " + file.errorString());
        return false;
    }
    return true;
}

// Decodes before it creates the window, so a failure leaves neither a window nor a used number.
// With a picture handed over, the header is not read, and the natural size and ratio stay as the
// previous window set them.
form_nf2* Show_in_borderless_window(const QString& path) {
    const Hourglass_scope busy;
    Set_current_picture(path);
    Decoded_picture picture;
    if (Picture_handed_over()) {
        picture = Take_handed_over_picture();
    } else {
        const Picture_info info = Read_picture_info(path);
        if (!info.ok()) {
            Show_error(info.error.number, info.error.description + ": " + path);
            return nullptr;
        }
        Set_last_picture_file(path);
        Set_picture_size(Px_to_twips(info.natural.width()), Px_to_twips(info.natural.height()));
        GLB_picture_ratio = Picture_width() / Picture_height();
    }
    QSize shown;
    // A height of 0 means that no size is remembered yet. The lower bound of 1 keeps a tiny size
    // from rounding to an empty one.
    if (GLB_borderless_height != 0) {
        shown = QSize(std::max(1, Twips_to_px(Borderless_width())), std::max(1, Twips_to_px(GLB_borderless_height)));
    } else {
        // The first borderless picture of a run fixes the size later ones take; it never starts beyond the screen.
        const QSize natural(Twips_to_px(Picture_width()), Twips_to_px(Picture_height()));
        const QScreen* screen = QGuiApplication::primaryScreen();
        // A picture of 4000 x 2000 pixels with 1920 x 1040 available is scaled by 0.48 to 1920 x
        // 960.
        shown = screen ? Fit_inside(natural, screen->availableGeometry().size()) : natural;
        Set_borderless_width(Px_to_twips(shown.width()));
        GLB_borderless_height = Px_to_twips(shown.height());
    }
    // True whenever nothing was handed over, as the picture is then still empty, and also when the
    // handed-over one is unusable.
    if (!picture.ok()) {
        picture = Decode_picture(path, shown);
        if (!picture.ok()) {
            Show_error(picture.error.number, picture.error.description + ": " + path);
            return nullptr;
        }
    }
    ++GLB_borderless_count;
    auto* w = new form_nf2(GLB_borderless_count);
    GLB_borderless_forms.resize(static_cast<size_t>(GLB_borderless_count) + 1);
    GLB_borderless_forms[static_cast<size_t>(GLB_borderless_count)] = w;
    w->Form_Load();
    // The view may receive a picture decoded at another size than shown; its resize handling then
    // decodes the file again if needed.
    w->Picture1->set_picture(std::move(picture));
    w->Picture1->setGeometry(0, 0, shown.width(), shown.height());
    w->resize(shown);
    if (Next_window_centered()) {
        // Centring serves one window only. The place it gets is stored so that later windows open
        // there, and it depends on the resize above.
        Set_next_window_centered(false);
        Center_form(w);
        GLB_borderless_top = Form_top(w);
        GLB_borderless_left = Form_left(w);
    } else {
        Move_form(w, GLB_borderless_left, GLB_borderless_top);
    }
    w->show();
    w->activateWindow();
    return w;
}

form_nf2* Borderless_window(int number) {
    return Table_window(GLB_borderless_forms, number);
}

void End_running_show() {
    if (!Show_running()) return;
    // Loops over a copy of the table, so a window added or removed while a show ends cannot
    // invalidate the loop. Windows without an entry in the list have already left and are skipped.
    for (const QPointer<form_fs>& w : std::vector<QPointer<form_fs>>(GLB_fs_forms)) {
        if (w && Has_window_entry(GLB_fs_windows, w->Tag)) w->End_slide_show();
    }
    Set_show_running(false);
}

form_nf* Framed_window(int number) {
    return Table_window(GLB_framed_forms, number);
}

form_fs* Full_screen_window(int number) {
    return Table_window(GLB_fs_forms, number);
}

void Unload_framed_windows() {
    // Each close removes the window's entry, so the list shrinks until it is empty.
    while (GLB_framed_windows.contains('|')) {
        const int n = First_window_entry(GLB_framed_windows);
        if (form_nf* w = Framed_window(n)) {
            w->close();
            // A window that is already closing has left its entry itself, or it must not stop the loop.
            Remove_window_entry(GLB_framed_windows, Window_tag(n));
        } else {
            // An entry without a window would keep the loop going for ever.
            const qsizetype next = GLB_framed_windows.indexOf('|', 1);
            // Cuts the first entry off: in "|0001|0003" the next bar is at 5, which leaves
            // "|0003". With a single entry no bar follows and the list becomes empty.
            GLB_framed_windows = next < 0 ? QString() : GLB_framed_windows.mid(next);
        }
    }
}

bool Full_screen_right_click(int button) {
    if (button != 2) return false;
    Wait_seconds(0.3);
    // Tested after the wait, so the state at that moment decides.
    if (Show_running() || GLB_viewer_panel_open) Open_image_viewer_panel();
    return true;
}

// Goes by the text lists, because the tables keep their slots after windows have closed.
bool No_picture_window() {
    return GLB_framed_windows.isEmpty() && GLB_borderless_windows.isEmpty() && GLB_fs_windows.isEmpty();
}

Viewer_presence Current_viewer_presence() {
    Viewer_presence p;
    p.picture_window = !No_picture_window();
    p.show_running = Show_running();
    p.thumbnails_open = Single_window_loaded(Single_kind::thumbnails);
    p.panel_open = GLB_viewer_panel_open;
    p.mdiform_open = GLB_mdiform_open;
    p.reloading = Viewer_reloading();
    return p;
}

void Apply_viewer_end_rule(Viewer_window closing) {
    // The decision rests on one snapshot taken before anything is shown. The closing window must
    // have left its list by then, or it would count as still open.
    const Viewer_end_decision d = Viewer_end_rule(closing, Current_viewer_presence());
    if (d.show_panel) Open_image_viewer_panel();
    if (d.raise_thumbnails) {
        if (QWidget* sheet = Single_window(Single_kind::thumbnails)) Bring_to_front(sheet);
    }
    if (d.end_program) Clean_tmp_and_end();
}

void Report_missing_window_entry() {
    Msg_box("error 2000 06 02", Mb::ok_only);
}

void Clean_tmp_and_end() {
    // The copies kept by Delete_picture_keeping_copy go with the folder, so deletions can't be
    // undone after this.
    Remove_private_temp_folder();
    End_program();
}

bool Load_picture_into_control(QLabel* control, const QString& path) {
    // Decodes at natural size, whatever the size of the label. With a null control the result
    // still says whether the picture can be decoded.
    const Decoded_picture picture = Decode_picture(path);
    if (!picture.ok()) {
        Show_error(picture.error.number, picture.error.description + ": " + path);
        return false;
    }
    if (control) control->setPixmap(QPixmap::fromImage(picture.image));
    return true;
}

void Register_picture_windows() {
    // Static because the shell is given a pointer to it, which has to stay valid after this
    // function returns.
    static Picture_window_services services;
    Set_viewer_services(&services);
    Allow_large_pictures();
}
