/*
 * Decides what keys, arrows, clicks and the running of a tag mean in a map window, and returns the
 * decision as a value for the caller to carry out. Apart from a constant key table nothing is
 * remembered between calls: modifiers, window context, the time of the last press and the lookups
 * for maps and slots come in as arguments. A key goes through Classify_map_key first;
 * Arrow_navigation and Next_map_slot work out a target cell or window. Decide_tag_run tests the
 * title, then the content, then the kind of map, and its order settles which meaning wins.
 */
#include "tagmap/selection.h"

#include <cmath>
#include <vector>

#include "core/collections.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/utils.h"

namespace {
// The keypad flag is left out on purpose of comparisons with this mask: Ctrl with a keypad key
// still counts as Ctrl alone.
constexpr Qt::KeyboardModifiers kHeld = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool None(Qt::KeyboardModifiers m) {
    return (m & kHeld) == Qt::NoModifier;
}

bool Starts(const QString& text, const char* prefix) {
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// A category map of one of the collections: the only kind of missing map a reference may create.
bool Creatable_map(const QString& key) {
    return key.contains(':') && !Cat_of_map(key).isEmpty() && Is_collection_name(Collection_of_map(key));
}

// The keys of a map window, tested in this order; the first row that matches acts.
enum class Mods { any, none, none_main_keyboard, ctrl, shift };
enum class When { always, category_map, panel_visible, one_column };
// A row needs its key, modifiers and context to match together. With last_key at 0 it covers the
// single key.
struct Key_row {
    int key;
    Mods mods;
    When when;
    Map_key_action action;
    int last_key = 0;  // a range of keys from key to last_key
};

const std::vector<Key_row>& Key_rows() {
    using A = Map_key_action;
    // Order matters where rows share a key: in a one-column layout plain Left and Right switch
    // maps before the last row can take them as arrows, and Ctrl+Up opens the parent map. The last
    // row relies on Qt numbering Left, Up, Right and Down consecutively.
    static const std::vector<Key_row> rows = {
        {Qt::Key_Menu, Mods::none, When::always, A::popup_menu},
        {Qt::Key_1, Mods::none_main_keyboard, When::always, A::set_columns, Qt::Key_9},
        {Qt::Key_I, Mods::none, When::category_map, A::random_item_view},
        {Qt::Key_R, Mods::none, When::always, A::random_map_of_cat},
        {Qt::Key_Space, Mods::none, When::always, A::table_view},
        {Qt::Key_Up, Mods::ctrl, When::always, A::open_parent_map},
        {Qt::Key_F8, Mods::any, When::always, A::insert_reference},
        {Qt::Key_F9, Mods::any, When::always, A::toggle_preview},
        {Qt::Key_F10, Mods::any, When::always, A::edit_content},
        {Qt::Key_Return, Mods::any, When::panel_visible, A::open_current},
        {Qt::Key_Enter, Mods::any, When::panel_visible, A::open_current},
        {Qt::Key_Escape, Mods::any, When::always, A::close_map},
        {Qt::Key_Right, Mods::none, When::one_column, A::switch_next},
        {Qt::Key_Left, Mods::none, When::one_column, A::switch_previous},
        {Qt::Key_Tab, Mods::shift, When::always, A::switch_previous},
        {Qt::Key_Backtab, Mods::shift, When::always, A::switch_previous},
        {Qt::Key_Tab, Mods::none, When::always, A::switch_next},
        {Qt::Key_Control, Mods::ctrl, When::always, A::discard},
        {Qt::Key_F2, Mods::ctrl, When::always, A::rename_map},
        {Qt::Key_F2, Mods::none, When::always, A::rename_tag},
        {Qt::Key_F5, Mods::none, When::always, A::auto_size},
        {Qt::Key_F1, Mods::none, When::always, A::help},
        {Qt::Key_F7, Mods::none, When::always, A::sort},
        {Qt::Key_F3, Mods::none, When::always, A::search_collection},
        {Qt::Key_Insert, Mods::none, When::always, A::insert_tag},
        {Qt::Key_Delete, Mods::none, When::always, A::remove_tag},
        {Qt::Key_Delete, Mods::ctrl, When::always, A::delete_map},
        {Qt::Key_Home, Mods::any, When::always, A::home},
        {Qt::Key_End, Mods::any, When::always, A::end},
        {Qt::Key_Left, Mods::any, When::panel_visible, A::arrow, Qt::Key_Down},
    };
    return rows;
}

bool Modifiers_match(Mods mods, Qt::KeyboardModifiers m) {
    switch (mods) {
        case Mods::any:
            return true;
        case Mods::none:
            return None(m);
        case Mods::none_main_keyboard:
            // None ignores the keypad flag, so it is tested here: a 3 typed on the keypad does not
            // set the columns.
            return None(m) && !(m & Qt::KeypadModifier);
        case Mods::ctrl:
            return Exactly(m, Qt::ControlModifier);
        case Mods::shift:
            return Exactly(m, Qt::ShiftModifier);
    }
    return false;
}

bool Context_matches(When when, const Map_key_context& ctx) {
    switch (when) {
        case When::always:
            return true;
        case When::category_map:
            return ctx.category_map;
        case When::panel_visible:
            return ctx.panel_visible;
        case When::one_column:
            return ctx.nr_columns == 1;
    }
    return false;
}
}  // namespace

bool Exactly(Qt::KeyboardModifiers m, Qt::KeyboardModifier which) {
    // Further held modifiers spoil the match: Ctrl+Shift is not exactly Ctrl.
    return (m & kHeld) == which;
}

bool Alt_gesture(Qt::KeyboardModifiers m) {
    // Ctrl+Alt counts like Alt alone; with Shift or Meta added it is no longer the gesture.
    return Exactly(m, Qt::AltModifier) || (m & kHeld) == (Qt::ControlModifier | Qt::AltModifier);
}

Map_key_decision Classify_map_key(int key, Qt::KeyboardModifiers m, const Map_key_context& ctx) {
    // Comes before the table, so while a tag is being inserted no key can start another action.
    if (ctx.inserting_tag) return {Map_key_action::discard};
    for (const Key_row& row : Key_rows()) {
        if (key < row.key || key > (row.last_key ? row.last_key : row.key)) continue;
        // A row that fails does not end the search: Ctrl+Delete passes over remove_tag and reaches
        // delete_map, while Shift+Delete matches no row and is passed on.
        if (!Modifiers_match(row.mods, m) || !Context_matches(row.when, ctx)) continue;
        Map_key_decision d{row.action};
        // The digit codes are consecutive, so Key_3 gives 3.
        if (row.action == Map_key_action::set_columns) d.digit = key - Qt::Key_0;
        // Home and End act and are also handed on; the other matched keys are used up here.
        d.then_pass_on = row.action == Map_key_action::home || row.action == Map_key_action::end;
        return d;
    }
    return {Map_key_action::pass_on};
}

Arrow_move Arrow_navigation(int key, int column, int row, int layout_columns, int layout_rows, int open_maps) {
    // Starts from the current cell, so a key that is no arrow results in a move to where the
    // selection already is.
    Arrow_move move{Arrow_move::Kind::move, column, row};
    switch (key) {
        case Qt::Key_Right:
            // With three columns, Right in column 3 switches to the next map when more than one is
            // open, and otherwise wraps to column 1 of the same row. Left mirrors this.
            if (column < layout_columns) {
                move.column = column + 1;
            } else if (open_maps > 1) {
                move.kind = Arrow_move::Kind::switch_next;
            } else {
                move.column = 1;
            }
            break;
        case Qt::Key_Left:
            if (column > 1) {
                move.column = column - 1;
            } else if (open_maps > 1) {
                move.kind = Arrow_move::Kind::switch_previous;
            } else {
                move.column = layout_columns;
            }
            break;
        case Qt::Key_Up:
            // Up and Down wrap within the column and do not switch maps: with four rows, Up in row
            // 1 goes to row 4.
            move.row = row > 1 ? row - 1 : layout_rows;
            break;
        case Qt::Key_Down:
            move.row = row < layout_rows ? row + 1 : 1;
            break;
        default:
            break;
    }
    return move;
}

bool Is_double_click(std::optional<double> last_press_seconds, double now_seconds) {
    if (!last_press_seconds) return false;
    // A time of day starts again at midnight, so a press at 86399.9 followed by one at 0.1 counts
    // as two single clicks.
    if (now_seconds < *last_press_seconds) return false;
    // Times of day come in whole milliseconds; compare them so, not in binary fractions.
    return std::llround((now_seconds - *last_press_seconds) * 1000) < std::llround(kDouble_click_seconds * 1000);
}

int Next_map_slot(int own_slot, int map_count, const std::function<bool(int)>& slot_open, bool previous) {
    int slot = own_slot;
    // As many steps as there are slots reach each slot once, the own one last, so it is returned
    // only when no other is open. With own slot 3 of 4 and slots 1 and 3 open, going forward tries
    // 4 and then returns 1. The result is 0 when none is open.
    for (int step = 0; step < map_count; ++step) {
        if (previous) {
            slot = slot <= 1 ? map_count : slot - 1;
        } else {
            slot = slot >= map_count ? 1 : slot + 1;
        }
        if (slot_open(slot)) return slot;
    }
    return 0;
}

Tag_run Decide_tag_run(const Map_identity& map, const Tag& tag, bool same_tag, bool alt, bool ctrl,
                       const Tag_run_env& env) {
    Tag_run run;
    const QString& title = tag.title;
    const QString& content = tag.content;
    // Tested before other references, which would look the top map's key up as an ordinary map
    // name.
    if (title.compare(kReference_prefix + kTop_map_key, Qt::CaseInsensitive) == 0) {
        run.kind = Tag_run_kind::open_top_map;
        return run;
    }
    // A title that is a reference settles the run here, whatever the content holds. If Books is a
    // collection, a missing "Books: Novels" can be created; "Novels" without a colon is invalid
    // unless such a map exists.
    if (title.startsWith(kReference_prefix)) {
        run.ref = title.mid(kReference_prefix.size());
        if (env.map_exists(run.ref, true)) {
            run.kind = Tag_run_kind::open_reference;
        } else {
            run.kind =
                Creatable_map(run.ref) ? Tag_run_kind::create_and_open_reference : Tag_run_kind::invalid_reference;
        }
        return run;
    }
    if (content.startsWith(kReference_prefix)) {
        // Just the first line is read as the reference, so further text may follow it. Unlike a
        // title, a reference here that can be neither opened nor created is no error: the tests
        // below go on.
        const QString ref = First_line_of_link(content).mid(kReference_prefix.size());
        if (env.map_exists(ref, true)) {
            run.kind = Tag_run_kind::open_reference;
            run.ref = ref;
            return run;
        }
        if (Creatable_map(ref)) {
            run.kind = Tag_run_kind::create_and_open_reference;
            run.ref = ref;
            return run;
        }
    }
    if (map.VL_is_top_map) {
        // The title of a tag on the top map is a collection name. The held keys are passed along
        // for the caller to interpret.
        run.kind = Tag_run_kind::open_collection;
        run.collection_idx = Collection_index(title);
        run.alt = alt;
        run.ctrl = ctrl;
        return run;
    }
    if (map.VL_is_collection_map) {
        const QString ref = map.VL_collection + ": " + title;
        // When the category has no map, run is returned with its kind as constructed.
        if (env.map_exists(ref, false)) {
            run.kind = Tag_run_kind::open_category_view;
            run.ref = ref;
            run.alt = alt;
        }
        return run;
    }
    // Content goes before the title, so a link in the content wins over a web address in the
    // title. Running the same tag again opens its content for editing only when there is nothing
    // to launch.
    if (Starts(content, "LINK=")) {
        run.kind = Tag_run_kind::run_link;
    } else if (Starts(content, "DIAL=")) {
        run.kind = Tag_run_kind::dial;
    } else if (Is_web_address(content)) {
        run.kind = Tag_run_kind::open_url_content;
    } else if (Is_web_address(title)) {
        run.kind = Tag_run_kind::open_url_title;
    } else if (same_tag) {
        run.kind = Tag_run_kind::edit_content;
    }
    return run;
}

QString Reference_of_tag(const Map_identity& map, const QString& title) {
    // A tag on a collection map stands for a category, so its reference names a whole map, as in
    // "Books: Novels". Elsewhere it names an item, as in "Books: Novels.Dune". The "> " prefix is
    // not included.
    if (map.VL_is_collection_map) return map.VL_collection + ": " + title;
    return map.VL_colcat + "." + title;
}
