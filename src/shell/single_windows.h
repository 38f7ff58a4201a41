#pragma once

#include <QString>

#include "shell/view_requests.h"

struct Window_tables;

// The windows that exist once each. Every one is declared here once (its kind, its window name, the caption its
// menu entry gives it, where it opens and its loaded flag) and the rest of the program names it by its kind: the
// window manager records it, its opener opens it, commands find it. A window that takes a request binds the request
// to its kind with Single_window_of below; the others register a factory with Register_single_window
// (shell/view_registry.h).
enum class Single_kind {
    calendar,
    tree,
    pad,
    map_list,
    file_search,
    global_find,
    viewer_panel,
    thumbnails,
    tips,
    synchronisation,
    toolbar_preferences,
    create_map,
    print_calendar,
};
inline constexpr Single_kind kSingle_kinds[] = {
    Single_kind::calendar,
    Single_kind::tree,
    Single_kind::pad,
    Single_kind::map_list,
    Single_kind::file_search,
    Single_kind::global_find,
    Single_kind::viewer_panel,
    Single_kind::thumbnails,
    Single_kind::tips,
    Single_kind::synchronisation,
    Single_kind::toolbar_preferences,
    Single_kind::create_map,
    Single_kind::print_calendar,
};

struct Single_window_declaration {
    // The window name: what GLB_last_view records and what its stored geometry keys begin with.
    QString name;
    // The command as its menu entry or button names it; messages about the window use it.
    QString caption;
    // Opens inside the main window's area; otherwise it is a window of its own.
    bool mdi_child = true;
    // Its factory takes a request (Single_window_of); the others take nothing.
    bool takes_request = false;
    // The GLB_..._open flag that is set exactly while the window is loaded; nullptr for none.
    bool Window_tables::*loaded_flag = nullptr;
};
const Single_window_declaration& Single_declaration(Single_kind kind);
inline QString Single_window_name(Single_kind kind) {
    return Single_declaration(kind).name;
}

// The single windows that take a request: the request names its window.
template <class Request>
struct Single_window_of;
template <>
struct Single_window_of<Calendar_request> {
    static constexpr Single_kind kind = Single_kind::calendar;
};
template <>
struct Single_window_of<Tree_request> {
    static constexpr Single_kind kind = Single_kind::tree;
};
template <>
struct Single_window_of<Map_list_request> {
    static constexpr Single_kind kind = Single_kind::map_list;
};
