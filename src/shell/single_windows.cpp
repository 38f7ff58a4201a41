/*
 * Maps each Single_kind to one fixed declaration, which the code handling single windows reads for
 * the window's name, caption, placement, request use and loaded flag. The declarations are
 * function statics, built together on the first call whatever kind is asked for, and the reference
 * handed out stays valid until the program ends. A new kind needs an enumerator, an entry in
 * kSingle_kinds, a declaration and a case here; the compiler does not tie the four together.
 */
#include "shell/single_windows.h"

#include "shell/window_slots.h"

const Single_window_declaration& Single_declaration(Single_kind kind) {
    using W = Window_tables;
    // The initialisers are positional: name, caption, mdi_child, takes_request, loaded_flag. The
    // flag is a pointer to member, so it says which flag to use without needing a Window_tables
    // object. takes_request is true for exactly the kinds that have a Single_window_of
    // specialisation.
    static const Single_window_declaration calendar{"f_calendar", "Calendar", true, true, &W::GLB_calendar_open};
    static const Single_window_declaration tree{"f_tree", "Tree view", true, true, &W::GLB_tree_open};
    static const Single_window_declaration pad{"f_pad", "Pad", true, false, &W::GLB_pad_open};
    static const Single_window_declaration map_list{"f_list", "Map list", true, true, &W::GLB_list_open};
    static const Single_window_declaration file_search{"f_file_search", "File search", true, false,
                                                       &W::GLB_file_search_open};
    static const Single_window_declaration global_find{"f_global_find", "Global search", true, false,
                                                       &W::GLB_global_find_open};
    // The image viewer also runs without the main window: its panel and thumbnail sheet are windows of their own.
    static const Single_window_declaration viewer_panel{"f_start", "Image viewer", false, false,
                                                        &W::GLB_viewer_panel_open};
    // A null flag means no loaded state is kept, so loaded_flag must be tested before it is
    // applied to a Window_tables.
    static const Single_window_declaration thumbnails{"f_provini", "Thumbnails", false, false, nullptr};
    static const Single_window_declaration tips{"f_tip", "Tips", true, false, nullptr};
    static const Single_window_declaration synchronisation{"f_sync", "Synchronize local database with foreign database",
                                                           true, false, nullptr};
    static const Single_window_declaration toolbar_preferences{"f_config", "Toolbar and collections", false, false,
                                                               nullptr};
    static const Single_window_declaration create_map{"f_create_map", "Open or create map", true, false, nullptr};
    static const Single_window_declaration print_calendar{"f_print_calendar", "Print calendar", true, false, nullptr};
    switch (kind) {
        case Single_kind::calendar:
            return calendar;
        case Single_kind::tree:
            return tree;
        case Single_kind::pad:
            return pad;
        case Single_kind::map_list:
            return map_list;
        case Single_kind::file_search:
            return file_search;
        case Single_kind::global_find:
            return global_find;
        case Single_kind::viewer_panel:
            return viewer_panel;
        case Single_kind::thumbnails:
            return thumbnails;
        case Single_kind::tips:
            return tips;
        case Single_kind::synchronisation:
            return synchronisation;
        case Single_kind::toolbar_preferences:
            return toolbar_preferences;
        case Single_kind::create_map:
            return create_map;
        case Single_kind::print_calendar:
            return print_calendar;
    }
    // Reached only by a value that no case lists; a reference has to be returned, so the
    // calendar's stands in.
    return calendar;
}
