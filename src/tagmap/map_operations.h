#pragma once

#include <QVariant>
#include <functional>

class f_tagmap;

// The commands of a map window that the other parts of the tag maps provide (automatic selection, navigation,
// editing tags, their order, references, links, text exports, renaming and deleting maps). The window's menus and
// keys name them by this enumeration and Run_map_command calls each one directly: a command that is named but not
// built fails to compile, and every entry has its command.
enum class Map_command {
    auto_selection,
    random_selection,
    double_random_selection,
    change_frequency,
    auto_open_child_maps,
    open_parent_map,
    open_child_maps,
    close_all_child_maps,
    open_referring_maps,
    random_item_of_this_map,
    random_map_of_this_map,
    random_map_of_cat,
    random_item_view_of_selected_tag,
    table_view_of_this_map,
    search_in_collection,
    sticky_note,
    refresh_map,
    insert_tag,
    remove_tag,
    rename_tag,
    sort,
    sort_by_date,
    change_nr_columns,
    set_nr_columns,  // argument: the number of columns
    set_black_and_white,
    set_start_map,
    rename_map,
    delete_map,
    insert_link_to_file,
    insert_link_to_directory,
    insert_reference,
    copy_items_from_another_map,
    reference_of_map_to_clipboard,
    reference_of_item_to_clipboard,
    create_items_from_content,
    show_other_maps_with_similar_tag,
    // argument: the reference text offered; acts (returns true) only while a request waits in another map
    complete_insert_reference,
    complete_copy_items,
    export_map_to_wordpad,
    copy_items_to_clipboard,
};

// Runs the command on the map; false when it did not act (a completion with nothing waiting, a column count out of
// range).
bool Run_map_command(Map_command command, f_tagmap& map, const QVariant& argument = QVariant());

// Tests watch which commands the window runs: the hook runs instead of the command (nullptr: the commands run).
using Map_command_hook = std::function<bool(Map_command command, f_tagmap& map, const QVariant& argument)>;
void Set_map_command_hook(Map_command_hook hook);
