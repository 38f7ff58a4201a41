#pragma once

#include <QString>

#include "table/sql_part.h"

// The condition a filter box's text stands for on one field ("repos.cat"): its terms, split at the words " and " and
// " or " (any letter case, a blank on each side) and at parentheses, each become `field like ?` with the bound
// pattern "*term*": "*", "?", "#" and "[...]" inside a term match as like's pattern characters, yet the term stays a
// bound value, so it only ever narrows the rows. "and" binds closer than "or". Empty
// for a text without a term. Whatever the text holds, the result is a well-formed condition on that field alone: a
// closing parenthesis without its opening one is dropped, an unclosed group ends with the text, an operator without
// a term on one side is dropped, and two groups or terms side by side are joined by "and". A text without any
// " and " or " or " is one term, parentheses included, so "(R)" looks for those three characters. A text with more
// than 100 parentheses open at once or more than 200 terms raises App_error (3001) with a message for the user.
Sql_part Filter_to_sql(const QString& field, const QString& text);
