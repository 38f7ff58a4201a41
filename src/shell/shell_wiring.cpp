#include "shell/shell_wiring.h"

#include <QAction>
#include <QTimer>
#include <QToolBar>

#include "core/view_hooks.h"
#include "shell/active_view.h"
#include "shell/f_ghost.h"
#include "shell/mdiform.h"
#include "shell/opening.h"
#include "shell/restart.h"
#include "shell/window_manager.h"

void Install_shell_services() {
    View_hooks& core = Core_view_hooks();
    core.open_map_view = [](const QString& key, bool alt) { Open_map_view(key, alt); };
    core.refresh_after_item_change = [] { Refresh_after_item_change(); };
    core.similar_item_indicator_on = [] {
        f_ghost* ghost = Ghost();
        return ghost && ghost->m_Presence_of_similar_item_indicator->isChecked();
    };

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
    // Changing the database is a restart that asks for the file.
    Register_shell_command("m_change_database", [] { Request_restart(); });
}
