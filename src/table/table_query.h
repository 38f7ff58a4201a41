#pragma once

#include <QString>

// What a table takes from its opener when it loads and first fills.
struct Table_request {
    int collection_idx = 0;       // 45: all collections
    bool deadlines_mode = false;  // only the items with an expiry date
    QString find_text;            // goes into the collection, category, title and content boxes, joined by OR
    QString filter_cat;           // the category box
    QString filter_title;         // the title box
    qint64 item_to_select = 0;
    bool global_find = false;  // opened by the global search: the find text fills no box
};

// The filter boxes of a table; a box matches rows whose field contains its text (any letter case), the text's
// own "*", "?", "#" and "[" included.
struct Table_filter {
    QString any;  // collection, category, title or content
    QString collection;
    QString cat;
    QString title;
    QString content;
};

// The filter a new table starts with; "§new item§" as find text clears every box.
Table_filter Initial_filter(const Table_request& request);
// The table's query over repos for a collection (its current name) and its filters.
QString Table_sql(int collection_idx, const QString& collection_name, bool deadlines_mode, const Table_filter& filter);
