#include "core/text_export.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

#include "core/collections.h"
#include "core/database.h"
#include "core/links.h"
#include "core/long_work.h"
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

// Where an export's columns stand in its select list (-1: not there).
struct Places {
    int collection, cat, title, content, date_expiry, date_ref;
    explicit Places(const Row_view& row)
        : collection(row.ColumnIndex("collection")),
          cat(row.ColumnIndex("cat")),
          title(row.ColumnIndex("item_title")),
          content(row.ColumnIndex("item_content")),
          date_expiry(row.ColumnIndex("date_expiry")),
          date_ref(row.ColumnIndex("date_ref")) {}
};

// Read forward once, by column place: an export looks at every row once and needs no record set behind it.
std::vector<Export_row> Read_rows(const QString& sql) {
    std::vector<Export_row> rows;
    if (sql.isEmpty()) return rows;
    std::optional<Places> at;
    Open_database().ReadRows(sql, {}, [&](const Row_view& row) {
        if (!at) at.emplace(row);
        auto text = [&row](int c) { return c >= 0 ? row.Text(c) : QString(); };
        auto date = [&row](int c) { return c >= 0 ? row.Date(c) : QVariant(); };
        rows.push_back({text(at->collection), text(at->cat), text(at->title), text(at->content), date(at->date_expiry),
                        date(at->date_ref)});
    });
    return rows;
}

// Trimmed of blanks, then trailing CR LF pairs removed one by one, trimming again after each (UTF-8 bytes).
QByteArrayView Trim_text(QByteArrayView s) {
    for (;;) {
        while (!s.isEmpty() && s.front() == ' ') s = s.sliced(1);
        while (!s.isEmpty() && s.back() == ' ') s.chop(1);
        if (!s.endsWith("\r\n")) return s;
        s.chop(2);
    }
}

void End_with(QByteArray& text, QByteArrayView ending) {
    while (!text.endsWith(ending)) text += "\r\n";
}

// The items of a report, written as UTF-8 a row at a time, so a large export is never held as rows and text at once.
class Item_report_writer {
public:
    explicit Item_report_writer(QByteArray& out) : out_(out) {}
    // date(true) gives the reference date, date(false) the expiry; asked only for the collections that show one.
    void Add(QByteArrayView collection, QByteArrayView cat, QByteArrayView title, QByteArrayView content,
             const std::function<QVariant(bool reference)>& date) {
        const bool same = !first_ && previous_.size() == collection.size() + 2 + cat.size() &&
                          previous_.startsWith(collection) && previous_.endsWith(cat) &&
                          QByteArrayView(previous_).sliced(collection.size(), 2) == ": ";
        if (!same) {
            previous_ = collection.toByteArray() + ": " + cat.toByteArray();
            End_with(out_, "\r\n\r\n");
            out_ += previous_;
            out_ += "\r\n";
            out_.append(QString::fromUtf8(previous_).size(), '-');
            n_ = Collection_index(QString::fromUtf8(collection));
        }
        first_ = false;
        End_with(out_, "\r\n");
        out_ += "-- ";
        QDateTime d;
        if (n_ == 1 || n_ == 44 || n_ == 45) d = As_date(date(false));
        if (n_ == 6) d = As_date(date(true));
        if (d.isValid()) out_ += (item_date_text_(d) + " ").toUtf8();
        out_ += Trim_text(title);
        out_ += "\r\n";
        const QByteArrayView c = Trim_text(content);
        if (!c.isEmpty()) {
            out_ += "   ";
            out_ += c;
            out_ += "\r\n";
        }
    }

private:
    QByteArray& out_;
    const Item_date_texts item_date_text_;
    QByteArray previous_;
    bool first_ = true;
    int n_ = 0;
};

// A private file written in pieces, CR LF as LF, that takes its name in one step when complete; until then, and
// when it is given up, the file of that name is left as it was.
class Private_file_writer {
public:
    explicit Private_file_writer(const QString& path)
        : path_(path), file_(QFileInfo(path).absolutePath() + "/." + QFileInfo(path).fileName() + ".XXXXXX") {
        if (!file_.open()) {
            throw App_error(75, "The file " + path + " cannot be written: " + file_.errorString());
        }
        file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void Write(QByteArrayView bytes) {
        buffer_.resize(bytes.size() + 1);
        char* out = buffer_.data();
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        // A CR is held back until the next byte says whether it starts a line end, even across pieces.
        if (cr_pending_ && p < end) {
            cr_pending_ = false;
            if (*p != '\n') *out++ = '\r';
        }
        // The runs between CRs are copied whole.
        while (p < end) {
            const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
            const char* stop = cr ? cr : end;
            std::memcpy(out, p, static_cast<size_t>(stop - p));
            out += stop - p;
            if (!cr) break;
            p = cr + 1;
            if (p == end) {
                cr_pending_ = true;
            } else if (*p != '\n') {
                *out++ = '\r';
            }
        }
        Put(QByteArrayView(buffer_.constData(), out - buffer_.constData()));
    }
    void Commit() {
        if (cr_pending_) Put("\r");
        cr_pending_ = false;
        if (!file_.flush()) Fail();
        file_.close();
        if (std::rename(QFile::encodeName(file_.fileName()).constData(), QFile::encodeName(path_).constData()) != 0) {
            throw App_error(75, "The file " + path_ + " cannot be replaced.");
        }
        file_.setAutoRemove(false);
    }

private:
    void Put(QByteArrayView bytes) {
        if (file_.write(bytes.data(), bytes.size()) != bytes.size()) Fail();
    }
    [[noreturn]] void Fail() {
        throw App_error(61, "The file " + path_ + " cannot be written: " + file_.errorString());
    }
    QString path_;
    QTemporaryFile file_;
    QByteArray buffer_;
    bool cr_pending_ = false;
};

void Write_private_bytes(const QString& path, QByteArrayView bytes) {
    Private_file_writer file(path);
    file.Write(bytes);
    file.Commit();
}
}  // namespace

