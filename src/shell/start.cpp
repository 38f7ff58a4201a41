/*
 * Takes the program from its raw command line to its first window, and holds the request to end it
 * again. Main fixes the edition first, then measures the window frame, sets up the trace, checks
 * the screen, resolves the file named on the command line and lets its kind choose between
 * picture, slide show, thumbnails and organiser. Raw arguments must be handed over before Main
 * runs, because it checks them before it uses the decoded text. The end request is a flag beside
 * an optional handler, both kept in file-level variables.
 */
#include "shell/start.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/common.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/geometry.h"
#include "core/help.h"
#include "core/picture_types.h"
#include "core/utils.h"
#include "core/view_hooks.h"
#include "core/window_frame.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_keys.h"
#include "platform/twips.h"
#include "shell/opening.h"
#include "shell/version.h"
#include "shell/viewer_services.h"

namespace {
// Empty means the default: End_program then leaves the event loop itself.
std::function<void(int)> g_end_handler;
bool g_end_requested = false;
QList<QByteArray> g_raw_arguments;

// Compares file times: a project file newer than the executable sets GLB_recompilation_needed.
// Each early return leaves that flag as it was, while GLB_project_file_present is set on every
// call, even with the marker given.
void Check_development_copy(bool started_with_marker) {
    const QString project = Program_file(kProject_file);
    GLB_project_file_present = Path_exist(project);
    if (!GLB_project_file_present || started_with_marker) return;
    const QString exe = Program_file("orvane");
    if (!Path_exist(exe)) return;
    Write_trace("MAIN - check GLB_recompilation_needed");
    GLB_recompilation_needed = QFileInfo(project).lastModified() > QFileInfo(exe).lastModified();
}
}  // namespace

void Set_edition() {
    Reset_edition_state(kBuilt_full_edition);
}

void Measure_window_frame() {
    // A hidden sizable probe window stands for the auxiliary window; the window system adds its frame once shown.
    QWidget probe(nullptr, Qt::Window);
    // Fully transparent and placed off the screen, because the probe really has to be shown to
    // receive a frame.
    probe.setWindowOpacity(0);
    probe.setGeometry(-1000, -1000, 200, 100);
    probe.show();
    // A window manager frames the window a moment after it is mapped; platforms without one never do.
    const QString platform = QGuiApplication::platformName();
    if (platform != "offscreen" && platform != "minimal") {
        // Waits at most 300 ms and stops as soon as the outer and inner sizes differ. Events must
        // be processed meanwhile, or the frame's arrival would never be noticed.
        const qint64 start = Elapsed_ms();
        while (Elapsed_ms() - start < 300 && probe.frameGeometry().size() == probe.geometry().size())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // frameGeometry includes the title bar and borders, geometry does not, so the difference is
    // what the frame adds in pixels.
    const int frame_h = probe.frameGeometry().height() - probe.geometry().height();
    const int frame_w = probe.frameGeometry().width() - probe.geometry().width();
    probe.hide();
    // Without a frame to measure (no window manager, or none that tells) the reference sizes stand.
    const int extra_height = frame_h > 0 ? Px_to_twips(frame_h) - kReference_frame_height : 0;
    // Width and height fall back separately: one may be measured while the other keeps its
    // reference size.
    const int extra_width = frame_w > 0 ? Px_to_twips(frame_w) - kReference_frame_width : 0;
    // The first pair is the deviation from the reference frame, the second the full frame size;
    // with nothing measured they are 0 and the reference itself.
    Set_frame_measures(extra_width, extra_height, extra_width + kReference_frame_width,
                       extra_height + kReference_frame_height);
}

// At 96 dpi a pixel is 1440 / 96 = 15 twips, so 1920 x 1080 gives 28800 x 16200. Without a screen
// both sizes are 0, which counts as a low resolution and as class 1.
Screen_size_twips Primary_screen_twips() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return {};
    const double dpi = screen->logicalDotsPerInch() > 0 ? screen->logicalDotsPerInch() : 96.0;
    const double per_pixel = 1440.0 / dpi;
    return {screen->geometry().width() * per_pixel, screen->geometry().height() * per_pixel};
}

