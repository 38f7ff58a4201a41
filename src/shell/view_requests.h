#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// What an opener hands a new view window, one struct per kind of view. The opener fills it, the kind's factory
// receives it, and the window keeps what it needs; nothing is left behind for the next window to pick up.

// The views that may be open several times, each kind in a slot table of its own.
enum class View_kind { tag_map, table, edit, random_map, random_item };
inline constexpr View_kind kView_kinds[] = {View_kind::tag_map, View_kind::table, View_kind::edit,
                                            View_kind::random_map, View_kind::random_item};
// The window name of each kind: what GLB_last_view records for it.
inline QString Window_name_of(View_kind kind) {
    switch (kind) {
        case View_kind::tag_map:
            return QStringLiteral("f_tagmap");
        case View_kind::table:
            return QStringLiteral("f_gentabx");
        case View_kind::edit:
            return QStringLiteral("f_edit");
        case View_kind::random_map:
            return QStringLiteral("f_storm");
        case View_kind::random_item:
            return QStringLiteral("f_random_item");
    }
    return QString();
}

// The find text that makes a new table start a new item.
inline const QString kNew_item = QStringLiteral("§new item§");
// The picture folder of a random view that takes its pictures from the image viewer's result list.
inline const QString kFrom_viewer_list = QStringLiteral("§from_f_start_list§");

struct Map_request {
    int slot = 0;           // GLB_map_slot_loading: the window's slot in the tag-map table
    QString reference;      // GLB_colcat: the map key, optionally followed by "." and an item title
    qint64 start_item = 0;  // GLB_start_item: an item to select when the key has no item part
};

struct Table_request {
    int collection_idx = 0;          // GLB_collection_idx; 45: all collections
    bool deadlines_mode = false;     // GLB_deadlines_mode: only the items with an expiry date
    QString find_text;               // GLB_find_text; kNew_item starts a new item
    QString filter_cat;              // GLB_filter_cat
    QString filter_title;            // GLB_filter_title
    qint64 item_to_select = 0;       // GLB_item_to_select
    bool global_find = false;        // GLB_table_mode = "global_find": opened by the global search
    bool add_on_open = false;        // GLB_add_on_open: start a new item when first activated
    bool request_find = false;       // GLB_table_request_find: press Find when first activated
    bool skip_first_action = false;  // GLB_table_skip_first_action: no find prompt when first activated
    // Once first activated, a new item holding this content is started, its title left to the user (a file search
    // links a file); empty: none.
    QString new_item_content;
};

struct Edit_request {
    int slot = 0;         // the editor slot
    qint64 item_nr = 0;   // GLB_edit_item_nr
    bool sticky = false;  // GLB_sticky_request: show the item as a sticky note
    // GLB_edit_init_title, GLB_edit_init_content: texts to show instead of the stored ones (a table's edit area hands
    // over what it shows, saved or not); used only with init_texts.
    bool init_texts = false;
    QString init_title;
    QString init_content;
};

struct Random_map_request {
    int slot = 0;
    QString sql;             // GLB_sql: the item set
    QString caption;         // GLB_random_view_caption
    int collection_idx = 0;  // GLB_collection_idx
    QString picture_folder;  // pictures instead of items (kFrom_viewer_list: the viewer's list)
};

struct Random_item_request {
    int slot = 0;
    QString sql;             // GLB_sql
    QString colcat;          // GLB_colcat: the map the set comes from
    int collection_idx = 0;  // GLB_collection_idx
    QString picture_folder;  // pictures instead of items
};

struct Calendar_request {
    qint64 item_to_select = 0;  // GLB_item_to_select
};

struct Tree_request {
    QString colcat;         // GLB_colcat: the map to show
    qint64 start_item = 0;  // GLB_start_item
};

struct Map_list_request {
    QString find_text;  // GLB_find_text: the text the map titles must contain ("" for all maps)
    // GLB_map_list: item references to show instead of the maps (the preset mode); empty for none.
    QStringList preset_list = {};
};