QString Text_export_head(const QDateTime& now) {
    return QString(25, ' ') + Date_line_text(now) + kCrlf;
}

QString Export_file_path() {
    // ".txt", not ".wri": desktops give ".wri" to a word processor's own format, which plain text is not.
    return Private_temp_folder() + "/TMP.txt";
}

void Write_private_text_file(const QString& path, const QString& text) {
    Write_private_bytes(path, text.toUtf8());
}

Export_list Export_list_of(const QString& sql) {
    if (sql.isEmpty()) return Export_list::top_map;
    if (Is_category_list_sql(sql)) return Export_list::categories;
    return Export_list::items;
}

QString Wordpad_report(Export_list list, const QString& title, const std::vector<Export_row>& rows,
                       const QDateTime& now) {
    QString text = Text_export_head(now);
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
    QByteArray out = text.toUtf8();
    Item_report_writer writer(out);
    for (const Export_row& r : rows) {
        writer.Add(r.collection.toUtf8(), r.cat.toUtf8(), r.title.toUtf8(), r.content.toUtf8(),
                   [&r](bool reference) { return reference ? r.date_ref : r.date_expiry; });
    }
    return QString::fromUtf8(out);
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

void Show_text_in_wordpad(QString text) {
    const QString path = Export_file_path();
    text += kCrlf;
    Write_private_text_file(path, text);
    Run_path(path);
}

void Export_to_wordpad(const QString& sql, const QString& title) {
    const Export_list list = Export_list_of(sql);
    if (list != Export_list::items) {
        Show_text_in_wordpad(Wordpad_report(list, title, Read_rows(sql), Now()));
        return;
    }
    const QString path = Export_file_path();
    const Db_file_spec file = Open_database().Spec();
    const QDateTime now = Now();
    // A table of all items is hundreds of megabytes: it is written by a thread of its own through a connection of
    // its own, while the window shows how far it is.
    Run_long_work(QStringLiteral("Writing the items to the export file"), [&](Work_progress& progress) {
        const std::unique_ptr<Database> db = Db_engine::OpenReader(file);
        // The export reads each page once: the engine's default page cache serves it, where the connection's large
        // one would take that much fresh memory first (and give it back after the export).
        db->Execute(QStringLiteral("PRAGMA cache_size=-2000"));
        // Items go to the file as they are read, a piece at a time: a large table's report is never held whole. The
        // last bytes stay in the buffer, where the report looks for the line ends it ends with.
        constexpr qsizetype kPiece = 1 << 20, kTail = 4;
        Private_file_writer out_file(path);
        QByteArray out = Text_export_head(now).toUtf8();
        out.reserve(kPiece + 64 * 1024);
        Item_report_writer writer(out);
        std::optional<Places> at;
        qint64 rows = 0;
        db->ReadRows(sql, {}, [&](const Row_view& row) {
            if (!at) at.emplace(row);
            auto bytes = [&row](int c) { return c >= 0 ? row.Utf8(c) : QByteArrayView(); };
            writer.Add(bytes(at->collection), bytes(at->cat), bytes(at->title), bytes(at->content),
                       [&](bool reference) {
                           const int c = reference ? at->date_ref : at->date_expiry;
                           return c >= 0 ? row.Date(c) : QVariant();
                       });
            if (out.size() >= kPiece) {
                out_file.Write(QByteArrayView(out).first(out.size() - kTail));
                out.remove(0, out.size() - kTail);
                progress.Stage(QStringLiteral("Writing the items to the export file: %1 written").arg(rows));
            }
            ++rows;
        });
        out += "\r\n";
        out_file.Write(out);
        out_file.Commit();
    });
    Release_free_memory();
    Run_path(path);
}

void Copy_items_to_clipboard(const QString& sql, const QString& title) {
    const QString text = Clipboard_text(Export_list_of(sql), Read_rows(sql));
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(text);
    }
    Show_text_in_wordpad(text);
}
