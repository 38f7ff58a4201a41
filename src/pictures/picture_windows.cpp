#include "pictures/picture_windows.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <cmath>

#include "core/common.h"
#include "core/utils.h"
#include "pictures/form_nf.h"
#include "platform/app_error.h"
#include "platform/db_dialect.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/mdiform.h"
#include "shell/start.h"
#include "shell/window_slots.h"

Picture_state g_pictures;

void Reset_picture_state() {
    g_pictures = Picture_state{};
    Reset_viewer_handover();
    GLB_viewer_panel_open = false;
}

namespace {
int Whole_number(double v) {
    // Out-of-range values in a hand-edited settings file must not overflow.
    if (v > 2147483647.0) return 2147483647;
    if (v < -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(std::nearbyint(v));
}

QString Existing_or_empty(const QString& path) {
    return Path_exist(path) ? path : QString();
}
}  // namespace

void Init_picture_window_metrics() {
    GLB_frame_extra_height = 405;
    GLB_frame_extra_width = 120;
    GLB_frame_top_offset = 345;
    GLB_frame_left_offset = 60;
}

void Create_tmp_dir() {
    Private_temp_folder();
}

QString Tmp_dir() {
    return Private_temp_folder();
}

void Load_viewer_settings() {
    Init_picture_window_metrics();
    GLB_center_picture_window = true;
    Create_tmp_dir();

    GLB_picture_editor = Existing_or_empty(Parametro_da_registro("picture_editor"));
    GLB_current_picture = Parametro_da_registro("last_picture_file");
    if (!GLB_current_picture.isEmpty() && !Path_exist(GLB_current_picture)) {
        GLB_current_picture.clear();
        try {
            Scrivi_parametro_in_registro("last_picture_file", "");
        } catch (const std::exception& e) {
            Show_error(e);
        }
    }
    GLB_ssf_path = Existing_or_empty(Parametro_da_registro("last_slide_show"));
    GLB_tnf_path = Existing_or_empty(Parametro_da_registro("last_thumbnail_file"));
    GLB_search_root = Existing_or_empty(Parametro_da_registro("init_dir_for_search"));
    GLB_slide_interval = Whole_number(Db_val(Parametro_da_registro("interval")));
}

int Viewer_setting_number(const QString& key) {
    return Whole_number(Db_val(Parametro_da_registro(key)));
}

void Open_picture_in_window(const QString& path, bool keep_crop_request) {
    QString p = path;
    Strip_quotes(p);
    if (p.isEmpty()) return;
    const Hourglass_scope busy;
    GLB_current_picture = p;
    GLB_center_picture_window = true;
    if (!keep_crop_request) GLB_open_in_crop_mode = false;
    New_framed_window();
}

form_nf* New_framed_window() {
    if (GLB_framed_count >= kMax_picture_windows) {
        Msg_box("No more picture windows can be opened in this session (" + QString::number(kMax_picture_windows) +
                    " at most). Restart the program to open further pictures.",
                Mb::ok_only | Mb::exclamation);
        return nullptr;
    }
    ++GLB_framed_count;
    auto* w = new form_nf(GLB_framed_count);
    GLB_framed_forms[GLB_framed_count] = w;
    if (!w->Load()) return nullptr;
    return w;
}

void Unload_framed_windows() {
    // Each close removes the window's entry, so the list shrinks until it is empty.
    while (GLB_framed_windows.contains('|')) {
        const int n = GLB_framed_windows.mid(GLB_framed_windows.indexOf('|') + 1, 4).toInt();
        form_nf* w = (n >= 1 && n <= kMax_picture_windows) ? GLB_framed_forms[n].data() : nullptr;
        if (w) {
            w->close();
        } else {
            // An entry without a window would keep the loop going for ever.
            Remove_window_entry(GLB_framed_windows, QString("%1").arg(n, 4, 10, QChar('0')));
        }
    }
}

bool No_picture_window() {
    return GLB_framed_windows.isEmpty() && GLB_borderless_windows.isEmpty() && GLB_fs_windows.isEmpty();
}

void Clean_tmp_and_end() {
    Remove_private_temp_folder();
    End_program();
}

bool Remove_window_entry(QString& list, const QString& tag) {
    const QString entry = "|" + tag;
    const int at = list.indexOf(entry);
    if (at < 0) return false;
    list.remove(at, entry.size());
    return true;
}

bool Load_picture_into_control(QLabel* control, const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        int number = 481;
        QString description = "Invalid picture";
        switch (reader.error()) {
            case QImageReader::FileNotFoundError:
                number = Err::file_not_found;
                description = "File not found";
                break;
            case QImageReader::DeviceError:
                number = 75;
                description = "Path/File access error";
                break;
            default:
                break;
        }
        Show_error(number, description + ": " + path);
        return false;
    }
    if (control) control->setPixmap(QPixmap::fromImage(image));
    return true;
}

void Register_picture_windows() {
    static Picture_window_services services;
    Set_viewer_services(&services);
}
