#pragma once

#include <QString>
#include <QtGlobal>

#include "shell/view_requests.h"

class Storm;

// What a random map's commands open in other windows. The default opens them through the window manager and the
// picture windows; tests install a recording one.
class Storm_views {
public:
    virtual ~Storm_views() = default;
    virtual void open_table(const QString& collection, const Table_request& request);
    virtual void open_map(const QString& reference);
    virtual void open_sticky_note(qint64 item_nr);
    virtual void open_picture(const QString& path);
};
// Installs views (nullptr restores the default); the caller keeps ownership.
void Set_storm_views(Storm_views* views);
Storm_views& Current_storm_views();

// The commands of the window menu and the tag menu. Each works on the map's state; the window repaints afterwards.
// Database and dialog errors other than a cancel are raised to the window, which shows them.

// "Arrange_sorted (F7)" and "Arrange unsorted (F8)": the first time in a run, in a map of text tags, a hint comes
// instead.
void m_arrange_Click(Storm& storm, bool sorted);
void m_auto_mode_Click(Storm& storm);
void m_position_change_Click(Storm& storm);
void m_color_change_Click(Storm& storm);
void m_focus_mode_Click(Storm& storm);
void m_show_content_Click(Storm& storm);
void m_transparent_tags_Click(Storm& storm);
void m_use_pictures_Click(Storm& storm);
void m_sound_Click(Storm& storm);
void m_change_picture_size_Click(Storm& storm);
void m_change_back_color_Click(Storm& storm);
void m_find_item_Click(Storm& storm);
void m_rename_tag_Click(Storm& storm);
void m_del_tag_Click(Storm& storm);
void m_table_view_of_tag_Click(Storm& storm, qint64 item_nr);
void m_map_view_of_tag_Click(Storm& storm);
void m_sticky_note_of_tag_Click(Storm& storm);
void m_show_image_Click(Storm& storm, int tag);

// Esc: silences a playing sound, else pauses the map, else asks to close it; true when the window is to close.
bool Escape_key(Storm& storm);
// The sounds end with the window: whatever plays, and this map's sound switch.
void Stop_sounds_of_closing_map(Storm& storm);
