#pragma once

#include <QString>

class f_ghost;

// The general menu's preference commands. Each changes one preference, stores it and applies it at once where the
// running program depends on it.

// Builds the toolbar, the collection submenus and the edition's menu entries anew from the stored preferences, in
// the open main window: the views stay open.
void Refresh_toolbar_and_menus();
// Shows the main window's background colour and picture as the preferences now hold them.
void Apply_background();

// The switches.
void m_allow_automatic_changes_Click();
void m_show_toolbar_Click();
void m_large_toolbar_Click();
void m_open_start_map_at_startup_Click();
void m_Presence_of_similar_item_indicator_Click();
void m_mind_management_functions_Click();
void m_skip_login_Click();
void m_sounds_Click();
void m_mdiform_minimum_size_Click();

// The values.
void Change_auto_dial_prefix();
// Cancel in the colour dialog keeps the colour the window had.
void Change_back_color();
void Set_change_background_image();
void Set_special_sound(const QString& sound_id, const QString& purpose);
void Explain_start_map();
