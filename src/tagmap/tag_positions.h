#pragma once

class Map_model;
class f_tagmap;

// Writing a map's order back: the positions of its item tags in repos.seq ("001", "002", ...) and, on a collection
// map, the order of its categories in cat_seq.

// Writes the title, content and position of every item tag whose stored values differ. Only the columns that differ
// are written, so that dates or marks changed by another window since this map loaded are kept; a tag whose row has
// gone is skipped (the map is stale and its next refresh drops it).
struct Save_result {
    int written = 0;  // rows written
    int missing = 0;  // tags whose row has gone
};
Save_result Save_map_items(f_tagmap& map);
// The position of every tag of a collection map in cat_seq; fillers get no row.
void Save_map_cat_seq(f_tagmap& map);
// The tag at from takes position to, the tags between shift by one; the order is saved, the map laid out again and
// the moved tag selected. Nothing happens for positions outside 1..VL_nr_items.
void Move_map_tag(f_tagmap& map, int from, int to);
// The same in the tags alone: nothing is written or laid out.
void Move_tag_in_vectors(Map_model& model, int from, int to);
