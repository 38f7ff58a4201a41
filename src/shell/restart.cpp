#include "shell/restart.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "core/common.h"
#include "core/database.h"
#include "core/edition.h"
#include "core/long_work.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/default_answer.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "shell/db_file_watch.h"
#include "shell/f_password.h"
#include "shell/f_please_wait.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/shell_state.h"
#include "shell/start.h"
#include "shell/version.h"
#include "shell/view.h"
#include "shell/window_manager.h"
#include "shell/window_positions.h"
#include "shell/window_slots.h"

namespace {

bool g_restart_pending = false;
std::function<void()> g_with_database_closed;

void Close_database() {
    Close_shared_database();
    Release_database_lock();
}

// Random items survive the first call, so it takes two.
void Close_every_window() {
    Close_all_windows();
    Close_all_windows();
    // The bulk close leaves the searches and the map list open; an end or a restart closes them too.
    for (Single_kind kind : kSingle_kinds) Unload_single_window(kind);
}

// A view that refused its close (its text could not be saved) is still shown; closed ones are hidden while
// their deletion is pending.
bool A_view_stayed_open() {
    for (QWidget* w : QApplication::allWidgets()) {
        if (!dynamic_cast<View*>(w)) continue;
        QWidget* outer = qobject_cast<QMdiSubWindow*>(w->parentWidget()) ? w->parentWidget() : w;
        if (!outer->isHidden()) return true;
    }
    return false;
}

// Answers every question with its default button, as the end of a session allows none.
class Default_answerer : public Dialog_answerer {
public:
    int msg_box(const Msg_request& request) override { return Default_answer(request.buttons); }
    std::optional<QString> input_box(const QString&, const QString&, const QString&) override { return {}; }
    std::optional<QString> file_dialog(const File_dialog_request&) override { return {}; }
    std::optional<QColor> color_dialog(const QColor&, const QString&) override { return {}; }
    std::optional<QString> folder_dialog(const QString&, const QString&) override { return {}; }
};

void Answer_every_question_by_default() {
    static Default_answerer answerer;
    Set_dialog_answerer(&answerer);
    // A question already open is closed, which its caller takes as Cancel: the command stops there.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !(Please_wait_loaded() && modal == Please_wait_box())) modal->close();
}

void Save_views_at_session_end() {
    QList<QPointer<QWidget>> views;
    for (QWidget* w : QApplication::allWidgets()) {
        if (dynamic_cast<View*>(w)) views << w;
    }
    // A save may close or delete another view.
    for (const QPointer<QWidget>& w : views) {
        if (View* view = dynamic_cast<View*>(w.data())) view->Save_at_session_end();
    }
}

bool g_session_ending = false;
// An end of the session waits for long work or a write to finish.
bool g_session_end_waiting = false;

// A quit under way (Ctrl+Q whose question the end of the session interrupted) is left to finish.
bool g_quitting = false;

// Once no dialog is open any more (they were closed; their callers have gone on) and no quit is under way, the quit;
// the end comes even when a view stays open.
void Finish_session_end(int tries) {
    if (Program_end_requested()) {
        g_session_ending = false;
        return;
    }
    // Long work started meanwhile holds the connection, a command of the window's thread uses it: the quit waits for
    // their end.
    if (Long_work_running() || Command_on_the_windows_thread_running()) {
        QTimer::singleShot(50, [tries] { Finish_session_end(tries); });
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if ((modal || g_quitting) && tries > 0) {
        if (modal && !modal->close()) modal->hide();
        QTimer::singleShot(10, [tries] { Finish_session_end(tries - 1); });
        return;
    }
    if (!Quit_program()) {
        Close_database();
        Remove_private_temp_folder();
        End_program();
    }
    // The end is requested now, which keeps a later signal out.
    g_session_ending = false;
}

}  // namespace

void End_session() {
    if (g_session_ending || g_session_end_waiting || Program_end_requested()) return;
    // Reached inside long work's wait for events, or another write's: that work ends first. Long work holds the
    // connection (even its state is the work's thread's to read) and may be writing a file that a quit now would
    // leave half written.
    // A command of the window's thread (the synchronisation) lets events run now and then, this end among them: it
    // goes on to its end first, any question it asks meanwhile answered with its default.
    const bool command = Command_on_the_windows_thread_running();
    if (Long_work_running() || command || (GLB_database && GLB_database->TransactionDepth() > 0)) {
        if (command) Answer_every_question_by_default();
        g_session_end_waiting = true;
        QTimer::singleShot(50, [] {
            g_session_end_waiting = false;
            End_session();
        });
        return;
    }
    g_session_ending = true;
    Answer_every_question_by_default();
    Save_views_at_session_end();
    QTimer::singleShot(0, [] { Finish_session_end(500); });
}

void Request_restart(std::function<void()> with_database_closed) {
    g_with_database_closed = std::move(with_database_closed);
    Request_restart();
}

void Request_restart() {
    if (g_restart_pending) return;
    g_restart_pending = true;
    QTimer::singleShot(0, [] {
        g_restart_pending = false;
        Restart_organiser();
    });
}

void Restart_organiser() {
    // Between closing the main window and showing it again no window may be open: the application must not take
    // that for the end of the program.
    const bool quit_on_last = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    {
        const Reentry_guard restarting(GLB_restarting);
        // The change of database is under way and cannot be called off.
        Carry_out_database_file_plan(Ask_about_database_file(false).value_or(Db_close_plan{}));
        Close_every_window();
        // A window that kept its text (its save failed, or the user went on editing) stays with the database it
        // belongs to: closing the main window would take it along.
        if (A_view_stayed_open()) {
            g_with_database_closed = nullptr;
            GLB_next_db_path.clear();
            QGuiApplication::setQuitOnLastWindowClosed(quit_on_last);
            Msg_box("A window could not be closed, so the database stays open. Save or close it, then try again.",
                    Mb::exclamation);
            return;
        }
        GLB_password_entered = QString();
        GLB_mdi_rebuilding = true;
        if (MDIForm1* main = Mdiform()) main->close();
        Close_database();
        QCoreApplication::processEvents();
        if (auto work = std::exchange(g_with_database_closed, nullptr)) work();
        start_or_restart(false);
    }
    if (!Program_end_requested())
        if (MDIForm1* main = Mdiform()) main->show();
    GLB_mdi_rebuilding = false;
    QGuiApplication::setQuitOnLastWindowClosed(quit_on_last);
}

bool Asks_to_quit(QObject* window, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        return key->key() == Qt::Key_Q && key->modifiers() == Qt::ControlModifier;
    }
    const MDIForm1* main = Mdiform();
    return event->type() == QEvent::Close && main && static_cast<QObject*>(main->windowHandle()) == window;
}

