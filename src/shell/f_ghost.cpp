/*
 * Keeps a hidden window, one for the program, that owns the popup menu of commands, the store of
 * pictures and a one-second timer. Load_ghost creates it on demand; Ghost only looks it up. The
 * constructor publishes the window, makes the picture store the icon source, builds the menu and
 * then fills in captions and check marks from the settings; the collection submenus wait for their
 * first opening. Form_KeyDown and Form_KeyPress handle keys and share a flag. The prompts at the
 * end check a typed number before they change the value in memory and store it.
 */
#include "shell/f_ghost.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "core/collections.h"
#include "core/common.h"
#include "core/edition.h"
#include "core/general_prefs.h"
#include "core/help.h"
#include "core/items.h"
#include "core/params.h"
#include "core/sounds.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"
#include "platform/settings_keys.h"
#include "shell/active_view.h"
#include "shell/database_commands.h"
#include "shell/hot_keys.h"
#include "shell/inactivity_lock.h"
#include "shell/item_menu_commands.h"
#include "shell/mdi_geometry.h"
#include "shell/mdiform.h"
#include "shell/preference_commands.h"
#include "shell/preferences.h"
#include "shell/restart.h"
#include "shell/start.h"
#include "shell/subsystem_services.h"
#include "shell/version.h"
#include "shell/window_manager.h"

namespace {
// Becomes null by itself when the window is deleted, for instance with its parent, so Ghost never
// returns a dangling pointer.
QPointer<f_ghost> g_ghost;

constexpr int kKey_app = 93;
constexpr int kKey_F1 = 112;
constexpr int kKey_M = 77;
constexpr int kShift_ctrl = 2;
constexpr int kAscii_enter = 13;
constexpr int kAscii_esc = 27;

// Numbers start at 1 and have two digits: kFirst_user_collection gives "x01.ico", the next
// collection "x02.ico".
QString User_icon_file(const QString& program_folder, int collection) {
    return program_folder + "/x" + QString::number(collection - kFirst_user_collection + 1).rightJustified(2, '0') +
           ".ico";
}

// Reads the picture at once. A QIcon made from a path is not null even when the file cannot be
// read, and the callers rely on a null icon to tell a failure.
QIcon Read_icon(const QString& path) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) return QIcon();
    return QIcon(QPixmap::fromImage(image));
}

QMdiArea* Main_area() {
    MDIForm1* main = Mdiform();
    return main ? main->mdi_area() : nullptr;
}
}  // namespace

// Empties the cache, which holds pictures and failed lookups of the former folder. Pictures put in
// with Set go too, so Load_user_collections has to run after this.
void Picture_store::Use_shipped_folder(const QString& folder) {
    folder_ = folder;
    pictures_.clear();
}

void Picture_store::Load_user_collections(const QString& program_folder) {
    for (int n = kFirst_user_collection; n <= kLast_user_collection; ++n) {
        const QString path = User_icon_file(program_folder, n);
        // A missing file, or one that cannot be read as a picture, gives the generic collection picture.
        QIcon icon = Path_exist(path) ? Read_icon(path) : QIcon();
        if (icon.isNull()) icon = picture(0);
        // Set fills the cache, so picture does not look in the shipped folder for these numbers
        // until the cache is emptied.
        Set(n, icon);
    }
}

bool Picture_store::Has(int index) const {
    return !picture(index).isNull();
}

void Picture_store::Set(int index, const QIcon& icon) {
    pictures_[index] = icon;
}

// Looks in the cache first, then reads the file. The numbers accepted are 0 to 73 and 100 to 173:
// 150 gives 50 after the remainder and passes, 174 gives 74 and does not. A failure is cached as a
// null icon, so a file that appears later is not noticed until the cache is emptied.
QIcon Picture_store::picture(int index) const {
    if (auto it = pictures_.find(index); it != pictures_.end()) return it->second;
    const int n = index % 100;
    QIcon icon;
    if (!folder_.isEmpty() && index >= 0 && index < 200 && n <= 73) {
        const QString path = Picture_file(folder_, index);
        if (QFileInfo::exists(path)) icon = Read_icon(path);
    }
    pictures_[index] = icon;
    return icon;
}

QIcon Picture_store::own_icon(int collection) const {
    return picture(collection);
}

