#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class View;
class QMdiArea;
class QMdiSubWindow;

// The views that may be open several times live in fixed slot tables (1-based; element 0 is never used). A slot's
// flag is set exactly while its window is loaded; the window itself is held by a guarded pointer, so a window that
// went away is never touched.
constexpr int kMap_slots = 500;
constexpr int kTable_slots = 45;
constexpr int kEdit_slots = 500;
constexpr int kRandom_map_slots = 25;
constexpr int kRandom_item_slots = 25;

template <int N>
using Form_slots = std::array<QPointer<QWidget>, N + 1>;
template <int N>
using Open_flags = std::array<bool, N + 1>;

extern Form_slots<kMap_slots> GLB_map_form;
extern Open_flags<kMap_slots> GLB_map_open;
extern std::array<QString, kMap_slots + 1> GLB_map_colcat;  // the map key shown in each slot
// Tag-map slot numbers used since the database was opened; loops over maps run over slots 1..GLB_map_count.
extern int GLB_map_count;
extern Form_slots<kTable_slots> GLB_table_form;  // one per collection index
extern Open_flags<kTable_slots> GLB_table_open;
extern Form_slots<kEdit_slots> GLB_edit_form;
extern Open_flags<kEdit_slots> GLB_edit_open;
extern Form_slots<kRandom_map_slots> GLB_random_map_form;
extern Open_flags<kRandom_map_slots> GLB_random_map_open;
extern Form_slots<kRandom_item_slots> GLB_random_item_form;
extern Open_flags<kRandom_item_slots> GLB_random_item_open;

// The windows that exist once each, by window name; their loaded flags.
extern bool GLB_calendar_open;     // "f_calendar"
extern bool GLB_tree_open;         // "f_tree"
extern bool GLB_pad_open;          // "f_pad"
extern bool GLB_list_open;         // "f_list"
extern bool GLB_file_search_open;  // "f_file_search"
extern bool GLB_global_find_open;  // "f_global_find"
// The image viewer panel "f_start" keeps GLB_viewer_panel_open (shell/viewer_services.h).

// Handover state: the opener sets it just before it creates a window, the window reads it while it loads. The
// one-shot values are cleared by the window that takes them.
extern QString GLB_colcat;               // map reference for a tag map, the tree, a random item
extern int GLB_map_slot_loading;         // the tag-map slot being loaded
extern int GLB_collection_idx;           // the collection of the next table or random view
extern QString GLB_sql;                  // item set of the next random view
extern QString GLB_random_view_caption;  // title of the next random map
extern qint64 GLB_item_to_select;        // row the next table (or the calendar) selects
extern qint64 GLB_start_item;            // item the next tag map (or the tree) selects
extern QString GLB_find_text;            // search text of the next table; kNew_item starts a new item
extern QString GLB_filter_cat;
extern QString GLB_filter_title;
extern QString GLB_table_mode;   // "global_find" when the global search opens the table
extern qint64 GLB_edit_item_nr;  // item of the next item editor
extern bool GLB_sticky_request;  // the next item editor shows its item as a sticky note
extern bool GLB_deadlines_mode;  // the next table shows only items with an expiry date
extern bool GLB_add_on_open;     // the next table starts a new item when it is activated
extern int GLB_random_map_slot;
extern int GLB_random_item_slot;
extern bool GLB_random_item_none_found;  // set by a random-item window that found nothing to show
inline const QString kNew_item = QStringLiteral("§new item§");
inline const QString kFrom_viewer_list = QStringLiteral("§from_f_start_list§");

// The map chooser's protocol (f_select_map): callers read the choice from GLB_colcat.
extern bool GLB_select_map_cancelled;
extern bool GLB_select_map_open;
extern QString GLB_collection_only;  // "collection_only": only a collection may be chosen

// How windows of the other subsystems come into being. A factory creates the window and returns it, or returns
// nullptr when the window refused to open (a map with nothing to show); it does not place or show it.
struct Map_open_request {
    int slot = 0;
    QString reference;      // the map key, optionally with an item part to select
    qint64 start_item = 0;  // an item to select, 0 for none
};
using Map_window_factory = std::function<QWidget*(const Map_open_request&)>;
// Runs a new map window's loading once it stands in its frame; false when the map closed itself meanwhile.
using Map_window_loader = std::function<bool(QWidget*)>;
enum class View_kind { tag_map, table, edit, random_map, random_item };
// Table, item-editor and random-view windows read the handover state themselves; the slot comes as argument.
using Slot_window_factory = std::function<QWidget*(int slot)>;
using Single_window_factory = std::function<QWidget*()>;