void Quit_once_free() {
    if (Program_end_requested() || g_session_ending) return;
    QWidget* modal = QApplication::activeModalWidget();
    const bool busy = Long_work_running() || Command_on_the_windows_thread_running() || g_quitting || GLB_restarting ||
                      (modal && !(Please_wait_loaded() && modal == Please_wait_box())) ||
                      QThread::currentThread()->loopLevel() != 1;
    if (busy) {
        QTimer::singleShot(50, [] { Quit_once_free(); });
        return;
    }
    Quit_program();
}

bool Quit_program() {
    if (g_quitting) return false;
    const Reentry_guard quitting(g_quitting);
    // A database file deleted or moved meanwhile is settled first, so that the views can still save into it.
    const std::optional<Db_close_plan> plan = Ask_about_database_file(true);
    if (!plan || !Carry_out_database_file_plan(*plan)) return false;
    try {
        Save_mdiform_position();
    } catch (const std::exception& e) {
        // Only the main window's place is lost; the quit goes on.
        Write_trace(QString("Quit_program: ") + e.what());
    }
    // Views save their state and ask about unsaved text as when the user closes them.
    Close_every_window();
    if (A_view_stayed_open()) {
        Msg_box("A window could not be closed, so the program goes on. Save or close it, then quit again.",
                Mb::exclamation);
        return false;
    }
    Close_database();
    const QString buffer = Program_file("buff.tmp");
    if (Path_exist(buffer)) QFile::remove(buffer);
    Remove_private_temp_folder();
    End_program();
    return true;
}

QString Main_caption(const QString& db_path, const QDateTime& now) {
    QString stamp = General_date_time(now);
    // The seconds go, with their separator, wherever the regional form puts them.
    static const QRegularExpression seconds(QStringLiteral("[:.]\\d\\d(?=\\D*$)"));
    stamp.remove(seconds);
    QString caption = File_name_without_extension(db_path) + " (" + GLB_program_title + ") " + stamp;
    if (GLB_recompilation_needed) caption += " (recompilation needed)";
    if (GLB_project_file_present) caption += "  ---  Version " + Get_version();
    return caption;
}

namespace {
QString g_caption_note;
}  // namespace

void Set_main_caption() {
    if (MDIForm1* main = Mdiform()) {
        const QString caption = Main_caption(GLB_db_path, Now());
        main->setWindowTitle(g_caption_note.isEmpty() ? caption : caption + " - " + g_caption_note);
    }
}

void Set_main_caption_note(const QString& note) {
    g_caption_note = note;
    Set_main_caption();
}

void Reserved_startup_step() {}
void Empty_start_step() {}
