/*
 * Turns the text of a filter box into an SQL condition in three steps. Tokens() cuts the text into
 * terms, parentheses and operators, Parser builds a binary tree from them, and Emit() writes the
 * tree out with the terms as bound values. Malformed input is repaired on the way, in Tokens() and
 * in Parser, so Emit() can rely on every operator node having two children. Parser also enforces
 * the size limits, so an oversized filter throws before any SQL is written.
 */
#include "table/filter_sql.h"

#include <memory>
#include <vector>

#include "platform/app_error.h"
#include "platform/db_engine.h"

namespace {

enum class Tok { term, open, close, op_and, op_or };

struct Token {
    Tok kind;
    // Filled for terms only.
    QString text;
};

// The blanks belong to the operator, so a word such as "sand" is not split.
const QString kAnd = QStringLiteral(" and ");
const QString kOr = QStringLiteral(" or ");

void Add_term(std::vector<Token>& out, const QString& piece) {
    const QString t = piece.trimmed();
    if (!t.isEmpty()) out.push_back({Tok::term, t});
}

std::vector<Token> Tokens(const QString& text) {
    std::vector<Token> out;
    if (!text.contains(kAnd, Qt::CaseInsensitive) && !text.contains(kOr, Qt::CaseInsensitive)) {
        Add_term(out, text);
        return out;
    }
    struct Found {
        Tok kind;
        qsizetype length;
        qsizetype at = -2;  // -2: not looked for yet
    };
    Found candidates[] = {{Tok::open, 1}, {Tok::close, 1}, {Tok::op_and, kAnd.size()}, {Tok::op_or, kOr.size()}};
    const auto next = [&text](const Found& f, qsizetype from) {
        switch (f.kind) {
            case Tok::open:
                return text.indexOf('(', from);
            case Tok::close:
                return text.indexOf(')', from);
            case Tok::op_and:
                return text.indexOf(kAnd, from, Qt::CaseInsensitive);
            default:
                return text.indexOf(kOr, from, Qt::CaseInsensitive);
        }
    };
    qsizetype pos = 0;
    while (pos < text.size()) {
        // Each kind's next place is looked for again only once the scan has passed it, so that a long text is read
        // once, not once per token.
        const Found* nearest = nullptr;
        for (Found& f : candidates) {
            // A place before pos is stale and looked for again; -1 means that none is left, and
            // that kind is not searched for any more.
            if (f.at == -2 || (f.at >= 0 && f.at < pos)) f.at = next(f, pos);
            if (f.at >= 0 && (!nearest || f.at < nearest->at)) nearest = &f;
        }
        if (!nearest) {
            Add_term(out, text.mid(pos));
            break;
        }
        Add_term(out, text.mid(pos, nearest->at - pos));
        out.push_back({nearest->kind, {}});
        // An operator's trailing blank may start the next operator ("a and or b").
        pos = nearest->at + nearest->length - (nearest->kind == Tok::op_and || nearest->kind == Tok::op_or ? 1 : 0);
    }
    // A closing parenthesis without an opening one before it would end the field's group early: it is dropped.
    std::vector<Token> balanced;
    int depth = 0;
    for (Token& t : out) {
        if (t.kind == Tok::open) ++depth;
        if (t.kind == Tok::close) {
            if (depth == 0) continue;
            --depth;
        }
        balanced.push_back(std::move(t));
    }
    return balanced;
}

struct Node {
    Tok kind;  // term, op_and or op_or
    QString term;
    std::unique_ptr<Node> left, right;
};
using Node_ptr = std::unique_ptr<Node>;

// Joins two conditions, either of which may be null; the other is then returned alone and the
// operator vanishes. In "x and or y" the "and" finds no right side and leaves x, so the result is
// x or y.
Node_ptr Combine(Tok op, Node_ptr left, Node_ptr right) {
    if (!left) return right;
    if (!right) return left;
    auto n = std::make_unique<Node>();
    n->kind = op;
    n->left = std::move(left);
    n->right = std::move(right);
    return n;
}

// More than a person types: a pasted text beyond these gets a message, not a recursion as deep as the text.
constexpr int kMost_open_groups = 100;
constexpr int kMost_terms = 200;

[[noreturn]] void Refuse_filter() {
    throw App_error(
        Db_err::invalid_argument,
        QStringLiteral("The filter holds more than %1 parentheses open at once or more than %2 terms, so it "
                       "was not applied. Shorten it.")
            .arg(kMost_open_groups)
            .arg(kMost_terms));
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    Node_ptr parse_all() {
        Node_ptr result;
        while (i_ < t_.size()) {
            const size_t before = i_;
            result = Combine(Tok::op_and, std::move(result), parse_or());
            if (i_ == before) ++i_;  // a token no rule takes is skipped
        }
        return result;
    }

private:
    bool at(Tok k) const { return i_ < t_.size() && t_[i_].kind == k; }

    // Takes whole "and" chains as operands, which makes "a or b and c" mean a or (b and c).
    Node_ptr parse_or() {
        Node_ptr left = parse_and();
        while (at(Tok::op_or)) {
            ++i_;
            left = Combine(Tok::op_or, std::move(left), parse_and());
        }
        return left;
    }

    Node_ptr parse_and() {
        Node_ptr left = parse_primary();
        for (;;) {
            if (at(Tok::op_and)) {
                ++i_;
                left = Combine(Tok::op_and, std::move(left), parse_primary());
            } else if (at(Tok::term) || at(Tok::open)) {
                // Neighbours without an operator: "a (b or c)" is read as a and (b or c).
                left = Combine(Tok::op_and, std::move(left), parse_primary());
            } else {
                return left;
            }
        }
    }

    // Returns null without consuming anything at an operator, a closing parenthesis or the end;
    // the callers deal with that token.
    Node_ptr parse_primary() {
        if (at(Tok::term)) {
            // Counted over the whole text. A chain of terms grows the tree to the left, one level
            // per term, so this also bounds how deep Emit() recurses.
            if (++terms_ > kMost_terms) Refuse_filter();
            auto n = std::make_unique<Node>();
            n->kind = Tok::term;
            n->term = t_[i_++].text;
            return n;
        }
        if (at(Tok::open)) {
            ++i_;
            // Measures nesting, not the number of groups: the count drops again when a group ends,
            // so groups side by side do not add up.
            if (++open_groups_ > kMost_open_groups) Refuse_filter();
            Node_ptr inner = parse_or();
            while (i_ < t_.size() && !at(Tok::close)) {
                const size_t before = i_;
                inner = Combine(Tok::op_and, std::move(inner), parse_or());
                if (i_ == before) ++i_;
            }
            if (at(Tok::close)) ++i_;
            --open_groups_;
            return inner;
        }
        return nullptr;
    }

    std::vector<Token> t_;
    size_t i_ = 0;
    int open_groups_ = 0;
    int terms_ = 0;
};

// For the field repos.cat, "a or b" becomes ( repos.cat like ? or repos.cat like ? ) with the
// values *a* and *b*. The field goes into the statement as text, so it must be a column name from
// the code, not typed input.
void Emit(const Node& n, const QString& field, Sql_part& out) {
    if (n.kind == Tok::term) {
        out.add(' ' + field + " like ");
        out.add_value('*' + n.term + '*');
        out.add(" ");
        return;
    }
    out.add(" ( ");
    Emit(*n.left, field, out);
    out.add(n.kind == Tok::op_and ? " and " : " or ");
    Emit(*n.right, field, out);
    out.add(" ) ");
}

}  // namespace

Sql_part Filter_to_sql(const QString& field, const QString& text) {
    Sql_part out;
    Parser parser(Tokens(text));
    const Node_ptr root = parser.parse_all();
    if (root) Emit(*root, field, out);
    return out;
}
