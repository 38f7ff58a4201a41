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

struct Menu_row {
    Map_menu menu = Map_menu::popup;  // the menu the row goes into
    Menu_row_kind kind = Menu_row_kind::entry;
    QString name;  // object name and key of menu_action(); empty for an unnamed separator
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
