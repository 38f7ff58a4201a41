#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <array>
#include <optional>
#include <utility>
#include <vector>

// The three day lists of the calendar and the text of their rows. A row is 263 characters: the row text cut or
// filled with blanks to 255, then the item number as eight digits.
enum class List_kind { calendar, today, expired };

// "calendar", "today", "expired" in any case; nothing for any other text.
std::optional<List_kind> List_kind_of(const QString& name);
QString List_kind_name(List_kind kind);

constexpr int kRow_text_length = 255;
constexpr int kRow_number_length = 8;

// The mark and category filter of the window: a leading "not " on the mark asks for the marks that do not contain
// the rest (items without a mark among them). Empty when both boxes are blank.
QString Calendar_filter(const QString& mark_filter, const QString& cat_filter);

struct List_query {
    QString sql;
    QVariantList params;
};

// The place of a row in a list's order: what the list is ordered by, the item number last.
struct List_key {
    QVariant expiry, mark, seq;
    qint64 item_nr = 0;
};

// The query of one list: day is the listed day (its time is ignored) for "calendar" and "today"; the due list is
// bounded by now, or by the start of today when items due today are hidden. Ordered by expiry, mark, seq and item
// number. Its columns are item_nr, date_expiry, mark, seq; what a row shows is read for the rows on view
// (Read_pending_records). With after, only the rows that follow that row; with a limit, at most that many.
List_query List_sql(List_kind kind, const QDate& day, const QDateTime& now, bool hide_expired_today,
                    const QString& filter, const List_key* after = nullptr, int limit = -1);
// The number of rows of that list. Unfiltered and indexed, its expiry half is counted in the narrow index of the
// expiry, a fraction of the pages of the dated one (tens of thousands of due rows are counted as a window opens); a
// file that lacks that index fails with Db_err::reserved: count it then with indexed false.
List_query List_count_sql(List_kind kind, const QDate& day, const QDateTime& now, bool hide_expired_today,
                          const QString& filter, bool indexed = true);
// The key of a row of List_sql.
List_key List_key_of(const class Row_view& row);

enum class List_date_form { time_only, short_date };

// The date text of a row: the value cut to the minute; "time only" gives the time (empty at midnight when
// blank_midnight), "short date" the regional short date and, unless the time is midnight, the time.
QString Format_list_date(const QDateTime& value, List_date_form form, bool blank_midnight);
// True when the regional settings write times with AM/PM.
bool Times_are_12_hour();

// A date field as stored; Null, text that is no date, and numbers outside the engine's range read as no date.
QDateTime Date_of(const QVariant& v);

// What a row shows of an item.
struct List_record {
    qint64 item_nr = 0;
    QString title;
    QString content;
    QString mark;
    QString item_id;
    QDateTime expiry;      // invalid: none
    QDateTime remind;      // invalid: none
    bool pending = false;  // only the item number is known yet (the list's query reads no more)
};

// Reads what the records in [from, to) that are pending show, in one query of the open database.
void Read_pending_records(std::vector<List_record>& records, size_t from, size_t to);

// Item numbers a list reads at least at once, and rows whose contents it reads together.
constexpr size_t kList_page = 512;
constexpr size_t kList_content_block = 64;

// What a list shows first: its number of rows, the item numbers of its first page (at most kList_page; fewer when
// that is all of them) with the key of the last one, and what the first block of them shows.
struct List_start {
    qint64 count = 0;
    std::vector<List_record> first;
    List_key last;
};
// Reads it from the open database (Open_database) on the thread that holds the connection; no widget is used. A file
// that lacks the narrow index of the expiry is counted without it. Without first_page, only the count.
List_start Read_list_start(List_kind kind, const QDate& day, const QDateTime& now, bool hide_expired_today,
                           const QString& filter, bool first_page = true);

// The date part of a row: "(R)" when the reminder has passed, "(r)" for a reminder on the listed day before a later
// expiry, "(R <reminder>)" in the due list when only the reminder has passed; empty without an expiry.
QString List_date_part(List_kind kind, const List_record& record, const QDate& day, const QDateTime& now);
// "[mark / item_id]" and a blank, or "" (no tag when mark_cat_shown is false; a sticky-note mark is not shown).
QString List_tag(const List_record& record, bool mark_cat_shown);
// The row text: date part, tag, caption.
QString List_row_text(List_kind kind, const List_record& record, const QDate& day, const QDateTime& now,
                      bool mark_cat_shown);
// The stored row: text cut and filled to 255 characters, then the item number as eight digits.
QString List_row(const QString& row_text, qint64 item_nr);
// The item number of a row: the value of its last eight characters (0 for a shorter or broken row).
qint64 Item_nr_of_row(const QString& row);
// The item numbers of the rows, eight digits each, separated by blanks.
QString Items_listed(const QStringList& rows);

// The order in which the lists are refilled: the list last used comes last.
std::array<List_kind, 3> Refresh_order(const QString& last_list_kind);

// "Expired / Reminded (R)", with " (except today)" when items due today are hidden.
QString Expired_caption(bool hide_expired_today);

// The days of the expiry and reminder of every item that has both: what the strip and the month view count. Per item,
// the expiry and the reminder as stored (Strip_day_counter works out their days), and whether either is text.
QString Strip_days_sql();

// Counts of entries per day, by the rows of Strip_days_sql: the expiry's day, and the reminder's when it falls on
// another day.
class Strip_day_counter {
public:
    void add(const class Row_view& row);
    // Each day with its count; a day stored as text that is no date is left out.
    std::vector<std::pair<QDate, qint64>> days() const;

private:
    // One day number per entry, counted once all have come: tens of thousands of entries fall on a few hundred days.
    std::vector<qint64> entries_;
};
