#pragma once

#include <QString>
#include <QStringList>

class f_tagmap;

// References between maps: a map armed in one of two modes waits until another map is activated (or, for the
// reference mode, one of its tags is clicked); that map then completes the mode.
struct Map_link_state {
    int GLB_reference_waiting_map = 0;  // slot of the map waiting in insert-reference mode; 0: none
    int GLB_copy_waiting_map = 0;       // slot of the map waiting in copy-items mode; 0: none
};
extern Map_link_state g_map_links;
void Reset_map_link_state();
inline auto& GLB_reference_waiting_map = g_map_links.GLB_reference_waiting_map;
inline auto& GLB_copy_waiting_map = g_map_links.GLB_copy_waiting_map;

// The most rows "Show other maps with similar tag" lists.
constexpr int kMap_list_max = 1000;

void m_insert_reference_to_another_map_Click(f_tagmap& map);
void m_copy_items_from_another_map_Click(f_tagmap& map);
// Run in the map that is activated, gets the focus or has a tag clicked; true when a reference was inserted.
bool Complete_insert_reference(f_tagmap& map, const QString& reference_text);
// Run in the map that is activated: it is the map copied from. True when items were copied.
bool Complete_copy_items(f_tagmap& map);
void m_build_reference_to_this_map_and_copy_it_to_clipboard_Click(f_tagmap& map);
void m_build_reference_to_this_item_and_copy_it_to_clipboard_Click(f_tagmap& map);
void m_Create_items_from_content_Click(f_tagmap& map);
void m_show_other_topics_with_similar_item_Click(f_tagmap& map);

// The item references ("collection: cat.title") of the items titled title outside the map, at most kMap_list_max.
QStringList Other_maps_with_title(const QString& title, const QString& collection, const QString& cat);
