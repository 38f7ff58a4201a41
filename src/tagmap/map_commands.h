#pragma once

#include <QString>
#include <Qt>
#include <optional>
#include <vector>

#include "tagmap/map_model.h"
#include "tagmap/map_operations.h"
#include "tagmap/selection.h"

class f_tagmap;

// The menus of a map window and what its keys run, as tables that the window walks. A command is either one that
// another part of the tag maps provides (map_operations.h) or one of the window's own handlers.
using Map_handler = void (*)(f_tagmap& map);

enum class Map_menu { popup, preferences, operations, edit_popup };
enum class Menu_row_kind { entry, separator, submenu };

// Which maps an entry is enabled on.
enum class Enabled_on { every_map, category_maps, below_top_map };
bool Enabled_on_map(Enabled_on rule, const Map_identity& map);

// A handle for each named row of the menus, by which the window's code reaches its entry: a misspelt handle does
// not build. Its object name is in the row alone.
enum class Map_entry {
    open_item,
    open_item_separator,
    edit_tag_content,
    sticky_note,
    table_view_of_this_map,
    separator_before_close,
    close_map,
    rename_map,
    insert_tag,
    copy_items_from_another_map,
    copy_items_to_clipboard,
    delete_map,
    separator_before_references,
    insert_reference,
    reference_of_map_to_clipboard,
    separator_before_sort,
    sort,
    sort_by_date,
    separator_before_start_map,
    start_map,
    separator_before_print,
    print_map,
    white_back_colour,
    separator_before_child_maps,
    open_child_maps,
    close_child_maps,
    open_parent_map,
    open_referring_maps,
    separator_before_random_views,
    random_map_of_this_map,
    random_item_of_this_map,
    random_item_view_of_selected_tag,
    separator_after_random_views,
    refresh_map,
    separator_before_preferences,
    preferences,
    preview_box,
    number_of_columns,
    auto_size,
    auto_open_child_maps,
    auto_selection,
    random_selection,
    double_random_selection,
    selection_frequency,
    separator_before_search,
    search_in_collection,
    separator_before_tag_operations,
    tag_operations,
    table_view_of_tag,
    random_map_of_category,
    random_item_view_of_tag,
    delete_tag,
    rename_tag,
    edit_content,
    link_to_file,
    link_to_folder,
    maps_with_similar_tag,
    items_from_content,
    reference_of_tag_to_clipboard,
    preview_box_by_key,
    close_edit_window,
    edit_content_from_box,
};
inline constexpr int kMap_entry_count = int(Map_entry::edit_content_from_box) + 1;

struct Menu_row {
    Map_menu menu = Map_menu::popup;  // the menu the row goes into
    Menu_row_kind kind = Menu_row_kind::entry;
    std::optional<Map_entry> entry;  // none for an unnamed separator
    QString name;                    // the entry's object name; empty for an unnamed separator
    QString caption;
    std::optional<Map_command> command;
    Map_handler handler = nullptr;  // an entry: run when chosen; a submenu: run when it is about to show
    bool checkable = false;
    bool hidden = false;
    Enabled_on enabled_on = Enabled_on::every_map;
    bool needs_referring_items = false;  // enabled only while items elsewhere refer to the map
    Map_menu submenu = Map_menu::popup;  // a submenu row: the menu it opens
};

// Every row of the map window's menus, in the order they are shown; a submenu row comes before its entries.
const std::vector<Menu_row>& Map_menu_rows();

// What a key that Classify_map_key named runs. A command gets the key's digit as its argument when it has one.
// Actions without a row run nothing.
using Key_handler = void (*)(f_tagmap& map, int key, Qt::KeyboardModifiers modifiers);
struct Key_command {
    Map_key_action action = Map_key_action::pass_on;
    std::optional<Map_command> command;
    Key_handler handler = nullptr;
};
const Key_command* Key_command_for(Map_key_action action);