QString Picture_file(const QString& folder, int index) {
    return folder + "/pic" + QString::number(index) + ".png";
}

// upper_bound puts a text after those equal to it when case is ignored, so duplicates stay, in the
// order they came: "Tea", then "tea".
void Sorted_list::AddItem(const QString& text) {
    auto pos = std::upper_bound(items_.begin(), items_.end(), text, [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    items_.insert(pos, text);
}

// Seven significant digits suit a float: 0.1f widened to double would show its rounding error with
// more. Without group separators the text can be typed back into the prompts, as Typed_number
// refuses them.
QString Single_text(double value) {
    QLocale locale = Regional_locale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 7);
}

QString Change_interval_caption() {
    return "Interval of random item change (now = " + Single_text(GLB_change_interval) + " " +
           Count_noun(GLB_change_interval, "sec") + ")";
}

// A missing, non-numeric or out-of-range value gives day 2, Monday; a fraction is cut, so "3.9"
// counts as 3. Day 3 becomes weekday 2, Tuesday, and day 1 becomes 7, Sunday.
QString Calendar_start_day_caption() {
    const QString stored = Get_gen_param("calendar_start_day");
    int day = 2;
    if (Is_numeric_text(stored)) {
        const double n = Lenient_number(stored);
        if (n >= 1 && n <= 7) day = static_cast<int>(std::floor(n));
    }
    // 1 is Sunday here, 7 in the locale's numbering.
    const int weekday = day == 1 ? 7 : day - 1;
    return "Change calendar starting day (now \"" + Regional_locale().dayName(weekday, QLocale::LongFormat) + "\")";
}

f_ghost::f_ghost(QWidget* main_window) : QWidget(main_window) {
    setObjectName("f_ghost");
    // Published at once: what the load calls (the fit of the main window) reads the menu's check marks.
    g_ghost = this;
    // The minute tick about a minute away, zero size at the client area's corner.
    minute_tick_reference = Seconds_since_midnight() - 1;
    setGeometry(0, 0, 0, 0);
    hide();

    lab_measure = new QLabel(this);
    lab_measure->setObjectName("lab_measure");
    lab_measure->hide();
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    PIC.Use_shipped_folder(Program_folder() + "/icons");
    // The store is a member, so the pointer handed out here is good only as long as this window
    // lives; the destructor takes it back.
    Set_icon_source(&PIC);
    if (main_window) setWindowIcon(main_window->windowIcon());

    // The menu comes first: the calls after it write to the entry pointers that Build_menu fills.
    Build_menu();
    Load_captions_and_checks();
    Show_lock_interval_caption();
    Auto_fit_mdiform();
    // The four collection submenus (184 entries) are filled when one of them is first opened: no key depends on
    // them (the main window's key handler opens the collections; the entries only show the keys), and building them
    // was a share of every start.
    for (QMenu* m : {m_new_stores, m_open_collection_map, m_open_random_map, m_open_random_single_item_frame}) {
        // aboutToShow comes before the menu is drawn, so the entries are there in time. Opening
        // one submenu fills all four, and collection_menus_built keeps the others from doing it
        // again.
        connect(m, &QMenu::aboutToShow, this, [this] {
            if (!collection_menus_built) Build_collection_menus(this);
        });
    }
    Set_edition_menus();
    // Comes after Use_shipped_folder, which empties the cache and whose folder supplies the
    // fallback picture.
    PIC.Load_user_collections(Program_folder());
}

f_ghost::~f_ghost() {
    // Another source may have been set since; only our own pointer is withdrawn.
    if (Current_icon_source() == &PIC) Set_icon_source(nullptr);
    // The popup has no parent, so Qt does not delete it with the window; its submenus and entries
    // go with it.
    delete m_popup;
}

// Searches the submenus as well. A submenu is answered with the action that stands for it in its
// parent menu; an unknown name gives null.
QAction* f_ghost::Entry(const QString& name) const {
    if (auto* menu = m_popup->findChild<QMenu*>(name)) return menu->menuAction();
    return m_popup->findChild<QAction*>(name);
}

// Entries appear in the order they are added here. Those that other methods change later are kept
// in members, which stay unset until this has run.
void f_ghost::Build_menu() {
    m_popup = new QMenu;
    m_popup->setObjectName("m_popup");
    connect(m_popup, &QMenu::aboutToShow, [] { Record_user_activity(); });

    // An entry runs its command; one without a command says that it is not available yet. A check mark never
    // changes by the click alone: the command sets it.
    auto add = [this](QMenu* menu, const char* name, const QString& caption, std::function<void()> action,
                      bool checkable = false) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        a->setCheckable(checkable);
        const QString entry = name;
        connect(a, &QAction::triggered, this, [a, entry, action] {
            // Qt has already flipped the mark when triggered arrives, so it is flipped back; the
            // command then finds the mark as it was before the click.
            if (a->isCheckable()) a->setChecked(!a->isChecked());
            // Qt does not support an exception leaving a slot, so errors are shown here.
            try {
                if (action) {
                    action();
                } else {
                    Show_not_available(a->text());
                }
            } catch (const std::exception& e) {
                Show_error(e);
            }
        });
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(name); };
    auto submenu = [](QMenu* parent, const char* name, const QString& caption) {
        QMenu* m = parent->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        return m;
    };

    m_help = submenu(m_popup, "m_help", "Help");
    add(m_help, "m_user_manual", "User's guide and tutorial", [] { Show_user_manual(); });
    add(m_help, "m_readme", "Readme.txt", [] { Show_readme(); });
    add(m_help, "m_tips", "Tips", [] { Open_single_window(Single_kind::tips); });
    add(m_help, "m_release_notes", "Version history", [] { Show_version_history(); });
    add(m_help, "m_about_this_program", "About this program", [] { About_this_program(); });
    separator(m_popup, "m_4");
    add(m_popup, "m_quit", "Quit the program (CTL+Q)", [] { Quit_program(); });
    add(m_popup, "m_lock_the_program", "Lock the program", [] { Lock_now(); });
    separator(m_popup, "m_sep987");
    add(m_popup, "m_change_database", "Change database ", [] { Request_restart(); });
    add(m_popup, "m_change_password", "Change database password", [] { Change_database_password(); });
    add(m_popup, "m_rename", "Rename database", [] { Rename_database(); });
    add(m_popup, "m_save_as", "Save database as...", [] { Save_database_as(); });
    add(m_popup, "m_export_csv", "Export data as CSV file", [] { Exchange().Export_csv(); });
    add(m_popup, "m_import_csv", "Import data from CSV file", [] { Exchange().Import_csv(); });
    add(m_popup, "m_synchronize2", "Synchronize local database with foreign database",
        [] { Open_single_window(Single_kind::synchronisation); });
    separator(m_popup, "m_sep_19");
    m_new_stores = submenu(m_popup, "m_new_stores", "Open table for collection...");
    m_open_collection_map = submenu(m_popup, "m_open_collection_map", "Open tag map for collection...");
    m_open_random_map = submenu(m_popup, "m_open_random_map", "Open random map for collection...");
    m_open_random_single_item_frame =
        submenu(m_popup, "m_open_random_single_item_frame", "Open random item for collection...");
    add(m_popup, "m_collections_map", "Open top map (ALT+0)", [] { Open_top_map(); });
    add(m_popup, "m_default_map", "Open start maps (ALT+1)", [] { Carica_start_maps(true); });
    add(m_popup, "m_create_map", "Open or create map", [] {
        if (QWidget* w = Open_single_window(Single_kind::create_map)) w->setFocus();
    });
    m_random_item_view = add(m_popup, "m_random_item_view", "Open random item from all collections",
                             [] { Random_item_from_last_view(); });
    m_random_map_from_pics_in_dir =
        add(m_popup, "m_random_map_from_pics_in_dir", "Open random map from pictures in a directory",
            [] { Random_map_from_pictures_in_folder(); });
    m_random_item_from_pics_in_dir =
        add(m_popup, "m_random_item_from_pics_in_dir", "Open random item from pictures in a directory",
            [] { Random_items_from_pictures_in_folder(); });
    separator(m_popup, "m983678");
    add(m_popup, "m_create_item", "Create item", [] { Open_collection(kAll_collections, false, true, true, true); });
    add(m_popup, "m_create_sticky_note", "Create sticky note", [] { Create_sticky_note(); });
    add(m_popup, "m_open_all_sticky_notes", "Open all sticky notes", [] { Items().Open_all_sticky_notes(); });
    add(m_popup, "m_close_all_sticky_notes", "Close all sticky notes", [] { Close_all_sticky_notes(); });
    separator(m_popup, "m0909");
    add(m_popup, "m_open_calendar", "Open calendar (CTL+F3)", [] { Open_calendar(); });
    add(m_popup, "m_show_deadlines", "Table view of calendar items", [] { Show_deadlines(); });
    separator(m_popup, "m766333");
    add(m_popup, "m_global_search", "Global search (F4)", [] { Open_single_window(Single_kind::global_find, true); });
    add(m_popup, "m_find_map", "Find  map (F6)", [] { Find_map(); });
    add(m_popup, "m_file_search", "File search (ALT+F3)", [] { Open_single_window(Single_kind::file_search); });
    separator(m_popup, "m_242663");
    add(m_popup, "m_tree_view", "Tree view", [] { Open_tree_view(); });
    m_image_viewer = add(m_popup, "m_image_viewer", "Image viewer", [] { Open_image_viewer_panel(); });
    add(m_popup, "m_open_pad", "Pad", [] { Open_single_window(Single_kind::pad, true); });
    separator(m_popup, "m878766");
    m_tile = add(m_popup, "m_tile", "Tile maps (double click on background)", [] { Tile_windows(); });
    add(m_popup, "m_close_all_tagmaps_and_tables", "Close all tag maps and tables", [] {
        Close_all_windows();
        // Lets events left over from the closing run first, so that they do not come after the
        // activation. The main window is asked for only then, as it may have gone meanwhile.
        QCoreApplication::processEvents();
        if (MDIForm1* main = Mdiform()) main->activateWindow();
    });
    m_allow_automatic_changes = add(
        m_popup, "m_allow_automatic_changes", "Allow automatic changes on/off",
        [] { m_allow_automatic_changes_Click(); }, true);
    separator(m_popup, "m225533");
    m_options = submenu(m_popup, "m_options", "Preferences");
    add(m_options, "m_toolbar_and_collections", "Toolbar and collections",
        [] { Open_single_window(Single_kind::toolbar_preferences, true); });
    m_show_toolbar = add(
        m_options, "m_show_toolbar", "Show toolbar on/off", [] { m_show_toolbar_Click(); }, true);
    m_large_toolbar = add(
        m_options, "m_large_toolbar", "Large toolbar on/off", [] { m_large_toolbar_Click(); }, true);
    m_mdiform_minimum_size = add(
        m_options, "m_mdiform_minimum_size", "Backgroung form minimum size on/off ",
        [] { m_mdiform_minimum_size_Click(); }, true);
    // Hidden rather than left out, because Load_captions_and_checks sets its mark through this
    // pointer.
    m_mdiform_minimum_size->setVisible(false);
    add(m_options, "m_set_start_map", "Assign start map", [] { Explain_start_map(); });
    m_open_start_map_at_startup = add(
        m_options, "m_open_start_map_at_startup", "Open start maps at startup on/off",
        [] { m_open_start_map_at_startup_Click(); }, true);
    m_font_size = add(m_options, "m_font_size", "Font size (now ...)", [] { Change_font_size(); });
    add(m_options, "m_change_back_color", "Change background color", [] { Change_back_color(); });
    m_change_auto_dial_prefix = add(m_options, "m_change_auto_dial_prefix", "Change audo-dial prefix (now ...)",
                                    [] { Change_auto_dial_prefix(); });
    m_lock_interval = add(m_options, "m_lock_interval", "Auto-lock timer (seconds, 0 = no auto lock, now = ...)",
                          [] { Change_lock_interval(); });
    m_interval_of_random_item_change =
        add(m_options, "m_interval_of_random_item_change", "Interval of random item change (now ... secs)", [this] {
            if (!Change_random_item_interval()) return;
            m_interval_of_random_item_change->setText(Change_interval_caption());
        });
    m_Presence_of_similar_item_indicator = add(
        m_options, "m_Presence_of_similar_item_indicator", "Presence of similar item indicator on/off",
        [] { m_Presence_of_similar_item_indicator_Click(); }, true);
    m_mind_management_functions = add(
        m_options, "m_mind_management_functions", "Mind management functions on/off",
        [] { m_mind_management_functions_Click(); }, true);
    m_skip_login = add(
        m_options, "m_skip_login", "Skip password check if password is blank on/off", [] { m_skip_login_Click(); },
        true);
    m_calendar_start_day = add(m_options, "m_calendar_start_day", "Calendar starting day (now ...)",
                               [] { Calendar().Set_calendar_start_day(); });
    add(m_options, "m_set_change_background_image", "Set/change/remove background image",
        [] { Set_change_background_image(); });
    m_special_sounds = submenu(m_options, "m_special_sounds", "Special sounds...");
    m_sounds = add(
        m_special_sounds, "m_sounds", "Special sounds on/off", [] { m_sounds_Click(); }, true);
    add(m_special_sounds, "m_sound_path_expiration", "Sound file for item expiration events",
        [] { Set_special_sound("sound_path_expirations", "calendar item expiration events"); });
    add(m_special_sounds, "m_sound_startup", "Sound file for program startup",
        [] { Set_special_sound("sound_path_startup", "program startup"); });
}

