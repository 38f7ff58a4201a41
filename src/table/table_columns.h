#pragma once

#include <QString>
#include <array>
#include <functional>
#include <optional>

#include "table/table_query.h"

// A grid column as the table's rules see it: its width in twips and whether it is shown.
struct Grid_column {
    double width = 0;
    bool visible = true;
    bool right_aligned = false;
};
using Grid_columns = std::array<Grid_column, kTable_columns>;
// Per column, in twips: the least width that shows its widest value whole at the font in use (0: no least width).
using Column_widths = std::array<double, kTable_columns>;

// The gen_params key of a column's width ("f_gentabx_7_col_3_width") and of the window's geometry ("f_gentabx_7").
QString Column_width_key(int collection_idx, int column);
QString Table_position_prefix(int collection_idx);

// The widths and visibility a window's columns take: the stored width of each column (`stored` answers the text of
// its key, or nothing), else the collection's default; hidden are the item number and the sequence, the collection
// outside the all-collections table, the Id and reference date where the collection has none (unless a width was
// stored), and every column of 150 twips or less. A default is widened to the column's least width; a stored width
// is the user's and stays as it is.
Grid_columns Apply_column_rules(const Table_setup& setup, const Grid_columns& current,
                                const std::function<std::optional<QString>(const QString&)>& stored,
                                const Column_widths& least = {});
// The widths to store for columns 1 to last_col: "0" for a hidden column.
std::array<QString, kTable_columns> Column_widths_to_store(const Table_setup& setup, const Grid_columns& columns);
// The captions of the two date columns for their widths.
QString Expiry_caption(double width);
QString Remind_caption(double width);

// The size limits of a table window (twips); applied only while neither it nor the main window is minimised or
// maximised.
struct Size_limits {
    double main_width = 0, main_height = 0, toolbar_height = 0;
};
void Limit_table_size(double& width, double& height, const Size_limits& limits);
// A stored top or left: above 45000 (or negative) reads as 0.
double Stored_edge(double value);
// The number a stored text begins with; 0 when it begins with none.
double Stored_number(const QString& text);

// The captions a collection gives its grid columns and the labels of its edit area.
struct Table_captions {
    std::array<QString, kTable_columns> column;
    QString lab_title, lab_content, lab_date_ref;
};
Table_captions Collection_captions(int collection_idx);
