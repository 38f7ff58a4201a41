#pragma once

// A small reader of SQL texts that knows where literals, quoted names and comments are, so that looking at the
// structure of a query never mistakes the inside of a literal for SQL.

#include <QString>
#include <vector>

namespace dbi {

struct Sql_token {
    enum Type { word, string, quoted_name, number, symbol, parameter } type;
    qsizetype begin = 0;
    qsizetype end = 0;  // one past the last character
    int depth = 0;      // parentheses around the token
    QString text;       // words in lower case; symbols as written
};

std::vector<Sql_token> Scan_sql(const QString& sql);

// What a select lets its record set do.
struct Select_shape {
    bool is_select = false;
    bool single_name = false;     // the whole text is one table name
    bool can_update = false;      // no distinct, grouping, set operation or aggregate at the top level
    qsizetype after_select = -1;  // where a column can be put at the front of the select list
};
Select_shape Examine_select(const QString& sql);

}  // namespace dbi
