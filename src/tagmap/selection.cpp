#include "tagmap/selection.h"

#include <cmath>

#include "core/collections.h"
#include "core/items.h"
#include "core/maps.h"
#include "core/utils.h"
#include "tagmap/tagmap_host.h"

namespace {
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
}  // namespace

bool Exactly(Qt::KeyboardModifiers m, Qt::KeyboardModifier which) {
    return (m & kHeld) == which;
}

Map_key_decision Classify_map_key(int key, Qt::KeyboardModifiers m, const Map_key_context& ctx) {
    using A = Map_key_action;
    if (ctx.inserting_tag) return {A::discard};
    const bool none = None(m);
    const bool ctrl = Exactly(m, Qt::ControlModifier);
    if (key == Qt::Key_Menu && none) return {A::popup_menu};
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && none && !(m & Qt::KeypadModifier)) {
        return {A::set_columns, key - Qt::Key_0};
    }
    if (key == Qt::Key_I && none && ctx.category_map) return {A::random_item_view};
    if (key == Qt::Key_R && none) return {A::random_map_of_cat};
    if (key == Qt::Key_Space && none) return {A::table_view};
    if (key == Qt::Key_Up && ctrl) return {A::open_parent_map};
    if (key == Qt::Key_F8) return {A::insert_reference};
    if (key == Qt::Key_F9) return {A::toggle_preview};
    if (key == Qt::Key_F10) return {A::edit_content};
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ctx.panel_visible) return {A::open_current};
    if (key == Qt::Key_Escape) return {A::close_map};
    if (key == Qt::Key_Right && none && ctx.nr_columns == 1) return {A::switch_next};
    if (key == Qt::Key_Left && none && ctx.nr_columns == 1) return {A::switch_previous};
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && Exactly(m, Qt::ShiftModifier)) return {A::switch_previous};
    if (key == Qt::Key_Tab && none) return {A::switch_next};
    if (key == Qt::Key_Control && ctrl) return {A::discard};
    if (key == Qt::Key_F2 && ctrl) return {A::rename_map};
    if (key == Qt::Key_F2 && none) return {A::rename_tag};
    if (key == Qt::Key_F5 && none) return {A::auto_size};
    if (key == Qt::Key_F1 && none) return {A::help};
    if (key == Qt::Key_F7 && none) return {A::sort};
    if (key == Qt::Key_F3 && none) return {A::search_collection};
    if (key == Qt::Key_Insert && none) return {A::insert_tag};
    if (key == Qt::Key_Delete && none) return {A::remove_tag};
    if (key == Qt::Key_Delete && ctrl) return {A::delete_map};
    if (key == Qt::Key_Home) return {A::home, 0, true};
    if (key == Qt::Key_End) return {A::end, 0, true};
    if ((key == Qt::Key_Right || key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Down) &&
        ctx.panel_visible) {
        return {A::arrow};
    }
    return {A::pass_on};
}

Arrow_move Arrow_navigation(int key, int column, int row, int layout_columns, int layout_rows, int open_maps) {
    Arrow_move move{Arrow_move::Kind::move, column, row};
    switch (key) {
        case Qt::Key_Right:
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
    if (now_seconds < *last_press_seconds) return false;
    // Times of day come in whole milliseconds; compare them so, not in binary fractions.
    return std::llround((now_seconds - *last_press_seconds) * 1000) < std::llround(kDouble_click_seconds * 1000);
}

int Next_map_slot(int own_slot, int map_count, const std::function<bool(int)>& slot_open, bool previous) {
    int slot = own_slot;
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
    if (title.compare(kReference_prefix + kTop_map_key, Qt::CaseInsensitive) == 0) {
        run.kind = Tag_run_kind::open_top_map;
        return run;
    }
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
        run.kind = Tag_run_kind::open_collection;
        run.collection_idx = Collection_index(title);
        run.alt = alt;
        run.ctrl = ctrl;
        return run;
    }
    if (map.VL_is_collection_map) {
        const QString ref = map.VL_collection + ": " + title;
        if (env.map_exists(ref, false)) {
            run.kind = Tag_run_kind::open_category_view;
            run.ref = ref;
            run.alt = alt;
        }
        return run;
    }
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

bool Item_is_runnable(const QString& title, const QString& content) {
    if (title.startsWith(kReference_prefix) && Link_target_exists(title)) return true;
    const QString first = First_line_of_link(content);
    if (first.startsWith(kReference_prefix) && Link_target_exists(first)) return true;
    return Starts(content, "LINK=") || Is_web_address(content) || Starts(content, "DIAL=");
}

QString Reference_of_tag(const Map_identity& map, const QString& title) {
    if (map.VL_is_collection_map) return map.VL_collection + ": " + title;
    return map.VL_colcat + "." + title;
}