void Set_map_window_factory(Map_window_factory factory, Map_window_loader loader = nullptr);
void Set_slot_window_factory(View_kind kind, Slot_window_factory factory);
bool Has_slot_window_factory(View_kind kind);
// mdi_child: the window opens inside the main window; otherwise it is a window of its own.
void Set_single_window_factory(const QString& name, Single_window_factory factory, bool mdi_child);
bool Has_single_window_factory(const QString& name);
// Forgets every factory (tests).
void Clear_window_factories();

// The main window's area in which views open; loads the main window when it is not loaded.
QMdiArea* View_area();

// Puts a view window into the main window's area inside a frame of its own, records it in its slot and shows it;
// the slot is freed when the window closes. Also for windows that other subsystems open themselves (item
// editors claim their slot with Free_edit_slot first). Without show the frame stays hidden until shown.
QMdiSubWindow* Place_view(QWidget* view, View_kind kind, int slot, bool show = true);
// Frees a slot whose window has closed (windows that report their own closing call it).
void Free_view_slot(View_kind kind, int slot);
// Closes a view through its frame (and so through its own close handling); false when the view refused.
bool Close_view(QWidget* view);
// The window in a slot while the slot is in use, else nullptr; a slot outside the table raises App_error 9.
QWidget* Slot_window(View_kind kind, int slot);
bool Slot_in_use(View_kind kind, int slot);
View* Slot_view(View_kind kind, int slot);
int Slot_count(View_kind kind);
// The kind and slot of a placed view window; false for any other widget.
bool Slot_of_window(const QWidget* view, View_kind& kind, int& slot);

// Single windows: the window while it is loaded, else nullptr.
QWidget* Single_window(const QString& name);
bool Single_window_loaded(const QString& name);
View* Single_view(const QString& name);
// Loads (creating it through its factory) and shows the window; with anew an open one is closed first. Without a
// factory the user is told that the window is not available yet and nullptr comes back.
QWidget* Show_single_window(const QString& name, bool anew);
// Records a single window that its subsystem created itself.
void Place_single_window(QWidget* window, const QString& name, bool mdi_child);
void Unload_single_window(const QString& name);

// Tag maps.
void Open_map(const QString& reference);
void Open_top_map();
void Open_map_or_collection(const QString& name, bool flag);
bool Find_collection(const QString& name, bool open);
void Open_map_by_hot_key(const QString& key);
void Carica_start_maps(bool show_message);

// Tables.
void Open_table(int n);
void Open_table_of_collection(const QString& collection_name);
void Open_table_at_item(qint64 item_nr);
void Open_table_of_map(const QString& map_key);
void Show_deadlines();

// Tag map or table, as the collection prefers; alt asks for the other view.
void Open_collection(int n, bool alt, bool add_new, bool force_table, bool new_item);
void Open_map_view(const QString& map_key, bool alt);

// Random views.
void New_random_map_window();
void Random_map_of_collection(int n);
void Random_items();
void Random_item_of_collection(int n);

// The lowest free slot; when every slot is in use the message is shown and 0 comes back (nothing may open).
int Free_edit_slot();
int Free_random_map_slot();
int Free_random_item_slot();

void Open_image_viewer_panel();
// A new item editor on the item, in the first free editor slot (the editor's factory reads the handover state).
void Open_item_editor(qint64 item_nr, bool sticky);

void Close_all_windows();
void Unload_all_maps();
void Unload_all_tables();
void Unload_all_random_maps();
void Unload_all_random_items();
void Unload_all_edits();
int Count_open_maps();
int Count_open_tables();
// A table, random view or tag map, or the map list, file search or global search.
bool Any_window_open();
// Any view at all, the calendar, the tree, the pad and item editors included.
bool Any_view_open();

// The opening of a database starts the tag-map slot numbers again (GLB_map_count := 0).
void Reset_window_slots();

// The map chooser (f_select_map), shown modally: the choice lands in GLB_colcat, a cancel sets
// GLB_select_map_cancelled. Tests install their own.
using Map_chooser = std::function<void()>;
void Set_map_chooser(Map_chooser chooser);
void Show_map_chooser();

// Commands that later subsystems provide (sticky notes, CSV, ...). Running one that is not there tells the user
// that it is not available yet.
void Register_shell_command(const QString& name, std::function<void()> command);
bool Has_shell_command(const QString& name);
bool Run_shell_command(const QString& name, const QString& caption = QString());
void Clear_shell_commands();
void Show_not_available(const QString& what);
