#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

class Database;

// One line of the printable calendar: an expiry or a separate reminder of an item.
struct Print_entry {
    QDateTime when;
    QString head;     // " (E) " or " (R) ", the category prefix and the title (a reminder adds the expiry)
    QString content;  // printed wrapped under the line when it is not blank
};

// The entry of an expiry (reminder false) or of a reminder.
Print_entry Make_print_entry(bool reminder, const QDateTime& when, const QString& cat, const QString& title,
                             const QString& content, const QDateTime& expiry);

// Expiries from the first day to the end of the last one, and the reminders that differ from their expiry, in order
// of date and time to the minute, then of their text without regard to case.
std::vector<Print_entry> Collect_print_entries(Database& db, const QDate& from, const QDate& to);
void Sort_print_entries(std::vector<Print_entry>& entries);

// "mmm-dd hh:nn" in the current year, "yyyy-mmm-dd hh:nn" in another one.
QString Format_print_date(const QDateTime& d, const QDate& today);
// Lines of at most width characters, each after indent blanks, broken at line breaks, else at the last blank or
// point before the width, else hard at the width. No line break at the end.
QString Wrap_text(const QString& text, int width, int indent);
// The heading: the time of printing and the range.
QString Print_heading(const QDateTime& now, const QDate& from, const QDate& to);
// The whole text: the heading, an empty line, then each entry with its wrapped content.
QString Print_calendar_text(const std::vector<Print_entry>& entries, const QDate& from, const QDate& to,
                            const QDateTime& now);

// How the text reaches the user: by default written to the text-export file (private to the user) and opened with
// the desktop's text program. False when it could not be written; the user has been told.
using Text_export = std::function<bool(const QString& text)>;
void Set_calendar_text_export(Text_export exporter);

// Builds the printable calendar of the range and hands it to the text export. A range whose last day lies before
// its first is refused with a message. False when nothing was written.
bool Print_calendar(const QDate& from, const QDate& to);
