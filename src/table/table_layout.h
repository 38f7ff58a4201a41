#pragma once

#include <array>

#include "table/table_columns.h"

// The controls of a table window that the layout places.
enum class Ctl {
    grid,
    fra_filters,
    lab_filters,
    t_filter_collection,
    look_filter_collection,
    t_filter_cat,
    look_filter_cat,
    t_filter_mark,
    t_filter_id,
    t_filter_date_ref,
    t_filter_title,
    t_filter_content,
    b_clear,
    fra_andor,
    fra_edit,
    lab_collection,
    t_collection,
    look_collection,
    lab_cat,
    t_cat,
    look_cat,
    lab_mark,
    t_mark,
    lab_id,
    t_item_id,
    lab_date_ref,
    t_date_ref,
    lab_title,
    t_item_title,
    lab_date_exp,
    t_date_exp,
    lab_date_rem,
    t_date_rem,
    lab_content,
    t_item_content,
    b_browse,
    b_browse_dir,
    b_add,
    b_edit,
    b_save,
    b_delete,
    b_zoom,
    b_find,
    b_storm,
    b_exit,
    List1,
    pic_adjust,
    count
};
constexpr size_t kCtl_count = static_cast<size_t>(Ctl::count);

// A control's place in twips, relative to its container (the filter row and the edit area hold theirs).
struct Ctl_rect {
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

struct Table_layout_input {
    double width = 0, height = 0;  // the window's outer size, within its limits
    int extra_width = 0, extra_height = 0, nonclient_width = 120, nonclient_height = 405;
    Table_setup setup;
    bool storm_visible = false;
    // Widths of the labels (from their captions) and of the three date pickers; other entries are ignored.
    std::array<double, kCtl_count> given_width{};
    // The least widths that show the widest value of a column or a box whole at the font in use: columns that the
    // layout shows by itself are given at least theirs, and the Id and mark fields of the edit area theirs; for the
    // title and content filters, the width of a typed word, which they keep at every size; for the buttons, the
    // width that shows their captions whole.
    Column_widths least_column{};
    std::array<double, kCtl_count> least_width{};
    bool minimized = false;
};

struct Table_layout_result {
    bool laid_out = false;  // false for a minimised window
    std::array<Ctl_rect, kCtl_count> at{};
    Grid_columns columns;             // after the layout's corrections
    bool title_font_bold_12 = false;  // Contacts: title and content in 12-point bold
    const Ctl_rect& operator[](Ctl c) const { return at[static_cast<size_t>(c)]; }
};

// Places every control of a table window for its size, its columns and its collection; hides narrow columns and
// swaps the sequence column for the reference date as the table's rules say. No data is read.
Table_layout_result Table_layout(const Table_layout_input& in, Grid_columns columns);