void f_ghost::Load_captions_and_checks() {
    m_calendar_start_day->setText(Calendar().Calendar_start_day_caption());
    m_mdiform_minimum_size->setChecked(Get_gen_param("mdiform_min_size").compare("Y", Qt::CaseInsensitive) == 0);
    m_show_toolbar->setChecked(Get_gen_param("show_toolbar").compare("Y", Qt::CaseInsensitive) == 0);
    // On unless "N" is stored, so an empty value counts as on; the marks compared with "Y" are off
    // when empty.
    m_skip_login->setChecked(Parametro_da_registro(Setting_key::skip_login).compare("N", Qt::CaseInsensitive) != 0);
    m_Presence_of_similar_item_indicator->setChecked(
        Get_gen_param("presence_of_similar_items_indicator").compare("Y", Qt::CaseInsensitive) == 0);
    m_mind_management_functions->setChecked(GLB_mind_management);
    m_image_viewer->setVisible(!GLB_image_viewer_off);
    m_random_item_from_pics_in_dir->setVisible(GLB_mind_management);
    m_large_toolbar->setChecked(Get_gen_param("large_toolbar").compare("Y", Qt::CaseInsensitive) == 0);
    m_open_start_map_at_startup->setChecked(GLB_start_maps_at_startup);
    m_sounds->setChecked(GLB_sounds_on);
    // A single "&" in a menu text marks a shortcut letter and is not shown, so those in the prefix
    // are doubled.
    m_change_auto_dial_prefix->setText("Change auto-dial prefix (now = " + Double_ampersands(GLB_auto_dial_prefix) +
                                       ")");
    m_font_size->setText("Preferred font size (now = " + Single_text(GLB_font_size) + ")");
    m_interval_of_random_item_change->setText(Change_interval_caption());
    m_allow_automatic_changes->setChecked(GLB_automatic_changes);
    m_tile->setEnabled(false);
}

