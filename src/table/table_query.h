#pragma once

#include <QString>

#include "shell/view_requests.h"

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
