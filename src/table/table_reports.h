#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

class QLocale;
class f_gentabx;

// The table's commands that report on the filtered rows or open other views on the current row, its category, its
// collection or the filtered set. Each is the handler of its popup entry; the popup menu calls them by these names.
// They read the window's current row from its edit area and the filtered rows from its current query.

void m_open_or_run_current_item_Click(f_gentabx& table);
// The item editor of the current row as a sticky note; nothing (and nothing left pending) without a current row.
void m_sticky_note_Click(f_gentabx& table);
// The current row in an item editor (b_zoom, F10): a pending insert or edit is saved first; when the save is
// refused the editor still opens, on the texts of the edit area.
void m_expand_edit_area_Click(f_gentabx& table);
void m_open_map_of_current_category_Click(f_gentabx& table);
void m_open_map_of_collection_Click(f_gentabx& table);
void m_random_map_of_current_category_Click(f_gentabx& table);
void m_storm_Click(f_gentabx& table);
void m_open_random_map_with_thumbnails_from_directory_Click(f_gentabx& table);
void m_random_item_of_filtered_records_Click(f_gentabx& table);
void m_random_item_of_selected_record_Click(f_gentabx& table);
void m_print_record_Click(f_gentabx& table);
// Also the main window's Print button while a table is the active view.
void m_export_filtered_items_to_notepad_Click(f_gentabx& table);
void m_copy_to_clipboard_Click(f_gentabx& table);
void m_sum_numbers_in_square_brackes_Click(f_gentabx& table);

// What the popup shows for the current row, asked when it opens.
// The caption of m_open_or_run_current_item: "Run current item (ENTER or double click)" when running the row does
// something, else "Open current item (ENTER or double click)"; "" while no row is current (the entry is hidden).
QString Open_or_run_caption(const f_gentabx& table);
// m_open_random_map_with_thumbnails_from_directory is enabled while the current row names a folder that directly
// holds a ".jpg", ".gif" or ".bmp" picture.
bool Thumbnails_entry_enabled(const f_gentabx& table);
// The five random-view entries exist only while the mind-management functions are on.
bool Random_view_entries_visible();

// The text "Print current record" hands to the text export: the date and time, two blanks, "cat: title", an empty
// line and the content.
QString Record_print_text(const QDateTime& now, const QString& cat, const QString& title, const QString& content);

// The sum of the numbers written between square brackets in the fields of the filtered rows (title, mark, content
// of each row, in that order; a Null field counts as empty). Numbers are read in the locale: with a decimal
// separator other than a point, points are thousand separators and are dropped first. A text between brackets that
// is no number adds nothing; a number longer than 15 characters, or too large to add, stops the sum.
struct Bracket_sum {
    enum class Outcome { total, number_too_long, number_too_large };
    Outcome outcome = Outcome::total;
    double total = 0;
    QString number;  // the number as written, when the sum stopped on it
};
// Adds one field's bracketed numbers to sum; false when the sum stopped.
bool Add_bracket_numbers(Bracket_sum& sum, const QVariant& field, const QLocale& locale);
Bracket_sum Sum_bracket_numbers(const std::vector<QVariant>& fields, const QLocale& locale);
// The message at the end: "Total = " and the total, with one decimal when it has a fraction.
QString Bracket_sum_message(const Bracket_sum& sum, const QLocale& locale);
