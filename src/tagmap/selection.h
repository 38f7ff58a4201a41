#pragma once

#include <QString>
#include <Qt>
#include <functional>
#include <optional>

#include "core/links.h"
#include "tagmap/map_model.h"

// True when exactly this modifier, and no other, is held.
bool Exactly(Qt::KeyboardModifiers m, Qt::KeyboardModifier which);
// ALT alone, or CTL+ALT where the window manager takes ALT with the mouse for moving windows.
bool Alt_gesture(Qt::KeyboardModifiers m);

// What a key pressed in a map window does. Keys are tested in a fixed order; the first that matches acts.
enum class Map_key_action {
    discard,            // taken off, nothing happens (a tag is being inserted; CTRL alone)
    popup_menu,         // Apps
    set_columns,        // 1..9
    random_item_view,   // I, category maps
    random_map_of_cat,  // R
    table_view,         // SPACE
    open_parent_map,    // CTRL+UP
    insert_reference,   // F8
    toggle_preview,     // F9
    edit_content,       // F10
    open_current,       // ENTER
    close_map,          // ESC
    switch_next,        // TAB, RIGHT/LEFT with one column
    switch_previous,
    rename_map,         // CTRL+F2
    rename_tag,         // F2
    auto_size,          // F5
    help,               // F1
    sort,               // F7
    search_collection,  // F3
    insert_tag,         // INS
    remove_tag,         // DEL
    delete_map,         // CTRL+DEL
    home,               // then passed on
    end,                // then passed on
    arrow,
    pass_on,  // to the program-wide hot keys
};

struct Map_key_context {
    bool inserting_tag = false;
    bool category_map = false;
    bool panel_visible = false;
    int nr_columns = 1;
};

struct Map_key_decision {
    Map_key_action action = Map_key_action::pass_on;
    int digit = 0;              // set_columns
    bool then_pass_on = false;  // HOME and END go on to the program-wide hot keys
};

Map_key_decision Classify_map_key(int key, Qt::KeyboardModifiers modifiers, const Map_key_context& context);

// The arrow keys move the current tag in the grid; at the left or right edge they go to another map window when
// one is open, else wrap around.
struct Arrow_move {
    enum class Kind { move, switch_next, switch_previous } kind = Kind::move;
    int column = 0;
    int row = 0;
};
Arrow_move Arrow_navigation(int key, int column, int row, int layout_columns, int layout_rows, int open_maps);

// Two presses form a double click when the second comes less than 0.3 s after the first by the time of day; a
// press just after midnight never completes one begun before it.
constexpr double kDouble_click_seconds = 0.3;
bool Is_double_click(std::optional<double> last_press_seconds, double now_seconds);

// The next (or previous) open map slot after own_slot, wrapping within 1..map_count; 0 when none is open.
int Next_map_slot(int own_slot, int map_count, const std::function<bool(int)>& slot_open, bool previous);

// What opening or running a tag does.
enum class Tag_run_kind {
    nothing,
    open_top_map,
    open_reference,             // ref: the map key to open as a view
    create_and_open_reference,  // ref: a missing category map of an existing collection
    invalid_reference,          // a reference that can be neither opened nor created
    open_collection,            // collection_idx, alt, ctrl
    open_category_view,         // ref, alt
    run_link,
    dial,
    open_url_content,
    open_url_title,
    edit_content,
};

struct Tag_run {
    Tag_run_kind kind = Tag_run_kind::nothing;
    QString ref;
    int collection_idx = 0;
    bool alt = false;
    bool ctrl = false;
};

// The existence tests the decision needs (Map_exists in production).
struct Tag_run_env {
    std::function<bool(const QString& key, bool exact)> map_exists;
};

// Decides what a double click or ENTER on tag `tag` does. same_tag: the tag was current before the press that
// completed the double click (or the call came from ENTER or the menu).
Tag_run Decide_tag_run(const Map_identity& map, const Tag& tag, bool same_tag, bool alt, bool ctrl,
                       const Tag_run_env& env);

// Whether a tag runs something: Item_is_runnable of core/links.h.

// The reference a tag offers to a waiting insert-reference request.
QString Reference_of_tag(const Map_identity& map, const QString& title);
