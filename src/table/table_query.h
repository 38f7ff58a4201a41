#pragma once

#include <QDate>
#include <QString>
#include <array>

#include "table/sql_part.h"

// Grid columns, in the order of the table's select list.
enum Table_column {
    col_item_nr = 0,
    col_collection = 1,
    col_cat = 2,
    col_mark = 3,
    col_item_id = 4,
    col_seq = 5,
    col_date_ref = 6,
    col_item_title = 7,
    col_item_content = 8,
    col_date_expiry = 9,
    col_date_remind = 10,
};
constexpr int kTable_columns = 11;

// What a table window's query depends on besides its filter boxes; set when the window loads.
struct Table_setup {
    int collection_idx = 0;  // 1..45
    QString collection_name;
    bool all_collections = false;  // collection 45
    bool date_columns = false;     // collections 1, 44 and 45: the two date columns
    int last_col = 8;              // 10 with the date columns
    // The file has the index of the tables' orders and filters (repos_table_keys; a file that could not be upgraded
    // lacks it), which the key query then reads alone.
    bool keys_index = true;
    // The file keeps each title's place in the alphabet (repos_fold.title_order, Title_order_usable), by which titles
    // sort; a file without it sorts them by the column's own comparison.
    bool letters_order = true;
};
Table_setup Make_table_setup(int collection_idx, const QString& collection_name);

// The sort a new window starts with: column and the direction of each column ("", "ASC" or "DESC").
struct Table_sort {
    int sort_col = 2;
    std::array<QString, kTable_columns> sort_dir;
};
Table_sort Default_sort(int collection_idx);
// A header click: the column becomes the sort column and its direction turns "ASC" into "DESC", anything else
// into "ASC". The item number and sequence columns never sort.
bool Header_click(Table_sort& sort, int column);

// The filter row.
struct Table_filters {
    QString mark, collection, cat, item_id, title, content, date_ref;
    bool use_or = true;  // o_or selected; o_and otherwise
    bool scheduled_mode = false;
};

// The date a filter box's text stands for; invalid when the text is no date (the 31st of February included).
QDate Filter_date(const QString& text);

struct Table_query {
    Sql_part where_clause;              // the filter conditions alone, without "where"
    Sql_part sql;                       // the whole query of the window: select list, conditions and ordering
    Sql_part key_sql;                   // the same rows in the same order, item numbers only
    Sql_part numeric_fallback_key_sql;  // key_sql without the val() rewrite of the ordering
    bool has_numeric_rewrite = false;
};

// The select list with the join over cat_seq that orders categories, as the window's grid shows it.
QString Table_select_list(const Table_setup& setup);
// The window's collection condition, " where 1=1 " for all collections; content_limit adds the exclusion of
// contents longer than 1096 characters.
Sql_part Table_base_where(const Table_setup& setup, bool content_limit);
Table_query Build_table_query(const Table_setup& setup, const Table_filters& filters, const Table_sort& sort,
                              bool content_limit);
// The rows of some items for the grid: the columns of the select list, a content cut to what a cell shows.
QString Table_rows_sql(const Table_setup& setup, int item_count);
constexpr int kContent_shown = 2000;
