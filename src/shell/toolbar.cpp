/*
 * Builds the main window's toolbar from a list of keyed buttons and carries out their commands. A
 * press reaches the filter first, which stores the modifier keys as click flags on the main
 * window; the button's action then fires and Toolbar1_ButtonClick reads those flags to decide how
 * a collection opens. Pictures and the choices of size and visibility come from the ghost form.
 * Printing picks its target from the windows open at that moment.
 */
#include "shell/toolbar.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include "core/collections.h"
#include "core/common.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/params.h"
#include "core/text_export.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "shell/active_view.h"
#include "shell/f_ghost.h"
#include "shell/f_password.h"
#include "shell/hot_keys.h"
#include "shell/inactivity_lock.h"
#include "shell/mdiform.h"
#include "shell/view.h"
#include "shell/window_manager.h"

namespace {
// Bits of the shift value, which can be combined: CTL+ALT is 2 | 4 = 6.
constexpr int kShift_ctrl = 2;
constexpr int kShift_alt = 4;
const QString kPress_filter_name = QStringLiteral("toolbar_press_filter");
const QString kCollection_click_hint =
    QStringLiteral(" (ALT+click or CTL+ALT+click: the other view; CTL+click: a new item)");

// Only a stored "0" hides a button; a parameter that is empty or was never set shows it.
bool Shown(const std::function<QString(const QString&)>& get, const char* key) {
    return get(key) != "0";
}

// Presses on the toolbar and its buttons, before the button acts.
class Toolbar_press_filter : public QObject {
public:
    using QObject::QObject;

protected:
    // Left presses pass on to the button after the click flags are set. Right presses are consumed
    // once the popup has been handled, and context menu events are swallowed so that no second
    // menu opens for the same click.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            Toolbar1_MouseDown(Vb_button(e->button()), Hot_key_shift(e->modifiers()));
            if (e->button() == Qt::RightButton) return true;
        } else if (event->type() == QEvent::ContextMenu) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// A view named by the last activation when it is still open, else the most recent open one of its kind.
QWidget* Print_target(View_kind kind, int preferred, int last) {
    // The remembered slot may be out of range or its window closed. With preferred 3 closed and
    // last 5, the search tries 5, 4 and so on down to 1, and gives nullptr when all are empty.
    if (preferred >= 1 && preferred <= last) {
        if (QWidget* w = Slot_window(kind, preferred)) return w;
    }
    for (int i = last; i >= 1; --i) {
        if (QWidget* w = Slot_window(kind, i)) return w;
    }
    return nullptr;
}

// The view's text export (the pad's, the table's filtered items, the map's tags), or the message naming it.
void Export_view(QWidget* window, const QString& what) {
    // The cast gives null for a null window or one that is not a View; both then end at the
    // message below.
    auto* view = dynamic_cast<View*>(window);
    if (view && view->Export_to_text()) return;
    // A map or a table without an export of its own: the report of the items it shows.
    View_kind kind = View_kind::edit;
    int slot = 0;
    const bool slot_window = Slot_of_window(window, kind, slot);
    if (view && slot_window && (kind == View_kind::tag_map || kind == View_kind::table)) {
        qint64 item_nr = 0;
        QString sql, cat;
        int collection = 0;
        view->form_attributes(item_nr, sql, collection, cat);
        // The collection names are indexed from 1, so a collection outside 1 to kCollection_count
        // gets an empty title instead of an access beyond the valid names.
        Export_to_wordpad(
            sql, collection >= 1 && collection <= kCollection_count ? GLB_collection_name[collection] : QString());
        return;
    }
    Show_not_available(what);
}
}  // namespace