// The order matters: an edition without these functions turns them off first, so that the loop
// then reads the new value and hides the entries that depend on it.
void f_ghost::Set_edition_menus() {
    if (!GLB_full_edition) {
        m_mind_management_functions->setVisible(false);
        Set_mind_management(false);
    }
    for (QAction* a : {m_open_random_map->menuAction(), m_open_random_single_item_frame->menuAction(),
                       m_random_item_view, m_interval_of_random_item_change, m_random_map_from_pics_in_dir}) {
        a->setVisible(GLB_mind_management);
    }
}

// GLB_lock_interval is in seconds and shown in minutes with one decimal: 90 gives 1.5, written
// with the region's decimal sign.
void f_ghost::Show_lock_interval_caption() {
    QLocale locale = Regional_locale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    m_lock_interval->setText("Auto-lock timer (minutes, 0 = no auto lock, now = " +
                             locale.toString(GLB_lock_interval / 60.0, 'f', 1) + " mins)");
}

void f_ghost::Timer1_Timer() {
    // The hook may be unset, and then the tick does nothing.
    if (Resource_window_services().timer_tick) Resource_window_services().timer_tick();
}

// Returns true when the key is dealt with. The program-wide keys run before F1 is tested, the menu
// key before both.
bool f_ghost::Form_KeyDown(int key_code, int shift) {
    if (key_code == kKey_app && shift == 0) {
        m_popup->popup(QCursor::pos());
        return true;
    }
    // Ctrl+M arrives as character 13, the same as Enter. The flag tells Form_KeyPress which of the
    // two it was, and is set anew by each key that gets this far, so an old one does not linger.
    ctrl_m_flag = shift == kShift_ctrl && key_code == kKey_M;
    Global_hot_keys(shift, key_code);
    if (key_code == 0) return true;
    if (key_code == kKey_F1) {
        Show_help_topic(Mdiform(), 2);
        return true;
    }
    return false;
}

