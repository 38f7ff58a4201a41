#pragma once

// The SQL dialect of the item database, provided as functions and a collation on every connection, so that SQL
// texts run as they are written.

#include <QDateTime>
#include <QString>
#include <optional>

class QLocale;
struct sqlite3;  // the engine's own header stays inside the platform's sources

namespace dbi {
struct Connection;
}

// The pattern match of like: "*" any run, "?" one character, "#" one digit, "[a-c]" / "[!a]" one character in / not
// in the list; letters match whatever their case.
bool Db_like(const QString& pattern, const QString& value);
// Compares case-folded code points, so that letters beyond ASCII ignore case too (like does the same). Text columns
// in SQL compare with the engine's NOCASE, which folds ASCII letters only.
int Db_nocase_compare(const QString& a, const QString& b);
// A date written as text: "yyyy/mm/dd" (with "/", "." or "-"), an optional time "hh:nn[:ss]" with optional AM/PM,
// or the locale's short date form (day/month order, month names, two-digit years).
std::optional<QDateTime> Db_parse_date(const QString& text, const QLocale& locale);
// The number at the start of a text, as val reads it: blanks ignored, "." as decimal point, "&H" and "&O" prefixes.
double Db_val(const QString& text);

namespace dbi {
void Register_dialect(sqlite3* db, Connection* conn);
void Register_like(sqlite3* db, Connection* conn);
void Set_date_locale(const QLocale& locale);
void Reset_date_locale();
QLocale Date_locale();
}  // namespace dbi
