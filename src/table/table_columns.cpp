/*
 * Decides how a table looks for its collection: column widths in twips, visibility, alignment,
 * captions and window size. Widths arrive as stored texts through a callback keyed by collection
 * and column, with a table of defaults behind them. On the way back a hidden column is stored as
 * "0", which the next reading hides again because it is below the least visible width.
 */
#include "table/table_columns.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
struct Column_rule {
    double default_width;
    bool right;
};
// Indexed by column number, so the entries must keep the order of the columns.
constexpr Column_rule kRules[kTable_columns] = {{0, false},    {1300, false}, {1500, false}, {450, false},
                                                {300, true},   {0, false},    {450, false},  {2200, false},
                                                {1500, false}, {800, false},  {800, false}};

// Asked only when no width is stored; a stored width shows the column in whatever collection.
bool Shown_by_default(const Table_setup& s, int column) {
    switch (column) {
        case col_item_id:
            return s.all_collections || s.collection_idx == 7 || s.collection_idx == 8;
        case col_date_ref:
            return s.all_collections || s.collection_idx == 6 || s.collection_idx == 44;
        default:
            return true;
    }
}
}  // namespace

QString Column_width_key(int collection_idx, int column) {
    return QStringLiteral("f_gentabx_%1_col_%2_width").arg(collection_idx).arg(column);
}

QString Table_position_prefix(int collection_idx) {
    return QStringLiteral("f_gentabx_%1").arg(collection_idx);
}

double Stored_number(const QString& text) {
    // Reads a leading sign, digits and a decimal point and ignores the rest: "12abc" gives 12,
    // "1,5" gives 1, "1.2e3" gives 1.2 and "abc" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

Grid_columns Apply_column_rules(const Table_setup& setup, const Grid_columns& current,
                                const std::function<std::optional<QString>(const QString&)>& stored,
                                const Column_widths& least) {
    Grid_columns cols = current;
    cols[col_item_nr] = {0, false, false};
    cols[col_seq] = {0, false, false};
    for (int c = 1; c <= setup.last_col; ++c) {
        if (c == col_seq) continue;
        Grid_column& g = cols[static_cast<size_t>(c)];
        if (c == col_collection && !setup.all_collections) {
            g = {0, false, false};
            continue;
        }
        if (const std::optional<QString> value = stored(Column_width_key(setup.collection_idx, c))) {
            g.width = Stored_number(*value);
            // Set even for a stored "0"; the last loop hides such a column again.
            g.visible = true;
        } else if (Shown_by_default(setup, c)) {
            // A default of 1300 with a least width of 1800 gives 1800; with a least width of 0 it
            // stays 1300.
            g.width = std::max(kRules[c].default_width, least[static_cast<size_t>(c)]);
            g.visible = true;
        } else {
            g = {0, false, false};
        }
    }
    for (int c = setup.last_col + 1; c < kTable_columns; ++c) cols[static_cast<size_t>(c)] = {0, false, false};
    // The alignment is set after the steps above because each reset there clears it. Hidden
    // columns get theirs too.
    for (int c = 0; c < kTable_columns; ++c) cols[static_cast<size_t>(c)].right_aligned = kRules[c].right;
    for (int c = 1; c <= setup.last_col; ++c) {
        Grid_column& g = cols[static_cast<size_t>(c)];
        // A width of 150 is hidden and 151 is shown. The width drops to 0, the alignment is kept.
        if (g.width <= 150) g = {0, false, g.right_aligned};
    }
    return cols;
}

std::array<QString, kTable_columns> Column_widths_to_store(const Table_setup& setup, const Grid_columns& columns) {
    // Column 0 and the columns after last_col keep an empty text, which differs from the "0" of a
    // hidden column.
    std::array<QString, kTable_columns> out;
    for (int c = 1; c <= setup.last_col; ++c) {
        const Grid_column& g = columns[static_cast<size_t>(c)];
        out[static_cast<size_t>(c)] = g.visible ? QString::number(qRound(g.width)) : QStringLiteral("0");
    }
    return out;
}

QString Expiry_caption(double width) {
    return width < 900 ? QStringLiteral("Exp.D") : QStringLiteral("Expiration date");
}

QString Remind_caption(double width) {
    return width < 990 ? QStringLiteral("Rem.D") : QStringLiteral("Reminder date");
}

void Limit_table_size(double& width, double& height, const Size_limits& l) {
    if (width < 7000) width = 7000;
    if (height < 4000) height = 4000;
    // The upper limits come last and so win over the minimum: in a main window 6000 wide, a table
    // first raised to 7000 ends at 5830.
    if (width > l.main_width - 170) width = l.main_width - 170;
    if (height > l.main_height - l.toolbar_height - 480) height = l.main_height - l.toolbar_height - 480;
}

double Stored_edge(double value) {
    // 45000 itself is kept; 45001 and -1 become 0.
    return value > 45000 || value < 0 ? 0 : value;
}

Table_captions Collection_captions(int idx) {
    Table_captions t;
    t.column = {QString(),
                QStringLiteral("Collection"),
                QStringLiteral("Category"),
                QStringLiteral("Mark"),
                QStringLiteral("Id"),
                QString(),
                QStringLiteral("Date"),
                QStringLiteral("Title"),
                QStringLiteral("Content"),
                QString(),
                QString()};
    t.lab_title = QStringLiteral("title");
    t.lab_content = QStringLiteral("cont.");
    t.lab_date_ref = QStringLiteral("date");
    // What a collection changes against the captions above. A null pointer keeps the general text:
    // collection 3 keeps "Title" and shows "Path" in place of "Content".
    struct Special {
        int idx;
        const char *col7, *col8, *title, *content;
    };
    static const Special kSpecial[] = {
        {2, "Contact", "Description", "contact", "desc."},
        {3, nullptr, "Path", nullptr, "path"},
        {4, nullptr, "URL", nullptr, "URL"},
        {7, "Author", "Title", "author", "title"},
        {8, "Author or interpreter", "Title", "author", "title"},
        {9, "Term", "Description", "term", "desc."},
        {11, "Year", "What", "year", "what"},
        {13, "Year", "What", "year", "what"},
        {14, "Person", "Note", "pers.", "note"},
    };
    for (const Special& s : kSpecial) {
        if (s.idx != idx) continue;
        if (s.col7) t.column[col_item_title] = s.col7;
        if (s.col8) t.column[col_item_content] = s.col8;
        if (s.title) t.lab_title = s.title;
        if (s.content) t.lab_content = s.content;
    }
    return t;
}
