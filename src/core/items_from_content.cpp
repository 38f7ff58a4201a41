/*
 * Splits a content into entries and stores each as an item of a category the user names. The
 * questions come first, and cancelling either one leaves the database untouched. The inserts then
 * share one transaction, which is committed even when one of them fails. Only after a run without
 * such a failure are the other views told and the new map opened.
 */
#include "core/items_from_content.h"

#include "core/common.h"
#include "core/database.h"
#include "core/maps.h"
#include "core/view_events.h"
#include "core/view_hooks.h"
#include "platform/db_transaction.h"
#include "platform/dialogs.h"

namespace {
QString Trim_blanks(const QString& s) {
    // Takes off spaces only; tabs and line ends stay, unlike with trimmed().
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.mid(a, b - a);
}

// The first line end of rest: CR LF, or an LF alone (text pasted from other programs); its position and length.
qsizetype Line_end(const QString& rest, qsizetype& length) {
    const qsizetype lf = rest.indexOf('\n');
    if (lf < 0) return -1;
    // For "a\r\nb" the LF is at 2, so the result is 1 with length 2; for "a\nb" it is 1 with
    // length 1.
    if (lf > 0 && rest[lf - 1] == '\r') {
        length = 2;
        return lf - 1;
    }
    length = 1;
    return lf;
}
}  // namespace

QStringList Content_pieces(const QString& content) {
    QStringList pieces;
    QString rest = Trim_blanks(content);
    // Whichever separator comes first ends the entry. "milk, eggs\r\nbread" is cut at the comma
    // (4, before the line end at 10), then at the line end, and the remainder is "bread". Each
    // pass takes off at least the separator, so the loop ends.
    while (!rest.isEmpty()) {
        qsizetype end_length = 0;
        const qsizetype c = Line_end(rest, end_length);
        const qsizetype m = rest.indexOf(',');
        QString piece;
        if (c < 0 && m < 0) {
            piece = Trim_blanks(rest);
            rest.clear();
        } else if (m < 0 || (c >= 0 && c < m)) {
            piece = Trim_blanks(rest.left(c));
            rest = rest.mid(c + end_length);
        } else {
            piece = Trim_blanks(rest.left(m));
            rest = rest.mid(m + 1);
        }
        if (piece.startsWith(QLatin1String("-- "))) piece = piece.mid(3);
        // Runs after the "-- " test, so "-- - x" loses both marks, while "- -- x" keeps "-- x".
        if (piece.startsWith(QLatin1String("- "))) piece = piece.mid(2);
        if (piece.isEmpty() || piece == kFiller_title) continue;
        pieces << piece;
    }
    return pieces;
}

void Create_items_from_content(const QString& content, const QString& collection_hint, const QString& cat_hint,
                               QString& chosen_collection, QString& chosen_cat) {
    const std::optional<QString> choice = Core_shell().choose_map(collection_hint, true);
    if (!choice || choice->isEmpty()) return;
    if (!Ref_item_title(*choice).isEmpty()) {
        Msg_box("Only collection should be selected.", Mb::ok_only);
        return;
    }
    const QString collection = Collection_of_map(*choice);
    const QString cat = Input_box("Name of category in collection \"" + collection + "\"?", QString(), cat_hint);
    if (cat.isEmpty()) return;
    chosen_collection = collection;
    chosen_cat = cat;

    Hourglass_scope hourglass;
    try {
        if (!GLB_database) throw App_error(Db_err::object_not_set, "No database is open.");
        Database& db = *GLB_database;
        Transaction transaction(db);
        try {
            for (const QString& piece : Content_pieces(content)) {
                try {
                    db.Execute("insert into repos (collection, cat, item_title) values (?, ?, ?)",
                               {collection, cat, piece});
                } catch (const App_error& e) {
                    // An entry that is repeated in the list or already in the category is passed
                    // over; other errors end the loop.
                    if (e.number() != Db_err::duplicate_key) throw;
                }
            }
        } catch (...) {
            // The rows written before the failure stay, as they would without the transaction.
            transaction.Commit();
            throw;
        }
        transaction.Commit();
    } catch (const std::exception& e) {
        Show_error(e);
        return;
    }
    // Comes after the commit, so views that reload find the finished rows.
    Announce_items_changed();
    Call_open_map_view(collection + ": " + cat, false);
}
