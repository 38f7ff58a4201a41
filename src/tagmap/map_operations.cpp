/*
 * Maps each Map_command to the function that carries it out and reports whether it acted. An
 * installed hook answers first and replaces the whole dispatch. Otherwise most commands go through
 * Run, which reports true once the function returns, while the two completions go through
 * Completed, which passes on their own result and turns an exception into a message and false. The
 * column count is checked here before it is applied.
 */
#include "tagmap/map_operations.h"

#include "core/common.h"
#include "tagmap/auto_selection.h"
#include "tagmap/map_navigation.h"
#include "tagmap/map_params.h"
#include "tagmap/map_references.h"
#include "tagmap/map_rename.h"
#include "tagmap/map_text_exports.h"
#include "tagmap/tag_editing.h"
#include "tagmap/tag_links.h"
#include "tagmap/tag_order.h"

namespace {
// Empty by default; an empty std::function tests false, and the commands then run.
Map_command_hook g_hook;

// The completions run inside mouse and activation handlers: an error is shown there and ends only the completion.
template <typename Completion>
bool Completed(Completion completion) {
    try {
        // The completion's own answer is passed on, so false here means that it did not act.
        return completion();
    } catch (const std::exception& e) {
        // A failed completion gives the same answer as one with nothing waiting; the caller cannot
        // tell them apart except by the message shown.
        Show_error(e);
        return false;
    }
}

// True means that the command ran, not that it changed anything: Open_parent_map on the top map
// just shows a message and still counts as true. Exceptions are not caught here and reach the
// caller of Run_map_command.
bool Run(void (*command)(f_tagmap&), f_tagmap& map) {
    command(map);
    return true;
}
}  // namespace

void Set_map_command_hook(Map_command_hook hook) {
    g_hook = std::move(hook);
}

bool Run_map_command(Map_command command, f_tagmap& map, const QVariant& argument) {
    // The hook sees the raw argument before any check, so a column count of 0 reaches it, and its
    // answer is returned unchanged.
    if (g_hook) return g_hook(command, map, argument);
    // The switch has no default, which lets a compiler warn when a new Map_command is left without
    // a case. The return after it serves values outside the enumeration.
    switch (command) {
        case Map_command::auto_selection:
            return Run(m_auto_Click, map);
        case Map_command::random_selection:
            return Run(m_random_Click, map);
        case Map_command::double_random_selection:
            return Run(m_double_random_selection_Click, map);
        case Map_command::change_frequency:
            return Run(m_change_frequency_Click, map);
        case Map_command::auto_open_child_maps:
            return Run(m_auto_open_child_topics_Click, map);
        case Map_command::open_parent_map:
            return Run(Open_parent_map, map);
        case Map_command::open_child_maps:
            return Run(Open_child_maps, map);
        case Map_command::close_all_child_maps:
            return Run(m_close_all_child_maps_Click, map);
        case Map_command::open_referring_maps:
            return Run(m_open_referring_maps_Click, map);
        case Map_command::random_item_of_this_map:
            return Run(m_random_item_of_this_map_Click, map);
        case Map_command::random_map_of_this_map:
            return Run(m_random_view_of_his_map_Click, map);
        case Map_command::random_map_of_cat:
            return Run(m_random_map_of_cat_Click, map);
        case Map_command::random_item_view_of_selected_tag:
            return Run(Random_item_view_of_selected_tag, map);
        case Map_command::table_view_of_this_map:
            return Run(m_table_view_of_this_map_Click, map);
        case Map_command::search_in_collection:
            return Run(m_search_in_this_collection_Click, map);
        case Map_command::sticky_note:
            return Run(m_sticky_note_Click, map);
        case Map_command::refresh_map:
            return Run(M_refresh_topic_Click, map);
        case Map_command::insert_tag:
            return Run(Insert_tag, map);
        case Map_command::remove_tag:
            return Run(Remove_tag, map);
        case Map_command::rename_tag:
            return Run(Cambia_item_title, map);
        case Map_command::sort:
            return Run(m_sort_Click, map);
        case Map_command::sort_by_date:
            return Run(Sort_tags_by_date, map);
        case Map_command::change_nr_columns:
            // Passes no number on, unlike set_nr_columns below: an argument given with this
            // command is ignored.
            return Run(M_change_nr_columns_Click, map);
        case Map_command::set_nr_columns: {
            // toInt gives 0 for a missing or non-numeric argument, so the range check refuses
            // those together with counts below 1 or above kMax_columns, and the map stays as it
            // is.
            const int n = argument.toInt();
            if (n < 1 || n > kMax_columns) return false;
            Set_nr_columns(map, n);
            return true;
        }
        case Map_command::set_black_and_white:
            return Run(m_set_black_and_white_Click, map);
        case Map_command::set_start_map:
            return Run(m_set_map_as_default_map_Click, map);
        case Map_command::rename_map:
            return Run(m_change_topic_name_Click, map);
        case Map_command::delete_map:
            return Run(m_delete_topic_Click, map);
        case Map_command::insert_link_to_file:
            return Run(m_insert_link_to_a_file_Click, map);
        case Map_command::insert_link_to_directory:
            return Run(m_insert_link_to_directory_Click, map);
        case Map_command::insert_reference:
            return Run(m_insert_reference_to_another_map_Click, map);
        case Map_command::copy_items_from_another_map:
            return Run(m_copy_items_from_another_map_Click, map);
        case Map_command::reference_of_map_to_clipboard:
            return Run(m_build_reference_to_this_map_and_copy_it_to_clipboard_Click, map);
        case Map_command::reference_of_item_to_clipboard:
            return Run(m_build_reference_to_this_item_and_copy_it_to_clipboard_Click, map);
        case Map_command::create_items_from_content:
            return Run(m_Create_items_from_content_Click, map);
        case Map_command::show_other_maps_with_similar_tag:
            return Run(m_show_other_topics_with_similar_item_Click, map);
        case Map_command::complete_insert_reference:
            // The lambda captures by reference, which holds because Completed calls it before
            // returning. A missing argument arrives as an empty text.
            return Completed([&] { return Complete_insert_reference(map, argument.toString()); });
        case Map_command::complete_copy_items:
            return Completed([&] { return Complete_copy_items(map); });
        case Map_command::export_map_to_wordpad:
            return Run(m_export_map_to_wordpad_Click, map);
        case Map_command::copy_items_to_clipboard:
            return Run(m_copy_items_to_clipboard_Click, map);
    }
    return false;
}
