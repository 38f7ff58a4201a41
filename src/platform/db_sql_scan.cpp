/*
 * Cuts an SQL text into tokens and judges from them whether a select can be updated. Scan_sql
 * walks the text once, dropping white space and comments, and gives each token its place and its
 * depth in parentheses, without checking that the SQL is valid. Examine_select looks only at these
 * tokens, comparing unquoted words at depth 0 with its keywords.
 */
#include "platform/db_sql_scan.h"

#include <QSet>

namespace dbi {

namespace {

bool Word_start(QChar c) {
    return c.isLetter() || c == '_';
}
bool Word_part(QChar c) {
    return c.isLetterOrNumber() || c == '_' || c == '$';
}

// Skips a comment starting at i; returns i unchanged when there is none.
qsizetype Skip_comment(const QString& s, qsizetype i) {
    if (s.mid(i, 2) == QLatin1String("--")) {
        while (i < s.size() && s[i] != '\n') ++i;
        return i;
    }
    if (s.mid(i, 2) == QLatin1String("/*")) {
        const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? s.size() : end + 2;
    }
    return i;
}

}  // namespace

std::vector<Sql_token> Scan_sql(const QString& s) {
    std::vector<Sql_token> out;
    int depth = 0;
    qsizetype i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype after_comment = Skip_comment(s, i);
        if (after_comment != i) {
            i = after_comment;
            continue;
        }
        // A symbol is one character long, so "<=" gives two tokens.
        Sql_token t{Sql_token::symbol, i, i + 1, depth, {}};
        if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const QChar close = c == '[' ? QChar(']') : c;
            qsizetype j = i + 1;
            while (j < s.size()) {
                if (s[j] == close) {
                    // A doubled quote stands for one inside the literal: 'it''s' is a single token
                    // from 0 to 7. Square brackets have no such doubling.
                    if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            t.type = c == '\'' ? Sql_token::string : Sql_token::quoted_name;
            // An unclosed quote leaves j at the end of the text, and the minimum keeps the token
            // inside it.
            t.end = std::min(j + 1, s.size());
        } else if (Word_start(c)) {
            qsizetype j = i;
            while (j < s.size() && Word_part(s[j])) ++j;
            t.type = Sql_token::word;
            t.end = j;
            t.text = s.mid(i, j - i).toLower();
        } else if (c.isDigit() || (c == '.' && i + 1 < s.size() && s[i + 1].isDigit())) {
            // Letters are taken in for forms such as 0x1F and 1e5; 1e-5 falls into three tokens.
            qsizetype j = i;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == '.')) ++j;
            t.type = Sql_token::number;
            t.end = j;
        } else if (c == '?' || c == ':' || c == '@' || c == '$') {
            qsizetype j = i + 1;
            while (j < s.size() && Word_part(s[j])) ++j;
            t.type = Sql_token::parameter;
            t.end = j;
        } else {
            t.text = QString(c);
            // The token took its depth before this, so both parentheses of a pair carry the outer
            // depth: in "count(a)" only the a has depth 1.
            if (c == '(') ++depth;
            if (c == ')') {
                --depth;
                t.depth = depth;
            }
        }
        out.push_back(t);
        i = t.end;
    }
    return out;
}

Select_shape Examine_select(const QString& sql) {
    Select_shape shape;
    const auto tokens = Scan_sql(sql);
    if (tokens.size() == 1 && (tokens[0].type == Sql_token::word || tokens[0].type == Sql_token::quoted_name)) {
        shape.single_name = true;
        shape.can_update = true;
        return shape;
    }
    if (tokens.empty() || tokens[0].type != Sql_token::word || tokens[0].text != QLatin1String("select")) return shape;
    shape.is_select = true;
    shape.after_select = tokens[0].end;
    static const QSet<QString> kBlocking = {"distinct", "group", "union", "intersect", "except", "having"};
    static const QSet<QString> kAggregates = {"count", "sum", "total", "avg", "min", "max", "group_concat"};
    shape.can_update = true;
    for (size_t k = 1; k < tokens.size(); ++k) {
        const Sql_token& t = tokens[k];
        // Words in parentheses are passed over, so a subquery in a where clause does not block
        // updating.
        if (t.depth != 0 || t.type != Sql_token::word) continue;
        if (kBlocking.contains(t.text)) shape.can_update = false;
        if (t.text == QLatin1String("select")) shape.can_update = false;
        // The parenthesis must follow, so a column merely named total does not count as an
        // aggregate.
        if (kAggregates.contains(t.text) && k + 1 < tokens.size() && tokens[k + 1].text == QLatin1String("("))
            shape.can_update = false;
    }
    return shape;
}

}  // namespace dbi
