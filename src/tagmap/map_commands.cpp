/*
 * Holds the menus and key actions of a map window as two constant tables, with the small functions
 * that build the menu rows. What a row runs is either a shared Map_command or a handler that calls
 * the window directly. Handlers are plain function pointers, so the lambdas in the tables capture
 * nothing and get the window as an argument. Both tables are built on first use and never change,
 * which keeps the references and pointers handed out valid. Enabling rules sit in the menu rows
 * alone; a key row carries none.
 */
#include "tagmap/map_commands.h"

#include <QCoreApplication>
#include <QCursor>
#include <QPointer>
#include <algorithm>

#include "core/help.h"
#include "core/sounds.h"
#include "platform/clock.h"
#include "tagmap/f_tagmap.h"
#include "tagmap/map_operations.h"
#include "tagmap/tagmap_host.h"

namespace {
constexpr int kHelp_topic = 53;

// Sets what all rows have in common and leaves the rest at the defaults of Menu_row: kind entry,
// no command, no handler. The callers add what makes their row different; a row from here alone
// runs nothing.
Menu_row Row(Map_menu menu, std::optional<Map_entry> entry, const char* name, const char* caption, Enabled_on on) {
    Menu_row row;
    row.menu = menu;
    row.entry = entry;
    row.name = name;
    row.caption = caption;
    row.enabled_on = on;
    return row;
}

// The handler stays null and the command is filled, which is how code that walks the table can
// tell what to run.
Menu_row Entry(Map_menu menu, Map_entry entry, const char* name, const char* caption, Map_command command,
               Enabled_on on = Enabled_on::every_map) {
    Menu_row row = Row(menu, entry, name, caption, on);
    row.command = command;
    return row;
}

// The counterpart of Entry: the handler is set and the command stays empty. A null handler is
// accepted, which Submenu uses when nothing has to happen before the submenu shows.
Menu_row Own(Map_menu menu, Map_entry entry, const char* name, const char* caption, Map_handler handler,
             Enabled_on on = Enabled_on::every_map) {
    Menu_row row = Row(menu, entry, name, caption, on);
    row.handler = handler;
    return row;
}

// A separator with a handle, or an unnamed one.
Menu_row Separator(Map_menu menu, Map_entry entry, const char* name) {
    Menu_row row = Row(menu, entry, name, "", Enabled_on::every_map);
    row.kind = Menu_row_kind::separator;
    return row;
}

// Having neither handle nor name, this separator cannot be looked up later; one that code must
// reach needs the other overload.
Menu_row Separator(Map_menu menu) {
    Menu_row row = Row(menu, std::nullopt, "", "", Enabled_on::every_map);
    row.kind = Menu_row_kind::separator;
    return row;
}

// on_show runs each time the submenu is about to show.
Menu_row Submenu(Map_entry entry, const char* name, const char* caption, Map_menu opens, Map_handler on_show = nullptr,
                 Enabled_on on = Enabled_on::every_map) {
    // The row is always placed in the popup menu, so this helper cannot nest one submenu in
    // another. on_show travels in the handler field.
    Menu_row row = Own(Map_menu::popup, entry, name, caption, on_show, on);
    row.kind = Menu_row_kind::submenu;
    row.submenu = opens;
    return row;
}

// Takes the row by value and returns the changed copy, so the wrappers can be nested: Hidden
// around Checkable sets both flags on one row.
Menu_row Checkable(Menu_row row) {
    row.checkable = true;
    return row;
}

Menu_row Hidden(Menu_row row) {
    row.hidden = true;
    return row;
}

Menu_row Needs_referring_items(Menu_row row) {
    row.needs_referring_items = true;
    return row;
}

// Shared by the toggle_preview key action, both preview entries and the entry that closes the edit
// window, so all of them run the same toggle and none asks for a fixed state.
void Toggle_preview(f_tagmap& map) {
    map.M_popup_view_edit_item_content2_Click();
}

void Edit_content(f_tagmap& map) {
    map.edit_content();
}

// ESC: pending window messages run first; one of them may have closed the map already.
void Close_map(f_tagmap& map, int, Qt::KeyboardModifiers) {
    // QPointer turns null when the window is deleted. The reference alone could not show that, and
    // processEvents may run the code that deletes it.
    QPointer<f_tagmap> self(&map);
    QCoreApplication::processEvents();
    // The order of the tests matters: map is read only once self has shown that the window still
    // exists. VL_unloading covers a window that exists but is already going, so Close_window is
    // not started again for it.
    if (!self || map.VL_unloading) return;
    // The menu entry for closing calls Close_window directly and has neither this step nor the
    // event run before it.
    if (GLB_sound_playing) Stop_sound();
    map.Close_window();
}

void Open_current(f_tagmap& map, int, Qt::KeyboardModifiers modifiers) {
    // The current index is stored before the call, because opening may change it and the earlier
    // value would then be lost.
    map.VL_idx_before_click = map.idx();
    // The first flag is for Alt, the second for Control. Both have the same type, so swapping them
    // would compile unnoticed.
    map.Doppio_click_or_enter_su_pan(Exactly(modifiers, Qt::AltModifier), Exactly(modifiers, Qt::ControlModifier));
}
}  // namespace

