/*
 * Turns the dated items of a range of days into plain text and passes it on for output.
 * Print_calendar checks the range, Collect_print_entries reads expiries and reminders as separate
 * entries and sorts them, and Print_calendar_text sets them under a heading with their contents
 * wrapped and indented. The text goes to the exporter held in g_export when one has been set, else
 * to WordPad.
 */
#include "calendar/printable_calendar.h"

#include <QFile>
#include <QStringView>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "core/common.h"
#include "core/database.h"
#include "core/desktop_open.h"
#include "core/text_export.h"
#include "core/utils.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/program_folder.h"

namespace {

// The blank in front parts the mark from the date, which Print_calendar_text writes directly
// before it. The marks also take part in the sort key, so within the same minute expiries come
// before reminders.
const QString kExpiry_kind = QStringLiteral(" (E) ");
const QString kReminder_kind = QStringLiteral(" (R) ");

Text_export g_export;

QDateTime Date_of(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return {};
    return Wall_clock(v.toDateTime());
}

QString Short_year_date(const QDate& d) {
    const QString sep = Regional_date_separator();
    return d.toString("dd") + sep + d.toString("MM") + sep + d.toString("yy");
}

// The order of the entries: the date and time to the minute, then the text of the line without regard to case.
QString Sort_key(const Print_entry& e) {
    // The date has a fixed width with the largest unit first, so comparing the keys as text also
    // puts them in order of time.
    return e.when.toString("yyyyMMddhhmm") + e.head + QChar(0x00A7) + e.content;
}

}  // namespace

// The expiry is used only for a reminder. Category "Work" and title "Call" give the head " (E)
// Work: Call"; the category "Misc", in whatever case, is left out.
Print_entry Make_print_entry(bool reminder, const QDateTime& when, const QString& cat, const QString& title,
                             const QString& content, const QDateTime& expiry) {
    Print_entry e;
    e.when = when;
    e.head = reminder ? kReminder_kind : kExpiry_kind;
    if (cat.compare("Misc", Qt::CaseInsensitive) != 0) e.head += cat + ": ";
    e.head += title;
    if (reminder) e.head += " (expires " + General_date_time(expiry) + ")";
    e.content = content;
    return e;
}

// The keys are built once per entry instead of in each comparison. Positions are sorted rather
// than entries, and as each position occurs once, each entry is moved from just once. Entries with
// equal keys keep the order in which they were read.
void Sort_print_entries(std::vector<Print_entry>& entries) {
    std::vector<QString> keys;
    keys.reserve(entries.size());
    for (const Print_entry& e : entries) keys.push_back(Sort_key(e));
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&keys](size_t a, size_t b) { return keys[a].compare(keys[b], Qt::CaseInsensitive) < 0; });
    std::vector<Print_entry> sorted;
    sorted.reserve(entries.size());
    for (size_t i : order) sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

std::vector<Print_entry> Collect_print_entries(Database& db, const QDate& from, const QDate& to) {
    std::vector<Print_entry> entries;
    if (!from.isValid() || !to.isValid() || to < from) return entries;
    // The range goes into the query, so only the dated items of the range are read.
    const QDateTime start = Wall_clock(from), end = Wall_clock(to.addDays(1));
    {
        // The upper bound is the start of the day after the last and is itself excluded, so from
        // and to both on 5 March cover that whole day, up to but not including 6 March 00:00.
        const Recordset_ptr rs = db.OpenRecordset(
            "select cat, item_title, item_content, date_expiry from repos where date_expiry >= ? and date_expiry < ?",
            {start, end});
        for (; !rs->Eof(); rs->MoveNext()) {
            entries.push_back(Make_print_entry(false, Date_of(rs->Field("date_expiry")),
                                               Text_or_empty(rs->Field("cat")), Text_or_empty(rs->Field("item_title")),
                                               Text_or_empty(rs->Field("item_content")), {}));
        }
    }
    {
        // An item with both dates in the range gets two entries, unless the dates are equal. In
        // SQL a comparison with null is not true, so a reminder without an expiry is left out and
        // the head has an expiry to show.
        const Recordset_ptr rs = db.OpenRecordset(
            "select cat, item_title, item_content, date_expiry, date_remind from repos where date_remind >= ? and "
            "date_remind < ? and date_remind <> date_expiry",
            {start, end});
        for (; !rs->Eof(); rs->MoveNext()) {
            entries.push_back(Make_print_entry(true, Date_of(rs->Field("date_remind")), Text_or_empty(rs->Field("cat")),
                                               Text_or_empty(rs->Field("item_title")),
                                               Text_or_empty(rs->Field("item_content")),
                                               Date_of(rs->Field("date_expiry"))));
        }
    }
    Sort_print_entries(entries);
    return entries;
}

// The year is written only when it differs from today's: with English month names, 5 March 2024 at
// 09:30 reads "Mar-05 09:30" during 2024 and "2024-Mar-05 09:30" in 2025.
QString Format_print_date(const QDateTime& d, const QDate& today) {
    const QDate day = d.date();
    const QString month = Regional_locale().monthName(day.month(), QLocale::ShortFormat);
    QString s = month + "-" + day.toString("dd") + " " + d.time().toString("hh:mm");
    if (day.year() != today.year()) s = QString::number(day.year()).rightJustified(4, '0') + "-" + s;
    return s;
}

