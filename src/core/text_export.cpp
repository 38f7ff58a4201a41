#include "core/text_export.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <cstdio>
#include <optional>

#include "core/collections.h"
#include "core/database.h"
#include "core/links.h"
#include "core/utils.h"
#include "platform/app_error.h"
#include "platform/clock.h"
#include "platform/db_engine.h"
#include "platform/program_folder.h"

namespace {
const QString kCrlf = QStringLiteral("\r\n");

QString Trim_blanks(const QString& s) {
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.mid(a, b - a);
}

// Trimmed of blanks, then trailing CR LF pairs removed one by one, trimming again after each.
QString Trim_text(const QString& s) {
    QString t = Trim_blanks(s);
    while (t.endsWith(kCrlf)) t = Trim_blanks(t.chopped(2));
    return t;
}

QString Two(int n) {
    return QString::number(n % 100).rightJustified(2, '0');
}

QString Time_text(const QDateTime& d) {
    return Two(d.time().hour()) + ":" + Two(d.time().minute());
}

// "dd/mm/yy hh:nn" with the regional date separator.
QString Date_line_text(const QDateTime& d) {
    const QString sep = Regional_date_separator();
    return Two(d.date().day()) + sep + Two(d.date().month()) + sep + Two(d.date().year()) + " " + Time_text(d);
}

// "dd/mmm/yy hh:nn": the month as its abbreviated name. The regional texts are looked up once a report.
class Item_date_texts {
public:
    Item_date_texts() : sep_(Regional_date_separator()) {
        const QLocale locale = Regional_locale();
        for (int m = 1; m <= 12; ++m) months_[m - 1] = locale.monthName(m, QLocale::ShortFormat);
    }
    QString operator()(const QDateTime& d) const {
        return Two(d.date().day()) + sep_ + months_[d.date().month() - 1] + sep_ + Two(d.date().year()) + " " +
               Time_text(d);
    }

private:
    QString sep_;
    QString months_[12];
};

QDateTime As_date(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QDateTime();
    return v.toDateTime();
}

void End_with(QString& text, const QString& ending) {
    while (!text.endsWith(ending)) text += kCrlf;
}

// Read forward once, by column place: an export looks at every row once and needs no record set behind it.
std::vector<Export_row> Read_rows(const QString& sql) {
    std::vector<Export_row> rows;
    if (sql.isEmpty()) return rows;
    struct Places {
        int collection, cat, title, content, date_expiry, date_ref;
    };
    std::optional<Places> at;
    Open_database().ReadRows(sql, {}, [&](const Row_view& row) {
        if (!at) {
            at = Places{row.ColumnIndex("collection"),   row.ColumnIndex("cat"),         row.ColumnIndex("item_title"),
                        row.ColumnIndex("item_content"), row.ColumnIndex("date_expiry"), row.ColumnIndex("date_ref")};
        }
        auto text = [&row](int c) { return c >= 0 ? row.Text(c) : QString(); };
        auto date = [&row](int c) { return c >= 0 ? row.Date(c) : QVariant(); };
        rows.push_back({text(at->collection), text(at->cat), text(at->title), text(at->content), date(at->date_expiry),
                        date(at->date_ref)});
    });
    return rows;
}
}  // namespace

QString Export_file_path() {
    // ".txt", not ".wri": desktops give ".wri" to a word processor's own format, which plain text is not.
    return Private_temp_folder() + "/TMP.txt";
}