// The limits are 768 and 600 pixels at 15 twips. With large fonts (12 twips) 768 pixels make only
// 9216, so that screen falls into class 2 instead of 3.
int Screen_class(double screen_height_twips) {
    if (screen_height_twips >= 11520) return 3;
    if (screen_height_twips >= 9000) return 2;
    return 1;
}

bool Check_screen_resolution(const Screen_size_twips& screen) {
    if (!(screen.width < 12000 || screen.height < 9000)) return false;
    // Any stored text switches the warning off, not just the "Y" written below.
    if (!Parametro_da_registro(Setting_key::skip_resolution_warnings).isEmpty()) return false;
    const int answer = Msg_box(
        "This program works best with a screen resolution of at least 800x600 pixels with small fonts or 1024x768 "
        "with large fonts, and may not work properly with the current resolution. Do you want to skip this warning in "
        "the future?",
        Mb::yes_no | Mb::critical | Mb::default_button2, "Screen resolution warning");
    if (answer == Mb::yes) {
        try {
            Scrivi_parametro_in_registro(Setting_key::skip_resolution_warnings, "Y");
        } catch (const std::exception& e) {
            // A failed write is only reported: the start goes on, and the warning will come again
            // next time.
            Show_error(e);
        }
    }
    return true;
}

// The boundaries between arguments are lost here, which is why Split_command_line never splits at
// spaces: an unquoted name with spaces arrives whole.
QString Join_command_line(const QStringList& arguments) {
    return arguments.join(' ');
}

// With "a|b.db|Home" and an existing file "a|b.db", the path is that file and the topic "Home". If
// neither that nor "a" exists, the first bar splits it into "a" and "b.db|Home".
Command_line_target Split_command_line(const QString& comando, const QString& start_folder) {
    // An empty name stays empty; resolved against the folder it would turn into the folder itself.
    const auto absolute = [&](const QString& file) {
        if (file.isEmpty() || start_folder.isEmpty() || QDir::isAbsolutePath(file)) return file;
        return QDir::cleanPath(QDir(start_folder).absoluteFilePath(file));
    };
    const auto names_file = [&](const QString& file) { return !file.isEmpty() && Path_exist(absolute(file)); };
    Command_line_target t;
    const QString whole = comando.trimmed();
    if (whole.isEmpty()) return t;
    if (names_file(whole)) {
        t.path = absolute(whole);
        return t;
    }
    // The longest name that exists wins: a map key rarely holds "|", a file name may.
    qsizetype bar = comando.indexOf('|');
    // Walks the bars from right to left. The test for b > 0 is needed because lastIndexOf takes a
    // start of -1 as the last character, and the search would begin again.
    for (qsizetype b = comando.lastIndexOf('|'); b >= 0; b = b > 0 ? comando.lastIndexOf('|', b - 1) : -1) {
        if (names_file(comando.left(b).trimmed())) {
            bar = b;
            break;
        }
    }
    // No bar and no such file: the whole text is still returned as the path, so the caller can
    // deal with the missing file.
    if (bar < 0) {
        t.path = absolute(whole);
        return t;
    }
    t.path = absolute(comando.left(bar).trimmed());
    t.topic = comando.mid(bar + 1).trimmed();
    t.has_bar = true;
    return t;
}

// Blanks around the bar disappear: "notes.db | Home" started in /data becomes
// "/data/notes.db|Home".
QString Absolute_command_line(const QString& comando, const QString& start_folder) {
    if (comando.isEmpty()) return comando;
    const Command_line_target t = Split_command_line(comando, start_folder);
    return t.has_bar ? t.path + "|" + t.topic : t.path;
}

void Set_raw_arguments(const QList<QByteArray>& arguments) {
    g_raw_arguments = arguments;
}

// Finds bad names by a round trip: bytes that cannot be decoded become replacement characters,
// which encode to other bytes than the original ones.
QStringList Undecodable_arguments(const QList<QByteArray>& arguments) {
    QStringList out;
    for (const QByteArray& a : arguments) {
        const QString text = QString::fromLocal8Bit(a);
        if (text.toLocal8Bit() != a) out << text;
    }
    return out;
}

