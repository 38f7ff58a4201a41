#include "shell/shell_wiring.h"

#include <QAction>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QToolBar>

#include "core/autodial.h"
#include "core/long_work.h"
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
#include "shell/toolbar.h"
#include "shell/view.h"
#include "shell/viewer_services.h"
#include "shell/window_manager.h"

namespace {
template <typename Call>
void For_each_slot_view(View_kind kind, int last, Call call) {
    for (int i = 1; i <= last; ++i) {
        // Each call may close views, this one included: the slot is looked at anew every time.
        if (View* v = Slot_view(kind, i)) call(i, v);
    }
}

// The refresh after items changed, in this order: the calendar, the tree, every table, every tag map (but those
// that show except_map_key, which have updated themselves; a map of a renamed key follows it), every item editor.
void Refresh_all_windows(const QString& except_map_key, const Map_rename& rename) {
    if (View* calendar = Single_view(Single_kind::calendar)) calendar->Rinfresca();
    if (View* tree = Single_view(Single_kind::tree)) tree->Rinfresca();
    For_each_slot_view(View_kind::table, kTable_slots, [](int, View* v) { v->Refresh_table(); });
    For_each_slot_view(View_kind::tag_map, GLB_map_count, [&except_map_key, &rename](int slot, View* v) {
        if (!except_map_key.isEmpty() && GLB_map_colcat[slot].compare(except_map_key, Qt::CaseInsensitive) == 0) return;
        if (rename.empty()) {
            v->Rinfresca();
        } else {
            v->Refresh_renamed(rename);
        }
    });
    For_each_slot_view(View_kind::edit, kEdit_slots, [](int, View* v) { v->Rinfresca(); });
}

// Only an order changed: the views that show it.
void Refresh_maps_and_notes() {
    For_each_slot_view(View_kind::tag_map, GLB_map_count, [](int, View* v) { v->Rinfresca(); });
    For_each_slot_view(View_kind::edit, kEdit_slots, [](int, View* v) { v->Rinfresca(); });
}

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
    // Long work the user waits for shows in the please-wait box (the long work holds the user's input meanwhile, and
    // sees a quit asked meanwhile: a modal box would leave the main window's close unseen); work behind the windows
    // (the backup at start) after the main caption.
    Set_long_work_display({[](const QString& text) {
                               f_please_wait* box = Please_wait_box();
                               box->Label1->setText(text);
                               box->show();
                               box->set_layout();
                           },
                           [] { Unload_please_wait(); }});
    Set_background_work_display(
        {[](const QString& text) { Set_main_caption_note(text); }, [] { Set_main_caption_note(QString()); }});
    // Ctrl+Q or the main window's close during long work: the work finishes, then the program ends.
    Set_long_work_quit({Asks_to_quit, [] { Quit_once_free(); }});

    // The views kept in the slot tables are refreshed in their fixed order, so the window manager listens for them.
    static QMetaObject::Connection refresh, reorder, calendar;
    if (!refresh) {
        refresh = QObject::connect(&View_events::instance(), &View_events::items_changed,
                                   [](const QString& except_map_key, const Map_rename& rename) {
                                       Refresh_all_windows(except_map_key, rename);
                                   });
        reorder =
            QObject::connect(&View_events::instance(), &View_events::items_reordered, [] { Refresh_maps_and_notes(); });
        calendar = QObject::connect(&View_events::instance(), &View_events::calendar_outdated, [] {
            if (View* v = Single_view(Single_kind::calendar)) v->Rinfresca();
        });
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
        Show_toolbar_as_chosen(Mdiform());
    };
}
