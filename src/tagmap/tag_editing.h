#pragma once

#include <QString>
#include <optional>

#include "core/items.h"
#include "tagmap/tagmap_state.h"

class QDateTime;
class f_tagmap;

// Editing the tags of a map: inserting, moving, writing back, removing and renaming. Every change to the database
// is one transaction, and the other views hear of it through the broadcast.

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