void Write_private_text_file(const QString& path, const QString& text) {
    // Copied run by run in one pass: replacing in place moves the rest of a large text at every few line ends.
    QString unix_text;
    unix_text.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(kCrlf); at >= 0; at = text.indexOf(kCrlf, from)) {
        unix_text.append(QStringView(text).mid(from, at - from)).append(u'\n');
        from = at + kCrlf.size();
    }
    unix_text.append(QStringView(text).mid(from));
    const QByteArray bytes = unix_text.toUtf8();
    QTemporaryFile file(QFileInfo(path).absolutePath() + "/." + QFileInfo(path).fileName() + ".XXXXXX");
    if (!file.open()) {
        throw App_error(75, "The file " + path + " cannot be written: " + file.errorString());
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        throw App_error(61, "The file " + path + " cannot be written: " + file.errorString());
    }
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        throw App_error(75, "The file " + path + " cannot be replaced.");
    }
    file.setAutoRemove(false);
}

Export_list Export_list_of(const QString& sql) {
    if (sql.isEmpty()) return Export_list::top_map;
    if (sql.contains(QLatin1String("select distinct"), Qt::CaseInsensitive)) return Export_list::categories;
    return Export_list::items;
}

QString Wordpad_report(Export_list list, const QString& title, const std::vector<Export_row>& rows,
                       const QDateTime& now) {
    QString text = QString(25, ' ') + Date_line_text(now) + kCrlf;
    if (list == Export_list::top_map) {
        text += kCrlf + "TOP MAP" + kCrlf + QString(7, '-') + kCrlf;
        for (int n = 1; n <= kCollection_count; ++n) text += "-- " + GLB_collection_name[n] + kCrlf;
        return text;
    }
    if (list == Export_list::categories) {
        text += kCrlf + title + kCrlf + QString(title.size(), '-') + kCrlf;
        for (const Export_row& r : rows) text += "-- " + r.cat + kCrlf;
        return text;
    }
    const Item_date_texts item_date_text;
    QString previous;
    bool first = true;
    int n = 0;
    for (const Export_row& r : rows) {
        QString heading = r.collection + ": " + r.cat;
        if (first || heading != previous) {
            End_with(text, kCrlf + kCrlf);
            text += heading + kCrlf + QString(heading.size(), '-');
            n = Collection_index(r.collection);
            previous = std::move(heading);
        }
        first = false;
        End_with(text, kCrlf);
        text += "-- ";
        QDateTime date;
        if (n == 1 || n == 44 || n == 45) date = As_date(r.date_expiry);
        if (n == 6) date = As_date(r.date_ref);
        if (date.isValid()) text += item_date_text(date) + " ";
        text += Trim_text(r.title) + kCrlf;
        const QString content = Trim_text(r.content);
        if (!content.isEmpty()) text += "   " + content + kCrlf;
    }
    return text;
}

QString Clipboard_text(Export_list list, const std::vector<Export_row>& rows) {
    QStringList names;
    if (list == Export_list::top_map) {
        for (int n = 1; n <= kCollection_count; ++n) names << GLB_collection_name[n];
        return names.join(", ");
    }
    if (list == Export_list::categories) {
        for (const Export_row& r : rows) names << r.cat;
        return names.join(", ");
    }
    QString text;
    for (const Export_row& r : rows) {
        const QString c = Trim_text(r.content);
        const QString t = Trim_text(r.title);
        if (!c.isEmpty() && !text.isEmpty()) text += ", " + kCrlf + kCrlf;
        if (!t.isEmpty()) {
            if (!text.isEmpty() && c.isEmpty()) text += ", ";
            text += t;
        }
        if (!c.isEmpty()) text += kCrlf + c + kCrlf + kCrlf;
    }
    return text;
}

void Show_text_in_wordpad(const QString& text) {
    const QString path = Export_file_path();
    Write_private_text_file(path, text + kCrlf);
    Run_path(path);
}

void Export_to_wordpad(const QString& sql, const QString& title) {
    const Export_list list = Export_list_of(sql);
    Show_text_in_wordpad(Wordpad_report(list, title, Read_rows(sql), Now()));
}

void Copy_items_to_clipboard(const QString& sql, const QString& title) {
    const QString text = Clipboard_text(Export_list_of(sql), Read_rows(sql));
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    Show_text_in_wordpad(text);
}
