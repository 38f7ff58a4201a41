#include "shell/inactivity_lock.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <limits>
#include <vector>

#include "core/common.h"
#include "core/general_prefs.h"
#include "core/long_work.h"
#include "core/maps.h"
#include "core/params.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/db_transaction.h"
#include "platform/dialog_lock.h"
#include "platform/dialogs.h"
#include "shell/f_ghost.h"
#include "shell/f_password.h"
#include "shell/mdiform.h"
#include "shell/restart.h"
#include "shell/shell_state.h"
#include "shell/subsystem_services.h"

Lock_state g_lock;

namespace {
constexpr qint32 kLock_request = 1000000;
// Wrong passwords in one lock before the program ends.
constexpr int kWrong_passwords = 3;

Lock_password_asker g_asker;

std::optional<QString> Ask_with_dialog() {
    f_password dialog;
    dialog.b_change_db->hide();
    Exec_modal(dialog);
    return GLB_password_entered;
}

// Every key and mouse action in a window of the organiser counts as activity.
class Activity_filter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
                Record_user_activity();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// What the lock hid: the windows that were shown, and where the keyboard was.
struct Hidden_windows {
    std::vector<QPointer<QWidget>> shown;
    QPointer<QWidget> active;
    QPointer<QWidget> focus;
};

Hidden_windows Hide_all_windows() {
    Hidden_windows hidden;
    hidden.active = QApplication::activeWindow();
    hidden.focus = QApplication::focusWidget();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            hidden.shown.emplace_back(w);
            Note_hidden_by_lock(*w);
            w->hide();
        }
    }
    return hidden;
}

// The windows come back as they were, the keyboard where the user left it.
void Show_again(const Hidden_windows& hidden) {
    for (const QPointer<QWidget>& w : hidden.shown) {
        if (w) w->show();
    }
    MDIForm1* main = Mdiform();
    if (main && main->isMinimized()) main->showNormal();
    QWidget* active = hidden.active && hidden.active->isVisible() ? hidden.active.data() : main;
    if (active) active->activateWindow();
    if (hidden.focus && hidden.focus->window() == active && hidden.focus->isVisible()) hidden.focus->setFocus();
}

// Asks for the kept password; true once it comes back. A wrong one is said to be wrong, and the third ends the tries;
// Cancel, Esc or an empty answer end them at once. Nobody gets past the lock without the password.
bool Ask_until_unlocked(const QString& kept) {
    for (int wrong = 0; wrong < kWrong_passwords;) {
        const std::optional<QString> answer = g_asker ? g_asker() : Ask_with_dialog();
        // The dialog leaves its answer in the shared password; the one in use stays there.
        GLB_password_entered = kept;
        QCoreApplication::processEvents();
        if (answer && *answer == kept) return true;
        if (!answer || answer->isEmpty()) return false;
        Msg_box("Invalid password.");
        ++wrong;
    }
    return false;
}

// True when the right password ended the lock.
bool Lock_sequence() {
    const Reentry_guard locking(g_lock.locking);
    const Hidden_windows hidden = Hide_all_windows();
    if (!Ask_until_unlocked(GLB_password_entered.value_or(QString()))) {
        // The program ends as at the end of a session, the windows still hidden: every text is kept in its item or
        // a new one, and nothing is asked.
        Write_trace("The lock was not answered with the password: the program ends");
        if (f_ghost* ghost = Ghost()) ghost->Timer1->stop();
        End_session();
        return false;
    }
    Show_again(hidden);
    if (f_ghost* ghost = Ghost()) ghost->Timer1->start();
    GLB_idle_seconds = 0;
    return true;
}