// Each pass of the loop takes one line from the front and moves begin forward, which a width of at
// least 1 guarantees. The margin is added on top of the width: 70 and 7 give lines of up to 77
// characters.
QString Wrap_text(const QString& text, int width, int indent) {
    width = std::max(width, 1);
    const QString margin(std::max(indent, 0), ' ');
    // The rest of the text is the range [begin, end) of text; lines are taken from its front.
    qsizetype begin = 0, end = text.size();
    const auto is_blank = [&text](qsizetype i) { return text[i] == ' '; };
    QString result;
    bool first = true;
    while (begin < end) {
        const qsizetype rest_size = end - begin;
        // The first line break: CR LF, or an LF or CR alone.
        qsizetype brk = -1, brk_len = 0;
        // The search looks one character beyond the width. A break found there belongs to the full
        // line; left for the next pass, it would add an empty line.
        for (qsizetype i = begin; i < end && i - begin <= width; ++i) {
            if (text[i] == '\r' || text[i] == '\n') {
                brk = i;
                // CR LF is skipped as a pair, or its LF would count as a second break.
                brk_len = (text[i] == '\r' && i + 1 < end && text[i + 1] == '\n') ? 2 : 1;
                break;
            }
        }
        QStringView line;
        // A break right after a full line ends that line as well.
        if (brk >= 0) {
            line = QStringView(text).mid(begin, brk - begin);
            begin = brk + brk_len;
        } else if (rest_size <= width) {
            line = QStringView(text).mid(begin, rest_size);
            // Characters on both sides of the cut mean that it falls inside a word, so the line
            // ends earlier. With width 5, "ab cdefg" would be cut between "d" and "e"; the blank
            // at index 2 is found instead, which gives "ab" and "cdefg".
            begin = end;
        } else if (!is_blank(begin + width - 1) && !is_blank(begin + width)) {
            qsizetype p = -1;
            // A full stop is a place to break too; it stays at the end of its line, whereas blanks
            // there are trimmed.
            for (qsizetype i = begin + width - 1; i >= begin; --i) {
                if (text[i] == ' ' || text[i] == '.') {
                    p = i;
                    break;
                }
            }
            if (p >= 0) {
                line = QStringView(text).mid(begin, p + 1 - begin);
                while (!line.isEmpty() && line.front() == ' ') line = line.mid(1);
                while (!line.isEmpty() && line.back() == ' ') line.chop(1);
                // The blanks after the cut are skipped so that the next line does not start with
                // them, and those at the end of the whole text are dropped.
                begin = p + 1;
                while (begin < end && is_blank(begin)) ++begin;
                while (end > begin && is_blank(end - 1)) --end;
            } else {
                // A stretch longer than the width with neither blank nor full stop is cut at the
                // width.
                line = QStringView(text).mid(begin, width);
                begin += width;
            }
        } else {
            // A blank lies next to the cut, so no word is split and the characters are taken as
            // they stand.
            line = QStringView(text).mid(begin, width);
            begin += width;
        }
        // The break goes before each line but the first, so the result ends without one and the
        // caller adds it. An empty text gives an empty result.
        if (!first) result += '\n';
        first = false;
        result += margin;
        result += line;
    }
    return result;
}

QString Print_heading(const QDateTime& now, const QDate& from, const QDate& to) {
    return QString(15, ' ') + Short_year_date(now.date()) + " " + now.time().toString("hh:mm") + " - Calendar from " +
           Short_year_date(from) + " to " + Short_year_date(to);
}

QString Print_calendar_text(const std::vector<Print_entry>& entries, const QDate& from, const QDate& to,
                            const QDateTime& now) {
    QString text = Print_heading(now, from, to) + "\n\n";
    const QDate today = now.date();
    for (const Print_entry& e : entries) {
        text += Format_print_date(e.when, today);
        text += e.head;
        text += '\n';
        // Content of nothing but white space adds no line below the head.
        if (!e.content.trimmed().isEmpty()) {
            text += Wrap_text(e.content, 70, 7);
            text += '\n';
        }
    }
    return text;
}

// Setting an empty exporter brings the output to WordPad back.
void Set_calendar_text_export(Text_export exporter) {
    g_export = std::move(exporter);
}

// False stands for an invalid or reversed range, a closed database or an error that was shown;
// otherwise an exporter's own answer is returned. A range without entries still gives a text with
// the heading alone.
bool Print_calendar(const QDate& from, const QDate& to) {
    if (!from.isValid() || !to.isValid()) return false;
    if (to < from) {
        Msg_box("The last day (" + Short_year_date(to) + ") lies before the first day (" + Short_year_date(from) +
                    "). Nothing was printed.",
                Mb::exclamation);
        return false;
    }
    if (!GLB_database || !GLB_database->IsOpen()) return false;
    QString text;
    try {
        // The scope ends with the try block, so it is over before an error is shown or the text is
        // passed on.
        Hourglass_scope busy;
        const std::vector<Print_entry> entries = Collect_print_entries(*GLB_database, from, to);
        text = Print_calendar_text(entries, from, to, Wall_clock(Now()));
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
    if (g_export) return g_export(text);
    try {
        Show_text_in_wordpad(text);
        return true;
    } catch (const std::exception& e) {
        Show_error(e);
        return false;
    }
}
