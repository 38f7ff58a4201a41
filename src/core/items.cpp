/*
 * Reads, inserts and renames single item rows, and makes the texts under which items are listed.
 * Rows are fetched by number from the open database on every call, so no row is kept here between
 * calls. A caption is built by trying the kinds of item in turn: map entry, reference, journal
 * entry, then ordinary item with its date and end marks. The test for whether a caption reads the
 * database repeats conditions of the caption code, so the two have to change together.
 */
#include "core/items.h"

#include <QCoreApplication>
#include <algorithm>

#include "core/collections.h"
#include "core/database.h"
#include "core/maps.h"
#include "core/reentry_guard.h"
#include "core/utils.h"
#include "core/view_hooks.h"
#include "platform/db_dialect.h"
#include "platform/db_engine.h"
#include "platform/dialogs.h"

namespace {
const QString kPlaceholder = QStringLiteral("dummy");
constexpr int kJournal_summary_length = 50;
// Enough for leftover placeholder rows of earlier runs; each one only shifts the marker title.
constexpr int kPlaceholder_attempts = 1000;

// field goes into the statement as it stands, so it has to be a column name fixed in the code. A
// missing row gives a null text, which callers can't tell from an empty column.
QString Item_field(qint64 item_nr, const char* field) {
    Recordset_ptr rs = Open_database().OpenRecordset("select " + QString::fromLatin1(field) +
                                                     " from repos where item_nr=" + QString::number(item_nr));
    if (rs->Eof()) return QString();
    return rs->Field(field).toString();
}

// Keeps the last two digits: 2024 gives "24", and 5 gives "05".
QString Two_digits(int n) {
    return QString::number(n % 100).rightJustified(2, '0');
}

// The default text of a date: the short date, and the time unless it is midnight.
QString Date_text(const QDateTime& d) {
    if (d.time() == QTime(0, 0)) return Regional_locale().toString(d.date(), QLocale::ShortFormat);
    return General_date_time(d);
}

// Brings the forms a date column may arrive in to one QDateTime. Numbers go through the database's
// own date conversion, texts are read like a typed date, and Null gives an invalid date, which the
// caption takes as no date.
QDateTime Variant_date(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QDateTime();
    switch (v.typeId()) {
        case QMetaType::QDateTime:
            return Wall_clock(v.toDateTime());
        case QMetaType::QDate:
            return Wall_clock(v.toDate());
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::LongLong:
            return Db_date_time(v.toDouble());
        default:
            return Title_as_date(v.toString());
    }
}

// With "/" as separator, 5 March 2024 and the content "Call back" give "05/03/24 - Call back". The
// order is day, month, year whatever the locale; only the separator is regional.
QString Journal_caption(const QDateTime& date, const QString& content) {
    const QString sep = Regional_date_separator();
    QString caption = Two_digits(date.date().day()) + sep + Two_digits(date.date().month()) + sep +
                      Two_digits(date.date().year()) + " - " + content.left(kJournal_summary_length);
    if (content.size() > kJournal_summary_length) caption += "...";
    return First_line(caption);
}
}  // namespace

bool Is_web_address(const QString& text) {
    for (const char* prefix : {"http://", "https://", "ftp://", "www."}) {
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return true;
    }
    return false;
}

QString Collection_items_sql(const QString& collection) {
    return "Select * from repos where collection=" + Sql_literal(collection);
}

QString Seq_text(qint64 position) {
    return QString::number(position).rightJustified(3, '0');
}

QString Seq_text(qint64 position, qint64 largest) {
    // For position 7 and largest 42 the width stays 3, giving "007"; with largest 1200 it is 4,
    // giving "0007".
    const qsizetype width = std::max<qsizetype>(3, QString::number(largest).size());
    return QString::number(position).rightJustified(width, '0');
}

QString Get_item_title(qint64 item_nr) {
    return Item_field(item_nr, "item_title");
}

QString Get_item_content(qint64 item_nr) {
    return Item_field(item_nr, "item_content");
}

