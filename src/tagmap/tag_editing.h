#pragma once

#include <QString>
#include <optional>

#include "core/items.h"

class QDateTime;
class f_tagmap;

// Editing the tags of a map: inserting, moving, writing back, removing and renaming. Every change to the database
// is one transaction, and the other views hear of it through the broadcast.

// The old and new map key of a category while the views refresh after its rename; empty otherwise.
extern QString GLB_rename_old;
extern QString GLB_rename_new;
// Every open view reads its items again after a rename of old_key to new_key; an open map of old_key takes the new
// key meanwhile.
void Announce_rename(const QString& old_key, const QString& new_key);

// The longest title or category the database keeps.
constexpr int kMax_title_length = 255;
// The message for a title that cannot be stored, or nullopt when it can.
std::optional<QString> Title_problem(const QString& title);
// "dd/mm/yy hh:nn:ss" with the regional date separator: the title of a new Journal entry.
QString Journal_time_stamp(const QDateTime& when);
// The position a new tag appended last moves to: right after the current tag.
int Insert_target(int current, int nr_items);

void Insert_tag(f_tagmap& map);
// The row behind a new item tag, appended last; its item number (0 when nothing was added).
qint64 Add_item(f_tagmap& map, const QString& title);
void Remove_tag(f_tagmap& map);
void Cambia_item_title(f_tagmap& map);
