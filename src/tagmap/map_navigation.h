#pragma once

#include <QList>
#include <QString>
#include <utility>

#include "shell/view_requests.h"

class f_tagmap;

// What the navigation commands of a map ask of the window manager; the default goes to the shell's openers, tests
// install their own.
class Map_views {
public:
    virtual ~Map_views() = default;
    // A tag map, always as a map, whatever the collection prefers; an open map of the same key is replaced.
    virtual void open_map(const QString& reference, qint64 start_item = 0);
    virtual void open_top_map();
    virtual void open_table(const Table_request& request);
    virtual void open_random_map(const Random_map_request& request);
    virtual void open_random_items(const Random_item_request& request);
    virtual void open_sticky_note(qint64 item_nr);
    // The open tag maps: slot and map key.
    virtual QList<std::pair<int, QString>> open_maps() const;
    virtual void close_map(int slot);
};
void Set_map_views(Map_views* views);
Map_views& Current_map_views();

// The SQL of all rows of a collection, the collection quoted.
QString Rows_of_collection_sql(const QString& collection);
QString Rows_of_category_sql(const QString& collection, const QString& cat);

// The map keys that "Open all child maps" would open and "Close all child maps" closes, in tag order. exists tells
// whether a key has items (Map_exists with an exact category).
QStringList Child_map_keys(const f_tagmap& map, bool only_existing);
// The map keys a "Close all child maps" compares with: references carrying an item part match none.
QStringList Child_map_keys_to_close(const f_tagmap& map);

void Open_parent_map(f_tagmap& map);
// Opens the child maps; a map already being opened by the same chain of openings is passed over, so maps that
// refer to each other open once each.
void Open_child_maps(f_tagmap& map);
void m_close_all_child_maps_Click(f_tagmap& map);
void m_open_referring_maps_Click(f_tagmap& map);
void m_random_item_of_this_map_Click(f_tagmap& map);
void m_random_view_of_his_map_Click(f_tagmap& map);
void m_random_map_of_cat_Click(f_tagmap& map);
void Random_item_view_of_selected_tag(f_tagmap& map);
void m_table_view_of_this_map_Click(f_tagmap& map);
void m_search_in_this_collection_Click(f_tagmap& map);
void m_sticky_note_Click(f_tagmap& map);
void M_refresh_topic_Click(f_tagmap& map);