// The codes are single bits: 1 left, 2 right, 4 middle. Other buttons give 0, which sets no click
// flag.
int Vb_button(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

// The order of the calls is the order on the bar. The settings come in through get, but the
// collection and edition globals are read directly, so they must be loaded before.
std::vector<Toolbar_button> Toolbar_buttons(const std::function<QString(const QString&)>& get) {
    std::vector<Toolbar_button> b;
    for (int i = 1; i <= kCollection_count; ++i) {
        // A collection needs both flags: enabled and chosen as visible. One that belongs to mind
        // management also needs that feature to be on.
        if (!GLB_collection_enabled[i] || !GLB_collection_visible[i]) continue;
        if (GLB_collection_mind_mgt[i] && !GLB_mind_management) continue;
        b.push_back({"coll" + QString::number(i), GLB_collection_name[i], i});
    }
    // The calendar button also depends on collection 1, whatever its own visibility setting says.
    if (Shown(get, "icona_calendar_visible") && GLB_collection_enabled[1]) b.push_back({"calendar", "Calendar", 64});
    if (Shown(get, "icona_find_visible")) b.push_back({"global_search", "Global search", 50});
    b.push_back({"table_view", "Table view of active form", 54});
    b.push_back({"map_view_of_cat", "Tag map view of active form", 52});
    b.push_back({"tree", "Tree view", 63});
    if (GLB_mind_management) {
        b.push_back({"random_map_view", "Random map view of active form", 53});
        b.push_back({"random_item", "Random item view of active form", 56});
    }
    b.push_back({"start_map", "Open start map", 55});
    b.push_back({"pad", "Pad", 57});
    if (Shown(get, "icona_viewer_visible") && !GLB_image_viewer_off) b.push_back({"pelvoro", "Image viewer", 59});
    if (Shown(get, "icona_lock_visible")) b.push_back({"chiave", "Lock the program", 61});
    if (Shown(get, "icona_print_visible")) b.push_back({"print", "Print (export to text editor)", 62});
    if (Shown(get, "icona_help_visible")) b.push_back({"help", "General menu", 69});
    if (Shown(get, "icona_preferences_visible")) b.push_back({"config", "Tool bar and collections preferences", 58});
    b.push_back({"clear", "Close all tag maps and tables", 51});
    return b;
}

// Only adds buttons and never removes old ones, so the bar must be emptied before it is built
// again, or each button appears twice.
void Build_toolbar(MDIForm1* main) {
    if (!main || !main->Toolbar1) return;
    QToolBar* bar = main->Toolbar1;
    f_ghost* ghost = Load_ghost();
    const bool large = ghost->m_large_toolbar->isChecked();
    const int size = large ? 32 : 16;
    // Large pictures are numbered 100 above the small ones: the calendar's 64 becomes 164.
    const int base = large ? 100 : 0;
    bar->setIconSize(QSize(size, size));
    // Looked up by name: the filter has no meta-object of its own, so a lookup by type would find any child.
    QObject* filter = bar->findChild<QObject*>(kPress_filter_name, Qt::FindDirectChildrenOnly);
    // One filter serves the bar and all its buttons and survives a rebuild; a second one would
    // handle every press on the bar twice.
    if (!filter) {
        filter = new Toolbar_press_filter(bar);
        filter->setObjectName(kPress_filter_name);
        bar->installEventFilter(filter);
    }
    try {
        for (const Toolbar_button& button : Toolbar_buttons(Get_gen_param)) {
            QIcon icon = ghost->PIC.picture(base + button.picture);
            // A collection without a large picture shows its small one.
            if (icon.isNull() && button.key.startsWith("coll")) icon = ghost->PIC.picture(button.picture);
            QAction* a = bar->addAction(icon, button.tooltip);
            a->setObjectName(button.key);
            // A collection button says how to open the collection the other way.
            const QString tip =
                button.key.startsWith("coll") ? button.tooltip + kCollection_click_hint : button.tooltip;
            a->setToolTip(tip);
            a->setStatusTip(tip);
            // Copied because the lambda outlives the loop and the temporary list that button
            // refers to.
            const QString key = button.key;
            // The bar is the connection's context object, so the connection ends when the bar is
            // destroyed.
            QObject::connect(a, &QAction::triggered, bar, [key] { Toolbar1_ButtonClick(key); });
            if (QWidget* w = bar->widgetForAction(a)) {
                // Presses on a button go to the button's own widget, not to the bar, so each one
                // needs the filter too.
                w->installEventFilter(filter);
                // A button whose picture is missing shows its text instead of an empty square.
                if (auto* tb = qobject_cast<QToolButton*>(w); tb && icon.isNull()) {
                    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
                }
            }
        }
    } catch (const std::exception& e) {
        // The buttons added before the failure stay and work.
        Show_error(e);
    }
}

void Show_toolbar_as_chosen(MDIForm1* main) {
    if (!main || !main->Toolbar1) return;
    QToolBar* bar = main->Toolbar1;
    const bool shown = Load_ghost()->m_show_toolbar->isChecked();
    // Its pictures are read from the disk: a start with the toolbar hidden does without them.
    if (shown && bar->actions().isEmpty()) Build_toolbar(main);
    // Hiding keeps the buttons, so showing the bar again does not build it a second time.
    bar->setVisible(shown);
}

void Toolbar1_MouseDown(int button, int shift) {
    // Both flags are rewritten on every press, so a plain click clears what an earlier one left.
    // CTL+ALT gives shift 6, which sets alt_click and not ctrl_click.
    if (MDIForm1* main = Mdiform()) {
        // CTL+ALT+click stands in for ALT+click where the window manager takes ALT+click for moving windows.
        main->alt_click = button == 1 && (shift == kShift_alt || shift == (kShift_alt | kShift_ctrl));
        main->ctrl_click = button == 1 && shift == kShift_ctrl;
    }
    Show_main_popup(button);
}

void Toolbar1_ButtonClick(const QString& key) {
    Record_user_activity();
    MDIForm1* main = Mdiform();
    // Guarded because the command may destroy the main window and its bar; the pointer is then
    // null at the end.
    QPointer<QToolBar> bar = main ? main->Toolbar1 : nullptr;
    // Commands can process events while they run; the disabled bar keeps a further click from
    // starting another command inside this one.
    if (bar) bar->setEnabled(false);
    // The flags are copied before any command runs, since a later press would overwrite them.
    const bool alt = main && main->alt_click;
    const bool ctrl = main && main->ctrl_click;
    const QString k = key.toLower();
    try {
        if (k.startsWith("coll")) {
            bool ok = false;
            // The number follows the four letters: "coll12" gives 12. A key without a valid number
            // does nothing.
            const int n = k.mid(4).toInt(&ok);
            if (ok) Open_collection(n, alt, ctrl, false, ctrl);
        } else if (k == "calendar") {
            Open_calendar();
        } else if (k == "global_search") {
            Open_single_window(Single_kind::global_find, true);
        } else if (k == "table_view") {
            Open_table_view();
        } else if (k == "map_view_of_cat") {
            Open_tag_map_view();
        } else if (k == "tree") {
            Open_tree_view();
        } else if (k == "random_map_view") {
            Open_random_map_view();
        } else if (k == "random_item") {
            Open_random_item_view();
        } else if (k == "start_map") {
            Carica_start_maps(true);
        } else if (k == "pad") {
            Open_single_window(Single_kind::pad, true);
        } else if (k == "pelvoro") {
            Open_image_viewer_panel();
        } else if (k == "chiave") {
            // Locking needs a password to unlock with, so a missing or empty one gives a message
            // instead.
            if (!GLB_password_entered || GLB_password_entered->isEmpty()) {
                Msg_box("The program cannot be locked as the current database has no password.");
            } else {
                Lock_now();
            }
        } else if (k == "print") {
            Print_action();
        } else if (k == "help") {
            // 2 is the right button's code, so this button brings up the same menu as a right
            // click on the bar.
            Show_main_popup(2);
        } else if (k == "config") {
            Open_single_window(Single_kind::toolbar_preferences, true);
        } else if (k == "clear") {
            Close_all_windows();
            // Lets the closing windows finish before the main window is activated. The main window
            // is then fetched again, as it may have changed while events ran.
            QCoreApplication::processEvents();
            if (MDIForm1* m = Mdiform()) m->activateWindow();
        }
    } catch (const std::exception& e) {
        Show_error(e);
    }
    // Clicks that queued up during the command are delivered while the bar is still disabled and
    // so have no effect. Errors are caught above, so the bar is enabled again after them too.
    QCoreApplication::processEvents();
    if (bar) bar->setEnabled(true);
}

// The targets are tried in a fixed order. The calendar counts only if it was the last view, but an
// open pad goes before tables and maps even when one of those was activated later.
void Print_action() {
    if (Last_view_is(Single_kind::calendar) && GLB_calendar_open) {
        Open_single_window(Single_kind::print_calendar, true);
    } else if (GLB_pad_open) {
        Export_view(Single_window(Single_kind::pad), "Print the pad");
    } else if (Count_open_maps() > 0 || Count_open_tables() > 0) {
        // The view activated last may have closed since: the most recent open one of its kind serves instead.
        if (Last_view_is(View_kind::table) && Count_open_tables() > 0) {
            Export_view(Print_target(View_kind::table, GLB_active_table, kTable_slots), "Print filtered items");
        } else if (Count_open_maps() > 0) {
            // Maps win unless a table was the last view: with one map and one table open and the
            // tree viewed last, the map is exported.
            Export_view(Print_target(View_kind::tag_map, GLB_active_map, GLB_map_count), "Print map");
        } else {
            // No map is open here, so the outer condition guarantees an open table.
            Export_view(Print_target(View_kind::table, GLB_active_table, kTable_slots), "Print filtered items");
        }
    } else if (GLB_collection_enabled[1]) {
        Msg_box(
            "Open a table, tag map, the calendar or pad first. This command applies to an open tag map, the calendar "
            "or the filtered records of an open table or the pad.");
    } else {
        Msg_box(
            "Open a table, tag map or pad first. This command applies to an open tag map or the filtered records of "
            "an open table or the pad.");
    }
}

// The rightmost button is the one with the greatest left position, whatever the order of the
// actions. Starting at -1 lets a button at 0 count: buttons 24 wide at 0 and 24 give 48 pixels,
// converted to twips. Without a main window, bar or button the result is 0.
double Get_toolbar_right_edge() {
    MDIForm1* main = Mdiform();
    if (!main || !main->Toolbar1) return 0;
    int best_left = -1, right = 0;
    for (QAction* a : main->Toolbar1->actions()) {
        QWidget* w = main->Toolbar1->widgetForAction(a);
        if (!w) continue;
        if (w->x() > best_left) {
            best_left = w->x();
            right = w->x() + w->width();
        }
    }
    return best_left < 0 ? 0 : Px_to_twips(right);
}
