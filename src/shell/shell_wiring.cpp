#include "shell/shell_wiring.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QToolBar>

#include "core/autodial.h"
#include "core/view_events.h"
#include "core/view_hooks.h"
#include "shell/active_view.h"
#include "shell/f_config.h"
#include "shell/f_ghost.h"
#include "shell/f_please_wait.h"
#include "shell/f_tip.h"
#include "shell/inactivity_lock.h"
#include "shell/map_chooser.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/restart.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"

namespace {
class Shell_for_core : public Core_shell_services {
public:
    bool open_map_view(const QString& key, bool alt) override {
        Open_map_view(key, alt);
        return true;
    }
    void open_picture_window(const QString& path) override { Viewer().Open_picture_in_window(path, false); }
    bool similar_item_indicator_on() const override {
        f_ghost* ghost = Ghost();
        return ghost && ghost->m_Presence_of_similar_item_indicator->isChecked();
    }
    std::optional<QString> choose_map(const QString& preset, bool collection_only) override {
        return Choose_map({preset, collection_only});
    }
};

// The please-wait box of a call: a click or Escape on it clears GLB_please_wait_closable, which is the abort.
class Please_wait_for_dial : public Dial_wait_window {
public:
    void show(const QString& message) override {
        GLB_please_wait_closable = true;
        Unload_please_wait();
        f_please_wait* box = Please_wait_box();
        QFont font = box->Label1->font();
        font.setPointSize(10);
        font.setBold(false);
        box->Label1->setFont(font);
        Show_please_wait(message);
    }
    bool aborted() const override { return !GLB_please_wait_closable; }
    void close() override { Unload_please_wait(); }
};
}  // namespace

void Install_shell_services() {
    // Only the quit command ends the program: not the lock, which hides every window, nor the last dialog closing.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    static Shell_for_core core;
    Set_core_shell_services(&core);
    Register_tip_window();
    Register_config_window();
    static Please_wait_for_dial dial_wait;
    Set_dial_wait_window(&dial_wait);
    Install_inactivity_lock();

    // The views kept in the slot tables are refreshed in their fixed order, so the window manager listens for them.
    static QMetaObject::Connection refresh;
    if (!refresh) {
        refresh = QObject::connect(&View_events::instance(), &View_events::items_changed,
                                   [](const QString& except_map_key) { Refresh_all_windows(except_map_key); });
    }

    Opening_services& opening = Opening_hooks();
    opening.show_main_window = [] {
        MDIForm1* main = Load_mdiform();
        main->show();
        Set_main_caption();
    };
    opening.start_timer = [] {
        f_ghost* ghost = Load_ghost();
        ghost->Timer1->start();
        // The toolbar shows only when the general menu's entry carries its check mark.
        if (MDIForm1* main = Mdiform(); main && !ghost->m_show_toolbar->isChecked()) main->Toolbar1->hide();
    };
}
