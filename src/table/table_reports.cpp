/*
 * Carries out the table window's commands that open other views or report on its items. Commands
 * on the current row take their texts from the edit area, so typing that is not yet saved counts.
 * Commands on the filtered rows reuse the window's current_sql, so they follow its filters. The
 * bracket sum runs in three steps: read the rows, add up the numbers field by field, then turn the
 * total or the number that stopped it into a message. Captions and enabled states for some of
 * these commands are worked out here too.
 */
#include "table/table_reports.h"

#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/collections.h"
#include "core/common.h"
#include "core/database.h"
#include "core/general_prefs.h"
#include "core/items.h"
#include "core/links.h"
#include "core/text_export.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "shell/view_openers.h"
#include "table/f_gentabx.h"
#include "table/grid_interaction.h"

namespace {

constexpr qsizetype kLongest_number = 15;
const QString kCrlf = QStringLiteral("\r\n");

// The edit area's content as the item keeps it: lines end with CR LF.
QString Content_of(const f_gentabx& table) {
    // Existing CR LF pairs are reduced to LF first; otherwise the second replacement would turn
    // them into CR CR LF.
    QString text = table.t_item_content->toPlainText();
    text.replace(kCrlf, QStringLiteral("\n"));
    text.replace('\n', kCrlf);
    return text;
}

// The conditions are appended with " and", so Collection_items_sql has to end inside a where
// clause. With the title, the query takes in every item that shares collection, category and
// title, not just the current one.
QString Selected_record_sql(const f_gentabx& table, bool with_title) {
    QString sql = Collection_items_sql(table.t_collection->text()) + " and cat=" + Sql_literal(table.t_cat->text());
    if (with_title) sql += " and item_title=" + Sql_literal(table.t_item_title->text());
    return sql;
}

// The item editor on the current row. The save comes first; when it is refused the editor still opens and shows
// the edit area's texts, so nothing typed is lost.
void Open_editor_of_current_row(f_gentabx& table, bool sticky) {
    // Saving may close the window and destroy it. The QPointer then turns null, and table must not
    // be touched any more; the save can also leave no current row.
    QPointer<f_gentabx> self(&table);
    if (table.b_save->isEnabled()) table.b_save_Click();
    if (!self || table.current_item_nr == 0) return;
    Edit_request request;
    request.item_nr = table.current_item_nr;
    request.sticky = sticky;
    request.init_texts = true;
    request.init_title = table.t_item_title->text();
    request.init_content = Content_of(table);
    Open_item_editor(request);
}

void Random_map(f_gentabx& table, const QString& caption, const QString& sql) {
    Random_map_request request;
    request.collection_idx = table.setup.collection_idx;
    request.caption = caption;
    request.sql = sql;
    New_random_map_window(request);
}

void Random_item(f_gentabx& table, const QString& colcat, const QString& sql) {
    Random_item_request request;
    request.collection_idx = table.setup.collection_idx;
    request.colcat = colcat;
    request.sql = sql;
    Random_items(request);
}

// Only exceptions derived from std::exception end in a message; others pass through to the caller.
template <typename Work>
void Guarded(Work work) {
    try {
        work();
    } catch (const std::exception& e) {
        Show_error(e);
    }
}

}  // namespace

void m_open_or_run_current_item_Click(f_gentabx& table) {
    table.grid_DblClick();
}

void m_sticky_note_Click(f_gentabx& table) {
    if (!table.b_zoom->isEnabled()) return;
    Open_editor_of_current_row(table, true);
}

void m_expand_edit_area_Click(f_gentabx& table) {
    Open_editor_of_current_row(table, false);
}

void m_open_map_of_current_category_Click(f_gentabx& table) {
    if (table.current_map_key.isEmpty()) return;
    Open_map(table.current_map_key);
}

void m_open_map_of_collection_Click(f_gentabx& table) {
    // A window on all collections takes the collection from the current row, since its own name
    // stands for no single one.
    const QString key = table.setup.all_collections ? table.t_collection->text() : table.setup.collection_name;
    if (key.isEmpty()) return;
    Open_map(key);
}

