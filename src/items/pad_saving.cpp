#include "items/pad_saving.h"

#include <optional>

#include "core/file_copy.h"
#include "core/text_export.h"
#include "items/edit_saving.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"

namespace {
const QString kPad_where = QStringLiteral("collection = 'pad' and cat = 'pad' and item_title = 'pad'");

// The pad's row with its title as stored (names compare ignoring case), so that a save writes the title back as it
// was.
struct Stored_pad_row {
    qint64 item_nr = 0;
    Item_texts texts;
};

std::optional<Stored_pad_row> Find_pad_row(Database& db) {
    std::optional<Stored_pad_row> row;
    db.ReadRows("select item_nr, item_title, item_content from repos where " + kPad_where + " order by item_nr", {},
                [&row](const Row_view& r) {
                    if (!row) row = Stored_pad_row{r.Int(0), {r.Text(1), r.Text(2)}};
                });
    return row;
}

qint64 Insert_pad_row(Database& db, const QString& text) {
    db.Execute("insert into repos (collection, cat, item_title, item_content) values ('pad', 'pad', 'pad', ?)", {text});
    return db.LastInsertId();
}
}  // namespace

Pad_row Open_pad_record(Database& db) {
    if (std::optional<Stored_pad_row> row = Find_pad_row(db)) return {row->item_nr, row->texts.content};
    return {Insert_pad_row(db, QString()), QString()};
}

Pad_save_outcome Save_pad_text(Database& db, const QString& text, const QString& read,
                               const Pad_changed_elsewhere& ask) {
    using Kind = Pad_save_outcome::Kind;
    for (;;) {
        const std::optional<Stored_pad_row> row = Find_pad_row(db);
        if (!row) {
            Insert_pad_row(db, text);
            return {Kind::written, {}};
        }
        // The editor's save: written while the row holds what the pad read, asked about otherwise, and a row stored
        // as bytes that read as the pad's text written over by its number.
        const QString& title = row->texts.title;
        const Edit_save_outcome saved = Save_edit_texts(
            db, {row->item_nr, {title, text}, {title, read}},
            [&ask](const Item_texts& theirs) { return ask ? ask(theirs.content) : Conflict_choice::cancel; });
        switch (saved.kind) {
            case Edit_save_outcome::Kind::written:
                return {Kind::written, {}};
            case Edit_save_outcome::Kind::took_theirs:
                return {Kind::took_theirs, saved.theirs.content};
            case Edit_save_outcome::Kind::cancelled:
                return {Kind::cancelled, {}};
            case Edit_save_outcome::Kind::gone:
                // Deleted meanwhile: the next pad row, or a new one, takes the text.
                break;
        }
    }
}

App_error Pad_save_as_error(const App_error& failure, const QString& path, qint64 needed, qint64 available) {
    // The file is written whole beside the old one before it takes its place: the disk needs room for all of it.
    constexpr qint64 kSlack = 64 * 1024;
    const bool full = failure.description().contains(QLatin1String("No space left on device"), Qt::CaseInsensitive) ||
                      (available >= 0 && available < needed + kSlack);
    if (!full) return failure;
    return App_error(failure.number(), "The disk is full: the file " + path +
                                           " cannot be written. Make room on the disk or save the text elsewhere; "
                                           "the pad keeps its text.");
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