// With below_top_map, collection maps and category maps both pass and the top map alone fails.
bool Enabled_on_map(Enabled_on rule, const Map_identity& map) {
    switch (rule) {
        case Enabled_on::every_map:
            return true;
        case Enabled_on::category_maps:
            return map.is_category_map();
        case Enabled_on::below_top_map:
            return !map.VL_is_top_map;
    }
    // Reached only by a value without a case, for instance an enumerator added later; such a rule
    // enables the entry on every map.
    return true;
}

// Each Map_entry handle occurs in exactly one row, which is what lets a handle identify its row; a
// second use would make it ambiguous. A command may occur more than once: table_view_of_this_map
// is run by an entry of the popup and by one of the operations menu.
const std::vector<Menu_row>& Map_menu_rows() {
    constexpr auto P = Map_menu::popup;
    constexpr auto Prefs = Map_menu::preferences;
    constexpr auto Ops = Map_menu::operations;
    constexpr auto Edit = Map_menu::edit_popup;
    constexpr auto Category = Enabled_on::category_maps;
    constexpr auto Below_top = Enabled_on::below_top_map;
    using C = Map_command;
    using E = Map_entry;
    // A row without a rule as its last argument is enabled on every map. The entries of the
    // operations menu carry no rule of their own; their submenu row is what limits them to maps
    // below the top one. So m_edit_content has none, while m_edit_tag_content, which runs the same
    // handler from the popup, is limited to category maps.
    static const std::vector<Menu_row> rows = {
        Own(P, E::open_item, "m_open_item", "", [](f_tagmap& m) { m.m_open_item_Click(); }),
        Separator(P, E::open_item_separator, "m_99988x"),
        Own(P, E::edit_tag_content, "m_edit_tag_content", "Edit/print content of selected tag (F10)", Edit_content,
            Category),
        Entry(P, E::sticky_note, "m_sticky_note", "Sticky note of current item", C::sticky_note, Category),
        Entry(P, E::table_view_of_this_map, "m_table_view_of_this_map", "Table view of this map and tag (SPACE)",
              C::table_view_of_this_map),
        Separator(P, E::separator_before_close, "m1111"),
        Own(P, E::close_map, "m_exit", "Close map (ESC)", [](f_tagmap& m) { m.Close_window(); }),
        Entry(P, E::rename_map, "m_change_topic_name", "Rename map (CTRL+F2)", C::rename_map, Below_top),
        Entry(P, E::insert_tag, "m_popup_add_item", "Insert item into map  (INS)                               ",
              C::insert_tag, Below_top),
        Entry(P, E::copy_items_from_another_map, "m_copy_items_from_another_map", "Copy items from another map",
              C::copy_items_from_another_map, Category),
        Entry(P, E::copy_items_to_clipboard, "m_copy_items_to_clipboard",
              "Copy items to clipboard (separated by comma)", C::copy_items_to_clipboard),
        Entry(P, E::delete_map, "m_delete_topic", "Delete map (CTRL+DEL)", C::delete_map, Below_top),
        Separator(P, E::separator_before_references, "m_88585"),
        Entry(P, E::insert_reference, "m_insert_reference_to_another_map", "Insert reference to another map (F8)",
              C::insert_reference, Below_top),
        Entry(P, E::reference_of_map_to_clipboard, "m_build_reference_to_this_map_and_copy_it_to_clipboard",
              "Build reference to this map and copy it to clipboard", C::reference_of_map_to_clipboard),
        Separator(P, E::separator_before_sort, "m11111124"),
        Entry(P, E::sort, "m_sort", "Sort tags alphabetically (F7)", C::sort),
        Entry(P, E::sort_by_date, "m_sort_by_date", "Sort tags by expiration date", C::sort_by_date),
        Separator(P, E::separator_before_start_map, "m6666"),
        Checkable(
            Entry(P, E::start_map, "m_set_map_as_default_map", "Set/unset this map as start map", C::set_start_map)),
        Separator(P, E::separator_before_print, "m77"),
        Entry(P, E::print_map, "m_export_map_to_wordpad", "Print map (export to text editor)",
              C::export_map_to_wordpad),
        Entry(P, E::white_back_colour, "m_set_black_and_white", "Set white back color for all items",
              C::set_black_and_white),
        Separator(P, E::separator_before_child_maps, "m8787"),
        Entry(P, E::open_child_maps, "m_open_all_child_maps", "Open all child maps", C::open_child_maps),
        Entry(P, E::close_child_maps, "m_close_all_child_maps", "Close all child maps", C::close_all_child_maps),
        Entry(P, E::open_parent_map, "m_open_parent_map", "Open parent map (CTL+UP)", C::open_parent_map, Below_top),
        Needs_referring_items(
            Entry(P, E::open_referring_maps, "m_open_referring_maps", "Open referring maps", C::open_referring_maps)),
        Separator(P, E::separator_before_random_views, "m099"),
        Entry(P, E::random_map_of_this_map, "m_random_view_of_his_map", "Random map view of this map",
              C::random_map_of_this_map),
        Entry(P, E::random_item_of_this_map, "m_random_item_of_this_map", "Random item view of this map",
              C::random_item_of_this_map),
        Entry(P, E::random_item_view_of_selected_tag, "m_random_item_view_of_selected_item",
              "Random item view of selected item", C::random_item_view_of_selected_tag),
        Separator(P, E::separator_after_random_views, "m_7766"),
        Entry(P, E::refresh_map, "m_refresh_topic", "Refresh map", C::refresh_map),
        Separator(P, E::separator_before_preferences, "m8"),

        Submenu(E::preferences, "m_map_preferences", "Preferences", Prefs),
        Checkable(Own(Prefs, E::preview_box, "M_popup_view_edit_item_content",
                      "Content preview box visible on/off (F9)", Toggle_preview)),
        Separator(Prefs),
        Entry(Prefs, E::number_of_columns, "M_change_nr_columns", "Number of columns (now 1)", C::change_nr_columns),
        Separator(Prefs),
        Checkable(Own(Prefs, E::auto_size, "m_auto_size", "Auto size on/off (F5)",
                      [](f_tagmap& m) { m.m_auto_size_Click(); })),
        Separator(Prefs),
        Checkable(Entry(Prefs, E::auto_open_child_maps, "m_auto_open_child_topics", "Auto open child maps on/off",
                        C::auto_open_child_maps)),
        Separator(Prefs),
        Checkable(Entry(Prefs, E::auto_selection, "m_auto", "Auto selection on/off", C::auto_selection)),
        Checkable(Entry(Prefs, E::random_selection, "m_random", "Random auto selection on/off", C::random_selection)),
        Checkable(Entry(Prefs, E::double_random_selection, "m_double_random_selection",
                        "Double random selection on/off", C::double_random_selection)),
        Entry(Prefs, E::selection_frequency, "m_change_frequency", "Frequency of auto selection...",
              C::change_frequency),

        Separator(P, E::separator_before_search, "mpppp"),
        Entry(P, E::search_in_collection, "m_search_in_this_collection",
              "Search in this collection and open table (F3) ", C::search_in_collection),
        Separator(P, E::separator_before_tag_operations, "m9900"),

        // Opening the tag's operations ends the automatic selection.
        Submenu(
            E::tag_operations, "m_operations_on_selected_item", "Operations on selected tag", Ops,
            [](f_tagmap& m) { m.m_operations_on_selected_item_Click(); }, Below_top),
        Entry(Ops, E::table_view_of_tag, "m_table_view_of_tag", "Table view of tag (SPACE)", C::table_view_of_this_map),
        Entry(Ops, E::random_map_of_category, "m_random_map_of_cat", "Random map of selected category (R)",
              C::random_map_of_cat),
        Entry(Ops, E::random_item_view_of_tag, "m_Randomitemviewofselecteditem", "Random item view of selected item",
              C::random_item_view_of_selected_tag),
        Entry(Ops, E::delete_tag, "m_popup_remove_item", "Delete tag (DEL or drop over background)                ",
              C::remove_tag),
        Entry(Ops, E::rename_tag, "m_popup_change_item_title", "Rename tag (F2)               ", C::rename_tag),
        Own(Ops, E::edit_content, "m_edit_content", "Edit content (F10)", Edit_content),
        Separator(Ops),
        Entry(Ops, E::link_to_file, "m_insert_link_to_a_file", "Insert/change link to file", C::insert_link_to_file),
        Entry(Ops, E::link_to_folder, "m_insert_link_to_directory", "Insert/change link to directory",
              C::insert_link_to_directory),
        Entry(Ops, E::maps_with_similar_tag, "m_show_other_topics_with_similar_item",
              "Show other maps with similar tag", C::show_other_maps_with_similar_tag),
        Separator(Ops),
        Entry(Ops, E::items_from_content, "m_Create_items_from_content",
              "Create referenced map with items from content of selected tag", C::create_items_from_content),
        Entry(Ops, E::reference_of_tag_to_clipboard, "m_build_reference_to_this_item_and_copy_it_to_clipboard",
              "Build reference to this item and copy it to clipboard", C::reference_of_item_to_clipboard),

        Hidden(Checkable(Own(P, E::preview_box_by_key, "M_popup_view_edit_item_content2",
                             "Content preview box visible on/off (F9)", Toggle_preview))),

        Own(Edit, E::close_edit_window, "m_close_edit_window", "Close edit window", Toggle_preview),
        Own(Edit, E::edit_content_from_box, "m_edit_contentx", "Edit content", Edit_content),
    };
    return rows;
}

