#pragma once

#include <QString>

#include "table/table_columns.h"
#include "table/table_layout.h"

class QFontMetrics;
class QHeaderView;
class QLineEdit;
class QTableView;

// The widest texts a key column holds, at a font: an Id of four digits and a letter, and a date with its time in the
// form the grid writes dates. Digits are the font's widest digit.
QString Widest_id_text(const QFontMetrics& metrics);
QString Widest_date_text(const QFontMetrics& metrics);
// The digits of a row count, each the widest digit: what the row numbers need.
QString Widest_row_number(const QFontMetrics& metrics, qint64 rows);

// Pixels a grid cell, a header section and a line edit need to show a text whole, with their style's margins.
int Cell_width_px(const QTableView* grid, const QString& text);
int Header_width_px(const QHeaderView* header, const QString& text);
int Box_width_px(const QLineEdit* box, const QString& text);

// The least widths of the grid's key columns (twips) at the grid's font: the Id, the mark's caption and the three
// date columns; a column at least as wide as its caption (and the sort mark after it).
Column_widths Least_column_widths(const QTableView* grid, const Table_setup& setup);
