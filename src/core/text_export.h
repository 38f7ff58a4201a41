#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

// The organiser prints nothing itself: a list of items is written as a plain text file and opened in the desktop's
// text program, where the user prints or keeps it. The file may hold text of an encrypted database, so it lives in
// the program's private temporary folder, readable by the user alone, and goes with that folder at quit.

// The export file, overwritten by every export.
QString Export_file_path();

// Writes text (lines ending in CR LF, as the organiser keeps them) as UTF-8 with Linux line ends: into a new file
// readable by the owner only, then renamed over path in one step. Raises App_error when it cannot.
void Write_private_text_file(const QString& path, const QString& text);

// The first line of an export: 25 blanks, the date and time as dd/mm/yy hh:nn (the regional date separator), CR LF.
QString Text_export_head(const QDateTime& now);

// One row of an export query.
struct Export_row {
    QString collection;
    QString cat;
    QString title;
    QString content;
    QVariant date_expiry;  // QDateTime or Null
    QVariant date_ref;
};
// What the query lists: the top map (no SQL text), categories ("select distinct"), or items.
enum class Export_list { top_map, categories, items };
Export_list Export_list_of(const QString& sql);

// The report: a date line, then the collections, the categories or the items under their headings.
QString Wordpad_report(Export_list list, const QString& title, const std::vector<Export_row>& rows,
                       const QDateTime& now);
// The clipboard text: names joined by ", "; items with content as blocks of title, content and an empty line.
QString Clipboard_text(Export_list list, const std::vector<Export_row>& rows);

// Writes the report of the rows of sql ("" for the top map) to the export file and opens it.
void Export_to_wordpad(const QString& sql, const QString& title);
// Puts the clipboard text of the rows of sql on the clipboard and into the export file, and opens the file.
void Copy_items_to_clipboard(const QString& sql, const QString& title);
// Writes text to the export file and opens it.
void Show_text_in_wordpad(QString text);