// Returns the row of an action, or null for an action without one, such as pass_on, so the caller
// has to test the result. The pointer leads into the static table and may be kept.
const Key_command* Key_command_for(Map_key_action action) {
    using A = Map_key_action;
    using C = Map_command;
    // Each row fills one of two slots: a command, or empty braces followed by a handler. A handler
    // that is left out stays null by its default. Only Open_current reads the modifiers, and only
    // the arrow row reads the key.
    static const std::vector<Key_command> commands = {
        {A::popup_menu, {}, [](f_tagmap& m, int, Qt::KeyboardModifiers) { m.Show_popup(m.idx()); }},
        {A::set_columns, C::set_nr_columns},
        {A::random_item_view, C::random_item_view_of_selected_tag},
        {A::random_map_of_cat, C::random_map_of_cat},
        {A::table_view, C::table_view_of_this_map},
        {A::open_parent_map, C::open_parent_map},
        {A::insert_reference, C::insert_reference},
        {A::toggle_preview, {}, [](f_tagmap& m, int, Qt::KeyboardModifiers) { Toggle_preview(m); }},
        {A::edit_content, {}, [](f_tagmap& m, int, Qt::KeyboardModifiers) { Edit_content(m); }},
        {A::open_current, {}, Open_current},
        {A::close_map, {}, Close_map},
        {A::switch_next, {}, [](f_tagmap& m, int, Qt::KeyboardModifiers) { m.Switch_map_window(false); }},
        {A::switch_previous, {}, [](f_tagmap& m, int, Qt::KeyboardModifiers) { m.Switch_map_window(true); }},
        {A::rename_map, C::rename_map},
        {A::rename_tag, C::rename_tag},
        {A::auto_size, {}, [](f_tagmap& m, int, Qt::KeyboardModifiers) { m.m_auto_size_Click(); }},
        {A::help, {}, [](f_tagmap& m, int, Qt::KeyboardModifiers) { Show_help_topic(&m, kHelp_topic); }},
        {A::sort, C::sort},
        {A::search_collection, C::search_in_collection},
        {A::insert_tag, C::insert_tag},
        {A::remove_tag, C::remove_tag},
        {A::delete_map, C::delete_map},
        {A::home,
         {},
         [](f_tagmap& m, int, Qt::KeyboardModifiers) {
             // The time is set before Select_tag, so whatever the selection runs already finds the
             // new value.
             m.VL_last_click_time = Now();
             m.Select_tag(1);
         }},
        {A::end,
         {},
         [](f_tagmap& m, int, Qt::KeyboardModifiers) {
             m.VL_last_click_time = Now();
             // Tags are numbered from 1, so the count is also the index of the last one. Filler
             // cells that Load_items keeps in the count after a refresh are included, and this may
             // then ask for a filler.
             m.Select_tag(m.model.VL_nr_items);
         }},
        {A::arrow, {}, [](f_tagmap& m, int key, Qt::KeyboardModifiers) { m.Arrow_key(key); }},
    };
    // The first row with the action wins, so a second row for the same action would never run.
    const auto it =
        std::find_if(commands.begin(), commands.end(), [action](const Key_command& c) { return c.action == action; });
    return it == commands.end() ? nullptr : &*it;
}
