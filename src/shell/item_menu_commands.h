#pragma once

#include <QtGlobal>

// The general menu's commands for sticky notes and random views.

// Asks for a title, writes a new sticky note (collection 1, category "Sticky notes") and opens it as a note.
// Returns the new item's number, 0 when nothing was written.
qint64 Create_sticky_note();
// Closes the windows that show an item as a sticky note; the notes stay in the database.
void Close_all_sticky_notes();

// Random items drawn from the collection of the view worked in last (items with an expiry date after the calendar).
void Random_item_from_last_view();
// A random map, or random items, of the pictures in a chosen folder; the last folder chosen is remembered.
void Random_map_from_pictures_in_folder();
void Random_items_from_pictures_in_folder();
