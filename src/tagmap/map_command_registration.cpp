/*
 * Fills and empties the table of named map operations for a map window. Registering goes through
 * one function per group of commands. Removing works from a single list of names instead, so a
 * command added to one of those groups needs its name in that list too, or it stays registered
 * after removal.
 */
#include "tagmap/map_command_registration.h"

#include "tagmap/auto_selection.h"
#include "tagmap/map_navigation.h"
#include "tagmap/map_operations.h"
#include "tagmap/map_rename.h"
#include "tagmap/tag_editing.h"
#include "tagmap/tag_order.h"

void Register_map_commands() {
    Register_auto_selection_commands();
    Register_navigation_commands();
    Register_tag_editing_commands();
    Register_tag_order_commands();
    Register_map_rename_commands();
}

const QStringList& Map_command_names() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // later callers.
    static const QStringList names = {
        "m_auto_Click",
        "m_random_Click",
        "m_double_random_selection_Click",
        "m_change_frequency_Click",
        "m_auto_open_child_topics_Click",
        Map_op::open_parent_map,
        Map_op::open_child_maps,
        "m_open_all_child_maps_Click",
        "m_close_all_child_maps_Click",
        "m_open_referring_maps_Click",
        "m_random_item_of_this_map_Click",
        "m_random_view_of_his_map_Click",
        Map_op::random_map_of_cat,
        Map_op::random_item_view_of_selected_tag,
        Map_op::table_view_of_this_map,
        Map_op::search_in_collection,
        "m_sticky_note_Click",
        "M_refresh_topic_Click",
        Map_op::insert_tag,
        Map_op::remove_tag,
        Map_op::rename_tag,
        "Cambia_item_title",
        Map_op::sort,
        "m_sort_by_date_Click",
        "M_change_nr_columns_Click",
        "m_set_black_and_white_Click",
        "m_set_map_as_default_map_Click",
        Map_op::set_nr_columns,
        Map_op::rename_map,
        Map_op::delete_map,
    };
    return names;
}

void Unregister_map_commands() {
    // Registering a null operation clears the entry under that name.
    for (const QString& name : Map_command_names()) Register_map_operation(name, nullptr);
}
