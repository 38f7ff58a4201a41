#pragma once

class f_tagmap;

// The map commands that hand a map's items to the core's text exports: "Print map (export to text editor)" and "Copy
// items to clipboard (separated by comma)". An error is shown and ends only the command.
void m_export_map_to_wordpad_Click(f_tagmap& map);
void m_copy_items_to_clipboard_Click(f_tagmap& map);