void Minute_tick(f_ghost& ghost) {
    const double now = Seconds_since_midnight();
    const double since = now - ghost.minute_tick_reference;
    if (since < 60 && since >= 0) return;
    // The due check writes and asks: while a dialog or a transaction is open it waits for the first tick after.
    // The lock's own question keeps the caption's clock going and the check for the unlock.
    if (Timer_work_must_wait() && !g_lock.locking) return;
    ghost.minute_tick_reference = now;
    Set_main_caption();
    // Due items name item titles: while locked they wait for the unlock.
    if (g_lock.locking) {
        g_lock.due_check_deferred = true;
        return;
    }
    Calendar().Check_expired_items(false);
}
}  // namespace

void Reset_lock_state() {
    g_lock = Lock_state{};
}

void Record_user_activity() {
    GLB_idle_seconds = 0;
}

void Set_lock_password_asker(Lock_password_asker asker) {
    g_asker = std::move(asker);
}

void Lock_and_minute_tick(f_ghost& ghost) {
    // The lock asks for the password: never while a transaction waits to be finished or an exchange writes.
    if (GLB_restarting || GLB_exchange_running || Transaction::Any_open()) return;
    const QPointer<f_ghost> alive(&ghost);
    if (!g_lock.locking && (GLB_idle_seconds >= kLock_request || GLB_lock_interval != 0)) {
        if (GLB_idle_seconds < std::numeric_limits<qint32>::max()) ++GLB_idle_seconds;
        if (GLB_idle_seconds >= GLB_lock_interval) {
            if (!GLB_password_entered || GLB_password_entered->isEmpty()) {
                if (GLB_idle_seconds >= kLock_request) {
                    Msg_box("The program cannot be locked as the current database has no password.");
                    GLB_idle_seconds = 0;
                }
            } else {
                if (!Lock_sequence() || !alive) return;
                if (g_lock.due_check_deferred) {
                    g_lock.due_check_deferred = false;
                    Calendar().Check_expired_items(false);
                    if (!alive) return;
                }
            }
        }
    }
    Minute_tick(ghost);
}

void Lock_now() {
    GLB_idle_seconds = kLock_request;
    if (f_ghost* ghost = Ghost()) ghost->Timer1_Timer();
}

QString Lock_interval_minutes_text(qint32 seconds) {
    QLocale locale = Regional_locale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(seconds / 60.0, 'f', 1);
}

void Change_lock_interval() {
    for (;;) {
        QString answer =
            Input_box("New interval (minimum 0.5 minutes)? (minutes, 0 = no auto-lock)",
                      "Changing preferred auto-lock interval", Lock_interval_minutes_text(GLB_lock_interval));
        if (answer.isEmpty()) return;
        const qsizetype comma = answer.indexOf(',');
        if (comma >= 0) answer[comma] = '.';
        bool ok = false;
        const double minutes = answer.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(minutes) || std::abs(minutes) > 1e6) {
            Msg_box("Invalid value");
            continue;
        }
        if (minutes != 0 && minutes < 0.5) {
            Msg_box("Value should not be less than 0.5 minutes");
            continue;
        }
        // The nearest whole second; a half goes to the even neighbour.
        Set_lock_interval(static_cast<qint32>(std::nearbyint(minutes * 60)));
        GLB_idle_seconds = 0;
        Set_gen_param("lock_interval", QString::number(GLB_lock_interval));
        if (f_ghost* ghost = Ghost()) ghost->Show_lock_interval_caption();
        if ((!GLB_password_entered || GLB_password_entered->isEmpty()) && GLB_lock_interval != 0) {
            Msg_box(
                "No database password is set. The auto-lock function will not function when the database "
                "password is blank.");
        }
        return;
    }
}

void Install_inactivity_lock() {
    Resource_window_services().timer_tick = [] {
        // Long work holds the database: the lock, the due-item check and the other writes wait for its end.
        if (Long_work_running()) return;
        if (f_ghost* ghost = Ghost()) Lock_and_minute_tick(*ghost);
        Write_down_map_references_when_idle();
    };
    static Activity_filter* filter = nullptr;
    if (!filter && qApp) {
        filter = new Activity_filter;
        qApp->installEventFilter(filter);
    }
}
