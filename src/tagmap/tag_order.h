#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class f_tagmap;

// Orders a list by exchanging neighbours: the scan stops at the first position j where swap_needed(j, j + 1) holds,
// exchanges the two and starts again, until a whole scan finds nothing. Ties never move, and a rule that refuses
// some exchanges (a filler that must not move left) is kept exactly. Positions before the last exchange hold no
// pair to exchange, so each scan goes on from just before it: the same result in quadratic time.
template <typename T, typename Swap_needed>
void Exchange_sort(std::vector<T>& items, Swap_needed swap_needed) {
    std::size_t j = 0;
    while (j + 1 < items.size()) {
        if (swap_needed(items[j], items[j + 1])) {
            std::swap(items[j], items[j + 1]);
            j = j > 0 ? j - 1 : 0;
        } else {
            ++j;
        }
    }
}

// The alphabetical order of tags by what their buttons show: without regard to case in the system's collation; a
// tag captioned "-" never moves left.
struct Sort_entry {
    QString caption;
    QDateTime date;  // the expiry date; invalid for none
    int tag = 0;     // its position before the sort
};
void Sort_by_caption(std::vector<Sort_entry>& entries);
// By expiry date; a pair with an empty date stays as it is.
void Sort_by_date(std::vector<Sort_entry>& entries);

void m_sort_Click(f_tagmap& map);
void Sort_tags_by_date(f_tagmap& map);
void Set_nr_columns(f_tagmap& map, int n);
void M_change_nr_columns_Click(f_tagmap& map);
void m_set_black_and_white_Click(f_tagmap& map);
void m_set_map_as_default_map_Click(f_tagmap& map);