// Returns true in every case. Escape first stops a sound, then quits if no view is open; otherwise
// it goes on to Open_map_by_hot_key like any other character but Enter. Enter opens the menu.
bool f_ghost::Form_KeyPress(int ascii) {
    if (ascii == kAscii_esc) {
        if (GLB_sound_playing) Stop_sound();
        // Every open view keeps the program running, item editors and the pad included: one Esc must never throw
        // away a text that is still being typed.
        if (!Any_view_open()) {
            Quit_program();
            return true;
        }
    }
    if (ascii != kAscii_enter) {
        Open_map_by_hot_key(QString(QChar(ascii)));
        return true;
    }
    // The character came from Ctrl+M, so the menu stays closed; clearing the flag lets the next
    // Enter open it.
    if (ctrl_m_flag) {
        ctrl_m_flag = false;
        return true;
    }
    // The menu opens at the top left corner of the area for the inner windows, or of the screen
    // when there is no main window.
    QPoint origin(0, 0);
    if (QMdiArea* area = Main_area()) origin = area->mapToGlobal(QPoint(0, 0));
    m_popup->popup(origin);
    return true;
}

f_ghost* Ghost() {
    return g_ghost.data();
}

// The constructor sets g_ghost, so the new object needs no assignment here; the main window, as
// its parent, deletes it.
f_ghost* Load_ghost() {
    if (!g_ghost) {
        MDIForm1* main = Load_mdiform();
        // Loading the main window builds its toolbar, which loads this window.
        if (!g_ghost) new f_ghost(main);
    }
    return g_ghost.data();
}