void m_random_map_of_current_category_Click(f_gentabx& table) {
    Random_map(table, table.t_cat->text(), Selected_record_sql(table, false));
}

void m_storm_Click(f_gentabx& table) {
    Random_map(table, QString(), table.current_sql.literal);
}

void m_open_random_map_with_thumbnails_from_directory_Click(f_gentabx& table) {
    // The folder the row names, also when another view took the published one meanwhile.
    Random_map_request request;
    request.collection_idx = table.setup.collection_idx;
    request.picture_folder = Thumbnail_folder(Content_of(table));
    if (request.picture_folder.isEmpty()) return;
    New_random_map_window(request);
}

void m_random_item_of_filtered_records_Click(f_gentabx& table) {
    Random_item(table, QString(), table.current_sql.literal);
}

void m_random_item_of_selected_record_Click(f_gentabx& table) {
    Random_item(table, table.current_map_key, Selected_record_sql(table, true));
}

// Gives "date time  category: title", an empty line and then the content, with CR LF line ends
// like those of Content_of.
QString Record_print_text(const QDateTime& now, const QString& cat, const QString& title, const QString& content) {
    return General_date_time(now) + "  " + cat + ": " + title + kCrlf + kCrlf + content;
}

void m_print_record_Click(f_gentabx& table) {
    Guarded([&] {
        Show_text_in_wordpad(
            Record_print_text(Now(), table.t_cat->text(), table.t_item_title->text(), Content_of(table)));
    });
}

void m_export_filtered_items_to_notepad_Click(f_gentabx& table) {
    Guarded([&] {
        // The scope object lives inside the lambda, so it is gone before Guarded shows an error
        // message.
        Hourglass_scope busy;
        Export_to_wordpad(table.current_sql.literal, table.setup.collection_name);
    });
}

void m_copy_to_clipboard_Click(f_gentabx& table) {
    Guarded([&] {
        Hourglass_scope busy;
        Copy_items_to_clipboard(table.current_sql.literal, table.setup.collection_name);
    });
}

// Adds each number in square brackets to the sum: "a [12] b [x] [3]" adds 15, as text that is no
// number is skipped. An opening bracket without a closing one ends the scan. False means that a
// number stopped the sum, with outcome and number set; callers must then add nothing more.
bool Add_bracket_numbers(Bracket_sum& sum, const QVariant& field, const QLocale& locale) {
    // Points group thousands where the comma (or another sign) separates decimals.
    const bool drop_points = locale.decimalPoint() != QStringLiteral(".");
    QString t = Text_or_empty(field).trimmed();
    for (;;) {
        const qsizetype p = t.indexOf('[');
        if (p < 0) return true;
        const qsizetype q = t.indexOf(']', p + 1);
        if (q < 0) return true;
        const QString raw = t.mid(p + 1, q - p - 1).trimmed();
        t = t.mid(q + 1).trimmed();
        bool ok = false;
        // The text is parsed as written before any points are dropped. Otherwise, with a decimal
        // comma, a date such as [3.4.2024] would lose its points and count as 342024.
        const double as_written = locale.toDouble(raw, &ok);
        // Qt reports overflow as infinity with ok false, so [1e999] stops the sum here, while a
        // typed "inf" parses with ok true and is skipped below.
        if (!ok && std::isinf(as_written)) {
            sum.outcome = Bracket_sum::Outcome::number_too_large;
            sum.number = raw;
            return false;
        }
        // "inf" and "nan" are no numbers a user sums.
        if (!ok || !std::isfinite(as_written)) continue;
        QString n = raw;
        if (drop_points) n.remove('.');
        // The length counts sign and decimal sign too, but not the points dropped above: with a
        // decimal comma, 1.234.567.890.123 has 13 characters left and passes.
        if (n.size() > kLongest_number) {
            sum.outcome = Bracket_sum::Outcome::number_too_long;
            sum.number = raw;
            return false;
        }
        const double value = locale.toDouble(n, &ok);
        if (!ok) continue;
        // The new total is checked before it is stored, so sum.total stays finite even when two
        // huge numbers overflow together.
        const double total = sum.total + value;
        if (!std::isfinite(total)) {
            sum.outcome = Bracket_sum::Outcome::number_too_large;
            sum.number = raw;
            return false;
        }
        sum.total = total;
    }
}

