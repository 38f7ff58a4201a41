#include "items/pad_saving.h"

#include <optional>

#include "core/file_copy.h"
#include "core/text_export.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"

namespace {
const QString kPad_where = QStringLiteral("collection = 'pad' and cat = 'pad' and item_title = 'pad'");

std::optional<Pad_row> Find_pad_row(Database& db) {
    std::optional<Pad_row> row;
    db.ReadRows("select item_nr, item_content from repos where " + kPad_where + " order by item_nr", {},
                [&row](const Row_view& r) {
                    if (!row) row = Pad_row{r.Int(0), r.Text(1)};
                });
    return row;
}

qint64 Insert_pad_row(Database& db, const QString& text) {
    db.Execute("insert into repos (collection, cat, item_title, item_content) values ('pad', 'pad', 'pad', ?)", {text});
    return db.LastInsertId();
}
}  // namespace

Pad_row Open_pad_record(Database& db) {
    if (std::optional<Pad_row> row = Find_pad_row(db)) return *row;
    return {Insert_pad_row(db, QString()), QString()};
}

Pad_save_outcome Save_pad_text(Database& db, const QString& text, const QString& read,
                               const Pad_changed_elsewhere& ask) {
    using Kind = Pad_save_outcome::Kind;
    QString expected = read;
    for (;;) {
        const std::optional<Pad_row> row = Find_pad_row(db);
        if (!row) {
            Insert_pad_row(db, text);
            return {Kind::written, {}};
        }
        if (row->content != expected) {
            switch (ask ? ask(row->content) : Conflict_choice::cancel) {
                case Conflict_choice::keep_mine:
                    expected = row->content;
                    break;
                case Conflict_choice::take_theirs:
                    return {Kind::took_theirs, row->content};
                case Conflict_choice::cancel:
                    return {Kind::cancelled, {}};
            }
        }
        if (db.Execute("update repos set item_content = ? where item_nr = ? and ifnull(item_content, '') = ? collate "
                       "binary",
                       {text, row->item_nr, expected}) > 0) {
            return {Kind::written, {}};
        }
    }
}

QString Pad_export_text(const QString& text, const QDateTime& now) {
    return Text_export_head(now) + text;
}

void Write_user_text_file(const QString& path, const QString& text) {
    QString body = text + "\r\n";
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QString why;
    if (const int number = Replace_file_contents(path, body.toUtf8(), &why, Written_file::item_text); number != 0)
        throw App_error(number, "The file " + path + " cannot be written: " + why);
}