// One shared set of hooks, created on the first call, so the order of static initialisation does
// not matter.
Ghost_services& Resource_window_services() {
    static Ghost_services services;
    return services;
}

// May be called again after a change of names, keys or visibility: clear deletes the old entries
// and the loop sets every pointer to a new one. The flag also keeps a later first opening from
// filling the submenus a second time.
void Build_collection_menus(f_ghost* ghost) {
    if (!ghost) return;
    ghost->collection_menus_built = true;
    for (QMenu* m : {ghost->m_new_stores, ghost->m_open_collection_map, ghost->m_open_random_map,
                     ghost->m_open_random_single_item_frame}) {
        m->clear();
    }
    for (int n = 1; n <= kCollection_count; ++n) {
        const QString name = Double_ampersands(GLB_collection_name[n]);
        const QString key = GLB_collection_hot_key[n];
        QString table_caption = name, map_caption = name;
        if (n == 2) {
            table_caption += " (F11)";
            map_caption += " (ALT+F11)";
        } else if (!key.isEmpty()) {
            // CTL opens a collection the way the user prefers, ALT the other way. With key "3" and
            // as_map true the table caption ends in "(ALT+3)" and the map caption in "(CTL+3)";
            // with as_map false they change places.
            const bool as_map = GLB_coll_open_as_table[n];
            // ALT+0 always opens the top map, so no key opens the table of all collections when CTL+0 opens its
            // map, and the map entry of all collections leaves ALT+0 to "Open top map".
            if (n != kAll_collections || !as_map)
                table_caption += QString(" (") + (as_map ? "ALT+" : "CTL+") + key + ")";
            if (n != kAll_collections || as_map) map_caption += QString(" (") + (as_map ? "CTL+" : "ALT+") + key + ")";
        }
        // Entries of hidden collections are made all the same, so each array has an entry for
        // every collection.
        const bool visible = GLB_collection_visible[n] && !(GLB_collection_mind_mgt[n] && !GLB_mind_management);
        auto add = [ghost, n, visible](QMenu* menu, const QString& caption, const QString& array,
                                       std::function<void()> action) {
            QAction* a = menu->addAction(caption);
            a->setObjectName(array + "_" + QString::number(n));
            a->setVisible(visible);
            QObject::connect(a, &QAction::triggered, ghost, [action] {
                try {
                    action();
                } catch (const std::exception& e) {
                    Show_error(e);
                }
            });
            return a;
        };
        // The lambdas copy n, since the loop variable is gone when an entry is clicked.
        ghost->m_collection_x[n] = add(ghost->m_new_stores, table_caption, "m_collection_x", [n] { Open_table(n); });
        ghost->m_collection_map_x[n] = add(ghost->m_open_collection_map, map_caption, "m_collection_map_x", [n] {
            if (n == kAll_collections) {
                Open_top_map();
            } else {
                // Reads the name when clicked, and the plain one: the caption has its ampersands
                // doubled and may carry a key.
                Open_map(GLB_collection_name[n]);
            }
        });
        ghost->m_random_map_x[n] =
            add(ghost->m_open_random_map, name, "m_random_map_x", [n] { Random_map_of_collection(n); });
        ghost->m_random_single_item_frame_x[n] =
            add(ghost->m_open_random_single_item_frame, name, "m_random_single_item_frame_x",
                [n] { Random_item_of_collection(n); });
    }
}