qint64 New_placeholder_item(Recordset_ptr& rs) {
    // The row's number comes from the insert itself: a marker row left behind by an earlier run is never taken.
    QString title = kPlaceholder;
    for (int attempt = 1;; ++attempt) {
        try {
            Open_database().Execute("insert into repos (collection, cat, item_title) values (?, ?, ?)",
                                    {kPlaceholder, kPlaceholder, title});
            break;
        } catch (const App_error& e) {
            // Only a duplicate key leads to another try. Any other error, or a duplicate on the
            // thousandth try, goes to the caller.
            if (e.number() != Db_err::duplicate_key || attempt >= kPlaceholder_attempts) throw;
            // The second try uses "dummy 2", the third "dummy 3", so the key differs each time.
            title = kPlaceholder + " " + QString::number(attempt + 1);
        }
    }
    // Has to be read before another insert through the same database replaces it.
    const qint64 item_nr = Open_database().LastInsertId();
    rs = Open_database().OpenRecordset("select * from repos where item_nr=" + QString::number(item_nr));
    if (rs->Eof()) throw App_error(Db_err::no_current_record, "The new item could not be read back.");
    QCoreApplication::processEvents();
    return item_nr;
}

QDateTime Title_as_date(const QString& title) {
    if (title.trimmed().isEmpty()) return QDateTime();
    const std::optional<QDateTime> d = Db_parse_date(title.trimmed(), Db_engine::DateLocale());
    return d ? *d : QDateTime();
}

// Has to stay in step with Item_caption: a reference in title or content is looked up, and the
// indicator counts equal titles. A new query there needs its condition here.
bool Item_caption_reads_database(const QString& title, const QString& content) {
    return title.startsWith('>') || content.startsWith('>') || Similar_item_indicator_on();
}

QString Item_caption(const QString& title, const QString& content, const QVariant& date, int collection_index,
                     bool entry_is_map, Link_target_lookup* references) {
    if (entry_is_map) return title.startsWith('>') ? title : kReference_prefix + title;
    const auto exists = [references](const QString& text) {
        return references ? references->exists(text) : Link_target_exists(text);
    };
    // A title that is itself a reference gets " !" when its target is missing, and neither date
    // nor end marks.
    if (title.startsWith('>')) return exists(title) ? title : title + " !";
    // When the target is missing, the item goes on as an ordinary one, and its content then earns
    // the "~" below.
    if (content.startsWith('>') && exists(First_line_of_link(content))) return title + " >";
    if (collection_index == kJournal_collection) {
        const QDateTime d = Title_as_date(title);
        return d.isValid() ? Journal_caption(d, content) : title;
    }
    QString caption = title;
    const QDateTime d = Variant_date(date);
    if (d.isValid()) caption = Date_text(d) + " - " + caption;
    // The marks follow the title: "^" for a link or web address, "~" for other content that is not
    // blank, then "+" for a shared title. A title "Report" with a web address, found on two items,
    // becomes "Report^+".
    if (content.startsWith("LINK=", Qt::CaseInsensitive) || Is_web_address(content)) {
        caption += "^";
    } else if (!content.trimmed().isEmpty()) {
        caption += "~";
    }
    if (Similar_item_indicator_on()) {
        // One bound statement, prepared once, serves a whole list of captions.
        qint64 n = 0;
        Open_database().ReadRows("select count(*) from repos where item_title=?",
                                 {title.isNull() ? QStringLiteral("") : title},
                                 [&n](const Row_view& r) { n = r.Int(0); });
        // The count includes the item itself, so only 2 or more means that another one has the
        // title.
        if (n > 1) caption += "+";
    }
    return caption;
}

void Rename_item(const QString& old_title, qint64 item_nr, QString& new_title) {
    QString answer;
    {
        const Reentry_guard asking(GLB_input_box_open);
        answer = Input_box("New title?", "Change item title", old_title).trimmed();
    }
    if (answer.isEmpty()) return;
    // This comparison minds case, so a change of capitals alone goes on to be written.
    if (answer == old_title) {
        Msg_box("The new title is equal to the present one.", Mb::ok_only);
        return;
    }
    if (!Link_target_exists(answer)) {
        Msg_box("Invalid reference.", Mb::ok_only);
        return;
    }
    Recordset_ptr rs = Open_database().OpenRecordset("select * from repos where item_nr=" + QString::number(item_nr));
    if (rs->Eof()) {
        Msg_box("The item no longer exists: another window has deleted it.", Mb::ok_only);
        return;
    }
    // The row is read again after the input box closes, as its title may have changed meanwhile.
    // Case is ignored here, and any other difference stops the renaming.
    if (rs->Field("item_title").toString().compare(old_title, Qt::CaseInsensitive) != 0) {
        Msg_box("Error 2000 11 03 10 00", Mb::ok_only);
        return;
    }
    rs->Edit();
    rs->SetField("item_title", answer);
    rs->Update();
    QCoreApplication::processEvents();
    new_title = answer;
}
