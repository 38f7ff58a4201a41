#include "items/edit_saving.h"

#include "core/row_guard.h"
#include "platform/app_error.h"
#include "platform/db_engine.h"
#include "platform/text_fold.h"

namespace {
const QString kCrlf = QStringLiteral("\r\n");

bool Same_composed(const Item_texts& a, const Item_texts& b) {
    return Composed_text(a.title) == Composed_text(b.title) && Composed_text(a.content) == Composed_text(b.content);
}
}  // namespace

bool Is_sticky_note_mark(const QString& mark) {
    return mark.compare(kSticky_note_mark, Qt::CaseInsensitive) == 0;
}

std::optional<Edit_row> Read_edit_row(Database& db, qint64 item_nr) {
    std::optional<Edit_row> row;
    db.ReadRows("select collection, cat, mark, item_title, item_content from repos where item_nr = ?", {item_nr},
                [&row](const Row_view& r) {
                    if (row) return;
                    row = Edit_row{r.Text(0), r.Text(1), r.Text(2), {r.Text(3), r.Text(4)}};
                });
    return row;
}

Edit_save_outcome Save_edit_texts(Database& db, const Edit_save_request& request, const Edit_changed_elsewhere& ask) {
    using Kind = Edit_save_outcome::Kind;
    Item_texts expected = request.read;
    for (;;) {
        // The write itself checks that the row still holds what the window read: a row is looked at only when it
        // touched none.
        const QStringList columns = {QStringLiteral("item_title"), QStringLiteral("item_content")};
        if (Write_if_unchanged(db, {request.item_nr, columns, {expected.title, expected.content}}, columns,
                               {request.texts.title, request.texts.content}))
            return {Kind::written, {}};
        const std::optional<Edit_row> row = Read_edit_row(db, request.item_nr);
        if (!row) return {Kind::gone, {}};
        // Texts are stored composed: what the window wrote itself, typed with combining accents, is no change.
        if (Same_composed(row->texts, expected)) {
            // Stored in a form the comparison cannot match (bytes that are no text), the row reads as the texts the
            // user has seen (the window's own, or those chosen to write over): written over by the item's number.
            if (db.Execute("update repos set item_title = ?, item_content = ? where item_nr = ?",
                           {request.texts.title, request.texts.content, request.item_nr}) > 0)
                return {Kind::written, {}};
            return {Kind::gone, {}};
        }
        switch (ask ? ask(row->texts) : Conflict_choice::cancel) {
            case Conflict_choice::keep_mine:
                expected = row->texts;
                break;
            case Conflict_choice::take_theirs:
                return {Kind::took_theirs, row->texts};
            case Conflict_choice::cancel:
                return {Kind::cancelled, {}};
        }
        // Changed again between the question and the write: the write finds it and it is asked about in turn.
    }
}

qint64 Insert_edit_item(Database& db, const Edit_row& row) {
    db.Execute("insert into repos (collection, cat, mark, item_title, item_content) values (?, ?, ?, ?, ?)",
               {row.collection, row.cat, row.mark.isEmpty() ? QVariant() : QVariant(row.mark), row.texts.title,
                row.texts.content});
    return db.LastInsertId();
}

qint64 Insert_edit_item_under_free_title(Database& db, Edit_row& row) {
    const QString title = row.texts.title;
    for (int n = 2;; ++n) {
        try {
            return Insert_edit_item(db, row);
        } catch (const App_error& e) {
            if (e.number() != Db_err::duplicate_key || n > 1000) throw;
        }
        row.texts.title = QStringLiteral("%1 (%2)").arg(title).arg(n);
    }
}

bool Set_sticky_note_mark(Database& db, qint64 item_nr, const QString& expected) {
    return db.Execute("update repos set mark = ? where item_nr = ? and ifnull(mark, '') = ? collate binary",
                      {kSticky_note_mark, item_nr, expected}) > 0;
}

Unmark_result Clear_sticky_note_mark(Database& db, qint64 item_nr) {
    if (db.Execute("update repos set mark = '' where item_nr = ? and mark = ? collate nocase",
                   {item_nr, kSticky_note_mark}) > 0) {
        return Unmark_result::cleared;
    }
    return Read_edit_row(db, item_nr) ? Unmark_result::not_a_note : Unmark_result::gone;
}

bool Delete_edit_item(Database& db, qint64 item_nr) {
    return db.Execute("delete from repos where item_nr = ?", {item_nr}) > 0;
}

std::vector<qint64> Sticky_note_items(Database& db) {
    std::vector<qint64> items;
    db.ReadRows("select item_nr from repos where mark = ?", {kSticky_note_mark},
                [&items](const Row_view& r) { items.push_back(r.Int(0)); });
    return items;
}

QString Edit_print_text(const QString& now_text, const QString& cat, const QString& title, const QString& content) {
    return now_text + "  " + cat + ": " + title + kCrlf + kCrlf + content;
}

QString Dropped_item_text(const QString& cat, const QString& title, const QString& content) {
    QString text;
    if (cat.compare(QLatin1String("Misc"), Qt::CaseInsensitive) != 0) text = cat + ": ";
    text += title;
    if (!content.isEmpty()) text += kCrlf + content;
    return text;
}