// A picture must exist to be taken as one, while the two list types go by their ending alone. A
// topic after the name hides the ending: "show.ssf|x" ends in "sf|x" and goes to the organiser.
Start_branch Command_line_branch(const QString& comando) {
    const QString ext = comando.right(4).toLower();
    if (Is_picture_file_name(comando) && Path_exist(comando)) return Start_branch::picture;
    if (ext == ".ssf") return Start_branch::slide_show;
    if (ext == ".tnf") return Start_branch::thumbnails;
    return Start_branch::organiser;
}

void Main(const QString& command_line, std::optional<Screen_size_twips> screen) {
    // Comes first because the help file and the title below depend on GLB_full_edition.
    Set_edition();
    Set_help_file(Program_file(GLB_full_edition ? "ORVANE_HELP.HLP" : "brdc_help.hlp"));
    Set_application_title(GLB_full_edition ? "Quenvale" : "Brindlecot");
    Measure_window_frame();
    Set_sounds_on(true);

    const QString flag = Program_file("trace.flg");
    Set_trace_on(Path_exist(flag));
    if (GLB_trace_on)
        Msg_box("Trace is active. To deactivate it, quit program and delete file " + flag, Mb::ok_only,
                Application_title());
    Write_trace("sub main - start - date format = " + Regional_locale().toString(Today(), QLocale::ShortFormat) +
                " - version = " + Get_version());
    GLB_automatic_changes = true;

    // Must be read before the next line changes the current folder; relative names on the command
    // line refer to it.
    const QString start_folder = QDir::currentPath();
    QDir::setCurrent(Program_folder());
    Write_trace("MAIN - 2");

    // The development marker is not part of what the command line names.
    QString rest = command_line;
    // The marker counts only alone or followed by a space, so a name that merely begins with the
    // same letters is kept.
    const bool dev_marker = rest == kDev_start_marker || rest.startsWith(kDev_start_marker + " ");
    if (dev_marker) rest = rest.mid(kDev_start_marker.size() + 1);
    Check_development_copy(dev_marker);

    const Screen_size_twips size = screen ? *screen : Primary_screen_twips();
    Check_screen_resolution(size);
    GLB_screen_class = Screen_class(size.height);

    Viewer().Load_viewer_settings();

    Glb_comando = rest;
    // Quotes go before the path is made absolute, since a leading quote would make an absolute
    // path look relative.
    Strip_quotes(Glb_comando);
    Glb_comando = Absolute_command_line(Glb_comando, start_folder);
    if (const QStringList bad = Undecodable_arguments(g_raw_arguments); !bad.isEmpty()) {
        // Its decoded text might name another file, so nothing of this command line is used.
        Msg_box("The command line names '" + bad.join("', '") +
                    "', whose name is not UTF-8 text; the program cannot open a file under such a name and opens "
                    "without it. Rename the file using UTF-8 characters only, then open it again.",
                Mb::exclamation);
        Glb_comando.clear();
    }
    Set_show_random_order(Viewer().Viewer_setting_number(Setting_key::random));
    Set_show_auto_mode(Viewer().Viewer_setting_number(Setting_key::autom));

    switch (Command_line_branch(Glb_comando)) {
        case Start_branch::picture:
            Viewer().Open_picture_in_window(Glb_comando, false);
            break;
        case Start_branch::slide_show:
            Set_slide_show_list(Glb_comando);
            Set_slide_show_list_silent(true);
            Viewer().Open_slide_show_file();
            break;
        case Start_branch::thumbnails:
            Set_thumbnail_list(Glb_comando);
            Viewer().Reload_thumbnails_window();
            break;
        case Start_branch::organiser:
            Write_trace("calling start_or_restart");
            start_or_restart(true);
            Write_trace("return from calling start_or_restart");
            break;
    }
}

// The flag is set before the handler runs, so the handler already sees the request.
// QCoreApplication::exit has no effect while no event loop runs, but the flag still records the
// call.
void End_program(int code) {
    g_end_requested = true;
    if (g_end_handler) {
        g_end_handler(code);
        return;
    }
    QCoreApplication::exit(code);
}

void Set_program_end_handler(std::function<void(int)> handler) {
    g_end_handler = std::move(handler);
}
bool Program_end_requested() {
    return g_end_requested;
}
void Reset_program_end_request() {
    g_end_requested = false;
}
