#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

class QKeyEvent;
class QWidget;

// The regional settings these utilities follow: the default QLocale unless a test or the start-up installs another.
QLocale Regional_locale();
void Set_regional_locale(const QLocale& locale);
void Reset_regional_locale();
// The separator between day, month and year in the locale's short date form ("/", ".", "-").
QString Regional_date_separator();
// The locale's general date-and-time form: short date, then the time with seconds.
QString General_date_time(const QDateTime& d);
// The general date form of a stored value: the short date of the regional settings with its year in four digits,
// and the time with seconds (in 12 hours with AM or PM where the settings count so); the date alone at midnight, the
// time alone on the day dates count from (a time without a date). It reads back as the same value with the same
// regional settings.
QString General_date_text(const QDateTime& d);

// Counts in messages: the noun for exactly one stays singular ("1 file"), any other count takes the plural, which is
// the singular and "s" unless given ("2 files", "0 entries").
QString Count_noun(double count, const QString& singular, const QString& plural = QString());
// The count and its noun: "1 file", "12 files".
QString Count_text(qint64 count, const QString& singular, const QString& plural = QString());

// SQL texts. Sql_quote doubles single quotes and nothing else; text meant to match itself inside a like pattern
// goes through Like_escape first, then Sql_quote.
QString Sql_quote(const QString& s);
QString Like_escape(const QString& s);
// "yyyy-mm-dd hh:nn:ss" whatever the regional settings; callers put it inside CVDATE('...').
QString Sql_date_time(const QDateTime& d);
// A text between single quotes, fit for an SQL text.
QString Sql_literal(const QString& s);
// A field's text; Null reads as the empty text.
QString Text_or_empty(const QVariant& v);
// A query that lists categories ("select distinct" at its start) rather than items. Only its start counts: a
// filter value further on ("... like '*select distinct*'") does not make a list of items one of categories.
bool Is_category_list_sql(const QString& sql);

// "yyyy/mm/dd" with the regional date separator in place of "/".
QString Format_date_ymd(const QDateTime& d);
QString Format_date_ymd(const QDate& d);
// Format_date_ymd, a blank, then "hh:nn:ss" with ":" whatever the regional time separator.
QString Format_date_time(const QDateTime& d);
// The day of d at midnight.
QDateTime Date_part(double d);
QDateTime Date_part(const QDateTime& d);
// "dd/MM/yy", "MM/dd/yy" or "yy/MM/dd": the order in which the regional settings read a typed date.
QString Short_date_format();
bool Before_2002_09_20();

// Lines and captions.
// The first line of a content or title: the text before its first CR or LF. Contents end their lines with CR LF;
// an LF alone (text pasted or written by other tools) ends the line as well.
QString First_line(const QString& s);
QString First_line_of_link(const QString& s);  // the same rule, under the name the link code uses
QString Double_ampersands(const QString& s);
QString Ui_text(const QString& s);
// Removes every "." when the regional decimal separator is not a point; returns the changed text as well.
QString Remove_thousand_separators(QString& s);

// Ctrl+Shift+T in a QLineEdit, QPlainTextEdit or QTextEdit inserts the date and time and a blank at the caret.
// key_code and shift as the key-down handlers see them (84 = T; Shift 1, Ctrl 2, Alt 4).
void Insert_date_time_hotkey(QWidget* box, int key_code, int shift);
// The same from a key event; true when the date and time were inserted.
bool Insert_date_time_hotkey(QWidget* box, const QKeyEvent* event);

// Paths ("/" separates folders).
void Strip_quotes(QString& s);
QString Folder_of(const QString& path);
QString File_name_of(const QString& path);
QString File_name_without_extension(const QString& path);
// True when the file or folder exists; "*" and "?" in the last part match entries (hidden ones too). Errors other
// than "not there" are traced and give false.
bool Path_exist(const QString& path);