void Show_main_popup(int button) {
    if (button != 2) return;
    // Load_ghost instead of Ghost, so the first click builds the window if nothing has yet.
    if (f_ghost* ghost = Load_ghost()) ghost->m_popup->popup(QCursor::pos());
}

namespace {
// A number as the prompts offer it (Single_text: the regional form, "10,5" under de_DE), or with a point.
std::optional<double> Typed_number(const QString& answer) {
    QLocale locale = Regional_locale();
    // Refusing group separators matters under de_DE, where "1.234" would otherwise be read as
    // 1234. It fails here and is then read with a point, as 1.234.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(answer.trimmed(), &ok);
    if (ok) return value;
    if (Is_numeric_text(answer)) return Lenient_number(answer);
    return std::nullopt;
}
}  // namespace

// Asks until the number is valid or the answer is empty, which changes nothing.
void Change_font_size() {
    for (;;) {
        const QString answer = Input_box("New size (a value between 8 and 14)?", "Changing preferred font size",
                                         Single_text(GLB_font_size));
        if (answer.isEmpty()) return;
        if (const std::optional<double> typed = Typed_number(answer)) {
            const double value = *typed;
            // 8 and 14 themselves pass; a NaN fails both comparisons and is refused.
            if (value >= 8 && value <= 14) {
                Set_font_size(static_cast<float>(value));
                // Stores the value that was set, with a decimal point whatever the region, since
                // QString::number ignores the locale.
                Set_gen_param("font_size", QString::number(double(GLB_font_size), 'g', 7));
                if (f_ghost* ghost = Ghost()) {
                    ghost->m_font_size->setText("Font size (now = " + Single_text(GLB_font_size) + ")");
                }
                return;
            }
        }
        Msg_box("Invalid value");
    }
}

// Returns true only once a new interval is set and stored, which tells the menu entry to renew its
// caption.
bool Change_random_item_interval() {
    for (;;) {
        QString answer =
            Input_box("New interval (seconds)?", "Changing preferred interval of random single-item change",
                      Single_text(GLB_change_interval));
        if (answer.isEmpty()) return false;
        const qsizetype comma = answer.indexOf(',');
        // Turns a typed "2,5" into "2.5", so a decimal comma works in every region.
        if (comma >= 0) answer[comma] = '.';
        if (Is_numeric_text(answer)) {
            const double value = Lenient_number(answer);
            // A change needs time to pass: a negative interval is refused like 0.
            if (value > 0 && std::isfinite(value) && value <= std::numeric_limits<float>::max()) {
                // The test above keeps the value within the range of a float; casting a larger
                // finite double is undefined.
                Set_change_interval(static_cast<float>(value));
                Set_gen_param("change_interval", QString::number(double(GLB_change_interval), 'g', 7));
                return true;
            }
        }
        Msg_box("Invalid value");
    }
}
