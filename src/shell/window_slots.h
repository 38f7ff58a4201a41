#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>

#include "shell/single_windows.h"
#include "shell/view_requests.h"

class View;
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

struct Window_tables {
    Form_slots<kMap_slots> GLB_map_form;
    Open_flags<kMap_slots> GLB_map_open{};
    std::array<QString, kMap_slots + 1> GLB_map_colcat;  // the map key shown in each slot
    // Tag-map slot numbers used since the database was opened; loops over maps run over slots 1..GLB_map_count.
    int GLB_map_count = 0;
    Form_slots<kTable_slots> GLB_table_form;  // one per collection index
    Open_flags<kTable_slots> GLB_table_open{};
    Form_slots<kEdit_slots> GLB_edit_form;
    Open_flags<kEdit_slots> GLB_edit_open{};
    Form_slots<kRandom_map_slots> GLB_random_map_form;
    Open_flags<kRandom_map_slots> GLB_random_map_open{};
    Form_slots<kRandom_item_slots> GLB_random_item_form;
    Open_flags<kRandom_item_slots> GLB_random_item_open{};

    // The loaded flags of windows that exist once each (shell/single_windows.h), set and cleared by the window
    // manager alone.
    bool GLB_calendar_open = false;
    bool GLB_tree_open = false;
    bool GLB_pad_open = false;
    bool GLB_list_open = false;
    bool GLB_file_search_open = false;
    bool GLB_global_find_open = false;
    bool GLB_viewer_panel_open = false;
};
extern Window_tables g_windows;
// Forgets every window (tests); windows still open are not touched.
void Reset_window_tables();
// The map key a tag-map slot shows now (GLB_map_colcat).
void Set_map_colcat(int slot, const QString& colcat);

inline auto& GLB_map_form = g_windows.GLB_map_form;
inline auto& GLB_map_open = g_windows.GLB_map_open;
inline const auto& GLB_map_colcat = g_windows.GLB_map_colcat;
inline auto& GLB_map_count = g_windows.GLB_map_count;
inline auto& GLB_table_form = g_windows.GLB_table_form;
inline auto& GLB_table_open = g_windows.GLB_table_open;
inline auto& GLB_edit_form = g_windows.GLB_edit_form;
inline auto& GLB_edit_open = g_windows.GLB_edit_open;
inline auto& GLB_random_map_form = g_windows.GLB_random_map_form;
inline auto& GLB_random_map_open = g_windows.GLB_random_map_open;
inline auto& GLB_random_item_form = g_windows.GLB_random_item_form;
inline auto& GLB_random_item_open = g_windows.GLB_random_item_open;
inline auto& GLB_calendar_open = g_windows.GLB_calendar_open;
inline auto& GLB_tree_open = g_windows.GLB_tree_open;
inline auto& GLB_pad_open = g_windows.GLB_pad_open;
inline auto& GLB_list_open = g_windows.GLB_list_open;
inline auto& GLB_file_search_open = g_windows.GLB_file_search_open;
inline auto& GLB_global_find_open = g_windows.GLB_global_find_open;
inline auto& GLB_viewer_panel_open = g_windows.GLB_viewer_panel_open;

// Where a view stands: a slot of its kind, or one of the windows that exist once.
struct View_place {
    static View_place slot_of(View_kind kind, int slot) { return {kind, slot, false, Single_kind::calendar}; }
    static View_place single(Single_kind single) { return {View_kind::tag_map, 0, true, single}; }

    View_kind kind = View_kind::tag_map;
    int slot = 0;
    bool is_single = false;
    Single_kind single_kind = Single_kind::calendar;
};

// The life cycle of every view: records the new window in its place, frames it hidden, runs its Form_Load and shows
// it. A window that refused, or went away while it loaded, is closed and deleted, its place freed, and nullptr comes
// back (why, when given, says why; empty when the window told the user itself).
QWidget* Load_view(QWidget* view, const View_place& place, QString* why = nullptr);

// Records a view window in its slot and frames it in the main window's area; the slot is freed when the window
// closes. Without show the frame stays hidden until shown. Load_view is the usual way in; this is for windows that
// are loaded already.
QMdiSubWindow* Place_view(QWidget* view, View_kind kind, int slot, bool show = true);
// Frees a slot whose window has closed (windows that report their own closing call it).
void Free_view_slot(View_kind kind, int slot);
// The window in a slot while the slot is in use, else nullptr; a slot outside the table raises App_error 9.
QWidget* Slot_window(View_kind kind, int slot);
bool Slot_in_use(View_kind kind, int slot);
View* Slot_view(View_kind kind, int slot);
int Slot_count(View_kind kind);
// The kind and slot of a placed view window; false for any other widget.
bool Slot_of_window(const QWidget* view, View_kind& kind, int& slot);
// The lowest free slot, 0 when every slot is in use.
int Lowest_free_slot(View_kind kind);

// Single windows: the window while it is loaded, else nullptr.
QWidget* Single_window(Single_kind kind);
template <class Window>
Window* Single_window_as(Single_kind kind) {
    return dynamic_cast<Window*>(Single_window(kind));
}
bool Single_window_loaded(Single_kind kind);
View* Single_view(Single_kind kind);
// Closes the window through its own close handling; false when it refused.
bool Unload_single_window(Single_kind kind);

// The view the keys go back to when this view closes: the one in use when it opened (nullptr when none).
QWidget* Keys_return_of(const QWidget* view);

// The opening of a database starts the tag-map slot numbers again (GLB_map_count := 0).
void Reset_window_slots();