// Stops at the first field that holds a refused number; the result then names that number.
Bracket_sum Sum_bracket_numbers(const std::vector<QVariant>& fields, const QLocale& locale) {
    Bracket_sum sum;
    for (const QVariant& f : fields) {
        if (!Add_bracket_numbers(sum, f, locale)) break;
    }
    return sum;
}

QString Bracket_sum_message(const Bracket_sum& sum, const QLocale& locale) {
    switch (sum.outcome) {
        case Bracket_sum::Outcome::number_too_long:
            return "Number too long: " + sum.number;
        case Bracket_sum::Outcome::number_too_large:
            return "Number too large: " + sum.number;
        case Bracket_sum::Outcome::total:
            break;
    }
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    const double whole = std::round(sum.total);
    // Sums of decimals such as 1.1 and 1.9 end a few rounding steps away from a whole number; that is no fraction.
    const double rounding = 8 * std::numeric_limits<double>::epsilon() * std::abs(sum.total);
    // The fixed 1e-9 decides for small totals, the relative term for large ones: at 1,000,000 it
    // is about 1.8e-9. So 3.0000000001 counts as whole and 12.34 as a fraction.
    const bool fraction = std::abs(sum.total - whole) > std::max(1e-9, rounding);
    const double shown = fraction ? sum.total : whole;
    // A fraction is shown with one decimal, 12.34 as 12.3 with the locale's decimal sign.
    // Comparing with 0 replaces a negative zero, left when a tiny negative total is rounded, so
    // that it does not print as -0.
    return "Total = " + plain.toString(shown == 0 ? 0.0 : shown, 'f', fraction ? 1 : 0);
}

void m_sum_numbers_in_square_brackes_Click(f_gentabx& table) {
    Bracket_sum sum;
    const QLocale locale = Regional_locale();
    try {
        // The hourglass ends with the try block, before either the error or the total is shown.
        Hourglass_scope busy;
        if (!GLB_database) return;
        const Recordset_ptr rs = GLB_database->OpenRecordset(table.current_sql.text, table.current_sql.params);
        const int title = rs->FieldIndex("item_title"), mark = rs->FieldIndex("mark"),
                  content = rs->FieldIndex("item_content");
        for (; !rs->Eof(); rs->MoveNext()) {
            // The order decides which number a message names: title, then mark, then content.
            // After the first refusal neither the row's other fields nor the following rows are
            // read.
            if (!Add_bracket_numbers(sum, rs->Field(title), locale) ||
                !Add_bracket_numbers(sum, rs->Field(mark), locale) ||
                !Add_bracket_numbers(sum, rs->Field(content), locale))
                break;
        }
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    Msg_box(Bracket_sum_message(sum, locale));
}

QString Open_or_run_caption(const f_gentabx& table) {
    // Without a current row there is nothing to open or run, and the caption is empty.
    if (table.current_item_nr == 0) return QString();
    const bool runnable = Item_is_runnable(table.t_item_title->text(), Content_of(table));
    return (runnable ? QStringLiteral("Run current item") : QStringLiteral("Open current item")) +
           " (ENTER or double click)";
}

// Tests the folder the same way as the command that opens the thumbnails, so the entry is not
// offered where the command would return without doing anything.
bool Thumbnails_entry_enabled(const f_gentabx& table) {
    return table.current_item_nr != 0 && !Thumbnail_folder(Content_of(table)).isEmpty();
}

bool Random_view_entries_visible() {
    return GLB_mind_management;
}

// The result is true even after a failed export, because the command has already shown the error
// itself; it says nothing about success.
bool f_gentabx::Export_to_text() {
    m_export_filtered_items_to_notepad_Click(*this);
    return true;
}
